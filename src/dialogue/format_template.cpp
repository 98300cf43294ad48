#include "dialogue/format_template.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace ocultacoes {
namespace {

/// Magnitudes below this show as an unsigned zero.
constexpr double kSignedZeroLimit = 1e-36;
constexpr int kSignificantDigits = 16;

/// The 16 significant decimal digits of |v|, correctly rounded (the digits
/// of printf's "%.15e"), and the decimal exponent of the first one.
struct DecimalForm {
  char digits[kSignificantDigits];  // exactly 16 digits, no terminator
  int exponent;                     // |v| = d.ddd... * 10^exponent
};

/// Whole numbers below this are written exactly, from the integer form.
constexpr double kExactIntegerLimit = 1e16;

DecimalForm decimalForm(double v) {
  DecimalForm form{{}, 0};
  double magnitude = std::fabs(v);
  if (magnitude >= 1 && magnitude < kExactIntegerLimit && std::floor(magnitude) == magnitude) {
    // A whole number of at most 16 digits: its digits are exact, so the
    // integer conversion gives the same 16-digit form as the scientific one.
    char buffer[24];
    char* end =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(magnitude)).ptr;
    auto count = static_cast<int>(end - buffer);
    char* after = std::copy(buffer, end, form.digits);
    std::fill(after, form.digits + kSignificantDigits, '0');
    form.exponent = count - 1;
    return form;
  }
  // to_chars writes the digits printf's "%.15e" writes (both are correctly
  // rounded), as d.ddddddddddddddde[+-]xx[x], at a fraction of the cost.
  char buffer[64];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                  std::chars_format::scientific, kSignificantDigits - 1)
                        .ptr;
  form.digits[0] = buffer[0];
  std::copy(buffer + 2, buffer + 1 + kSignificantDigits, form.digits + 1);
  const char* p = buffer + 2 + kSignificantDigits;  // the exponent's sign
  int exponent = 0;
  for (const char* q = p + 1; q < end; ++q) {
    exponent = exponent * 10 + (*q - '0');
  }
  form.exponent = *p == '-' ? -exponent : exponent;
  return form;
}

struct Field {
  enum class Kind { Number, Text } kind;
  std::size_t length;  // characters of the template the field covers
  int integerDigits;   // '#' before the first point (numeric fields)
  int decimals;        // '#' after the first point (numeric fields)
};

/// The field that starts at `pos`, if one does.
std::optional<Field> fieldAt(std::string_view t, std::size_t pos) {
  if (t[pos] == '#') {
    Field field{Field::Kind::Number, 0, 0, 0};
    bool point = false;
    std::size_t end = pos;
    for (; end < t.size() && (t[end] == '#' || t[end] == '.'); ++end) {
      if (t[end] == '.') {
        point = true;
      } else if (point) {
        ++field.decimals;
      } else {
        ++field.integerDigits;
      }
    }
    field.length = end - pos;
    return field;
  }
  if (t[pos] == '\\') {
    std::size_t end = pos + 1;
    while (end < t.size() && t[end] == ' ') {
      ++end;
    }
    if (end < t.size() && t[end] == '\\') {
      return Field{Field::Kind::Text, end - pos + 1, 0, 0};
    }
  }
  return std::nullopt;
}

/// Adds one unit in the last place of a digit string; true when the carry
/// runs out of its first digit.
bool incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return false;
    }
  }
  return true;
}

std::string overflowForm(double v) {
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on
  // "%" + string.
  std::string out = "%";
  out += plainNumber(v);
  out += ' ';
  return out;
}

/// Appends the text of a number for a numeric field to `out`.
void appendNumber(std::string& out, double v, const Field& field) {
  if (!std::isfinite(v)) {
    out += overflowForm(v);
    return;
  }
  bool negative = v < 0 && std::fabs(v) >= kSignedZeroLimit;
  DecimalForm form = decimalForm(v);

  // Align the digits on the point, with at least one integer digit: the
  // digit string is `lead` zeros, the 16 digits, then as many zeros as the
  // field's decimals need.
  int integerCount = form.exponent + 1;
  if (integerCount > field.integerDigits) {
    // The first digit is not 0 here (v = 0 has one integer digit), and
    // rounding only adds digits: the integer part cannot fit.
    out += overflowForm(v);
    return;
  }
  int lead = integerCount <= 0 ? 1 - integerCount : 0;
  auto digitAt = [&](std::size_t i) {
    auto lead_ = static_cast<std::size_t>(lead);
    return i < lead_ ? '0' : i - lead_ < kSignificantDigits ? form.digits[i - lead_] : '0';
  };
  int pointIndex = integerCount + lead;  // at least 1
  auto point = static_cast<std::size_t>(pointIndex);

  // Half-up rounding on the decimal digits, to the field's decimals.
  std::size_t keep = point + static_cast<std::size_t>(field.decimals);
  char firstDropped = digitAt(keep);
  std::string kept(keep, '0');
  for (std::size_t i = 0; i < keep; ++i) {
    kept[i] = digitAt(i);
  }
  if (firstDropped >= '5' && incrementDigits(kept)) {
    kept.insert(kept.begin(), '1');
    ++point;
  }

  std::size_t nonZero = 0;
  while (nonZero + 1 < point && kept[nonZero] == '0') {
    ++nonZero;
  }
  std::size_t integerSize = point - nonZero;
  std::size_t needed = integerSize + (negative ? 1 : 0);
  if (needed > static_cast<std::size_t>(field.integerDigits)) {
    out += overflowForm(v);
    return;
  }

  std::size_t size = needed + (field.decimals >= 1 ? 1 + kept.size() - point : 0);
  if (size < field.length) {
    out.append(field.length - size, ' ');
  }
  if (negative) {
    out += '-';
  }
  out.append(kept, nonZero, integerSize);
  if (field.decimals >= 1) {
    out += '.';
    out.append(kept, point);
  }
}

std::string renderText(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.append(width - out.size(), ' ');
  return out;
}

}  // namespace

std::string plainNumber(double v) {
  if (std::isnan(v)) {
    return "NAN";
  }
  std::string out = v < 0 ? "-" : "";
  if (std::isinf(v)) {
    return out + "INF";
  }
  if (v == 0) {
    return "0";
  }
  DecimalForm form = decimalForm(v);
  std::string digits(form.digits, kSignificantDigits);
  digits.erase(digits.find_last_not_of('0') + 1);

  if (form.exponent >= -1 && form.exponent < kSignificantDigits) {
    int integerDigits = form.exponent + 1;
    auto integerCount = static_cast<std::size_t>(integerDigits);
    if (digits.size() < integerCount) {
      digits.append(integerCount - digits.size(), '0');
    }
    out += digits.substr(0, integerCount);
    if (digits.size() > integerCount) {
      out += '.';
      out += digits.substr(integerCount);
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%03d", form.exponent < 0 ? '-' : '+',
                std::abs(form.exponent));
  return out + exponent;
}

std::string formatTemplate(std::string_view t, std::span<const FormatItem> items) {
  std::string out;
  out.reserve(t.size());  // a line is about as long as its template
  std::size_t pos = 0;

  // Copies literal text, resolving underscores, up to the next field; returns
  // that field, or none at the end of the template.
  auto copyLiteral = [&]() -> std::optional<Field> {
    while (pos < t.size()) {
      // Plain text up to the next character that may start a field or an
      // escape goes in one piece.
      std::size_t special = pos;
      while (special < t.size() && t[special] != '#' && t[special] != '\\' && t[special] != '_') {
        ++special;
      }
      out.append(t, pos, special - pos);
      pos = special;
      if (pos == t.size()) {
        break;
      }
      if (t[pos] == '_') {
        if (pos + 1 < t.size()) {
          out += t[pos + 1];
        }
        pos += 2;
        continue;
      }
      if (std::optional<Field> field = fieldAt(t, pos)) {
        return field;
      }
      out += t[pos++];
    }
    return std::nullopt;
  };

  for (const FormatItem& item : items) {
    std::optional<Field> field = copyLiteral();
    if (!field) {
      return out;
    }
    if (field->kind == Field::Kind::Number && std::holds_alternative<double>(item)) {
      appendNumber(out, std::get<double>(item), *field);
    } else if (field->kind == Field::Kind::Text && std::holds_alternative<std::string_view>(item)) {
      out += renderText(std::get<std::string_view>(item), field->length);
    } else {
      out.append(field->length, ' ');
    }
    pos += field->length;
  }
  if (!items.empty()) {
    copyLiteral();
  }
  return out;
}

}  // namespace ocultacoes
