#include "dialogue/format_template.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace ocultacoes {
namespace {

/// Magnitudes below this show as an unsigned zero.
constexpr double kSignedZeroLimit = 1e-36;
constexpr int kSignificantDigits = 16;

/// The 16 significant decimal digits of |v|, correctly rounded by the
/// standard library, and the decimal exponent of the first one.
struct DecimalForm {
  std::string digits;  // exactly 16 digits
  int exponent;        // |v| = d.ddd... * 10^exponent
};

DecimalForm decimalForm(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, std::fabs(v));
  DecimalForm form{{}, 0};
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') {
      form.digits += *p;
    }
  }
  form.exponent = std::atoi(p + 1);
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
  return "%" + plainNumber(v) + " ";
}

std::string renderNumber(double v, const Field& field) {
  if (!std::isfinite(v)) {
    return overflowForm(v);
  }
  bool negative = v < 0 && std::fabs(v) >= kSignedZeroLimit;
  DecimalForm form = decimalForm(v);

  // Align the digits on the point, with at least one integer digit.
  int integerCount = form.exponent + 1;
  int lead = integerCount <= 0 ? 1 - integerCount : 0;
  std::string all = std::string(static_cast<std::size_t>(lead), '0') + form.digits;
  int pointIndex = integerCount + lead;  // at least 1
  auto point = static_cast<std::size_t>(pointIndex);

  // Half-up rounding on the decimal digits, to the field's decimals.
  std::size_t keep = point + static_cast<std::size_t>(field.decimals);
  char firstDropped = keep < all.size() ? all[keep] : '0';
  if (all.size() < keep) {
    all.append(keep - all.size(), '0');
  }
  std::string kept = all.substr(0, keep);
  if (firstDropped >= '5' && incrementDigits(kept)) {
    kept.insert(kept.begin(), '1');
    ++point;
  }

  std::string integerPart = kept.substr(0, point);
  std::size_t nonZero = integerPart.find_first_not_of('0');
  integerPart = nonZero == std::string::npos ? "0" : integerPart.substr(nonZero);
  std::size_t needed = integerPart.size() + (negative ? 1 : 0);
  if (needed > static_cast<std::size_t>(field.integerDigits)) {
    return overflowForm(v);
  }

  std::string text = negative ? "-" : "";
  text += integerPart;
  if (field.decimals >= 1) {
    text += '.';
    text += kept.substr(point);
  }
  if (text.size() < field.length) {
    text.insert(0, field.length - text.size(), ' ');
  }
  return text;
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
  std::string digits = form.digits;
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

std::string formatTemplate(std::string_view t, const std::vector<FormatItem>& items) {
  std::string out;
  std::size_t pos = 0;

  // Copies literal text, resolving underscores, up to the next field; returns
  // that field, or none at the end of the template.
  auto copyLiteral = [&]() -> std::optional<Field> {
    while (pos < t.size()) {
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
      out += renderNumber(std::get<double>(item), *field);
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
