// formatTemplate on arbitrary templates with items of both kinds, and the
// rendering of one number into one numeric field checked against its value.
//
// Input: the first byte chooses the mode. Even: a template and a list of
// items, which must render without a crash and, when every number is finite,
// without "nan" or "inf" (the letters n and i of the template and the texts
// are written as x, so that such a word can only come from a number). Odd: a
// field of I integer and D decimal positions and one finite number: the
// result is either exactly as wide as the field and within half a unit of
// its last place of the number (plus the 16-digit rounding), or the overflow
// form, whose plain number reads back as the number to 16 digits.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue/format_template.hpp"

namespace {

void finding(const char* what, const std::string& result) {
  std::fprintf(stderr, "format_template: %s: [%s]\n", what, result.c_str());
  std::abort();
}

bool holdsNonFiniteWord(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
}

/// The letters n and i written as x: a text so changed cannot make "nan"
/// or "inf", even joined with its neighbours, so any such word in a result
/// comes from a number.
std::string withoutNorI(std::string text) {
  for (char& c : text) {
    if (c == 'n' || c == 'N' || c == 'i' || c == 'I') {
      c = 'x';
    }
  }
  return text;
}

double anyDouble(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return in.ConsumeFloatingPoint<double>();
    case 1:
      return in.ConsumeFloatingPointInRange<double>(-1000, 1000);
    case 2:
      return static_cast<double>(in.ConsumeIntegral<int>()) / 100;
    default: {
      // Any bit pattern: subnormal numbers, infinities and NaN too.
      auto bits = in.ConsumeIntegral<std::uint64_t>();
      double v = 0;
      static_assert(sizeof v == sizeof bits);
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
  }
}

void templateAndItems(FuzzedDataProvider& in) {
  std::string templateText = withoutNorI(in.ConsumeRandomLengthString(300));
  std::vector<std::string> texts;
  std::vector<double> numbers;
  std::vector<bool> isText;
  std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 20);
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    bool text = in.ConsumeBool();
    isText.push_back(text);
    if (text) {
      texts.push_back(withoutNorI(in.ConsumeRandomLengthString(40)));
    } else {
      numbers.push_back(anyDouble(in));
    }
  }
  std::vector<ocultacoes::FormatItem> items;
  std::size_t t = 0;
  std::size_t n = 0;
  bool clean = true;
  for (bool text : isText) {
    if (text) {
      items.emplace_back(std::string_view(texts[t++]));
    } else {
      clean = clean && std::isfinite(numbers[n]);
      items.emplace_back(numbers[n++]);
    }
  }
  std::string result = ocultacoes::formatTemplate(templateText, items);
  if (clean && holdsNonFiniteWord(result)) {
    finding("nan or inf from finite numbers", result);
  }
}

void oneNumber(FuzzedDataProvider& in) {
  int integerDigits = in.ConsumeIntegralInRange(1, 20);
  int decimals = in.ConsumeIntegralInRange(0, 20);
  double v = anyDouble(in);
  if (!std::isfinite(v)) {
    return;
  }
  std::string field(static_cast<std::size_t>(integerDigits), '#');
  if (decimals > 0) {
    field += '.';
    field.append(static_cast<std::size_t>(decimals), '#');
  }
  std::string result = ocultacoes::formatTemplate(field, {v});
  if (holdsNonFiniteWord(result)) {
    finding("nan or inf from a finite number", result);
  }
  if (!result.empty() && result[0] == '%') {
    if (result.back() != ' ') {
      finding("overflow form without its closing blank", result);
    }
    // Read back in long double: the 16-digit form of a number near the
    // largest double can lie beyond it.
    long double back = std::strtold(result.c_str() + 1, nullptr);
    if (std::fabs(back - v) > std::fabs(static_cast<long double>(v)) * 1e-15L) {
      finding("overflow form that does not read back as the number", result);
    }
    return;
  }
  if (result.size() != field.size()) {
    finding("a number not exactly as wide as its field", result);
  }
  char* end = nullptr;
  double back = std::strtod(result.c_str(), &end);
  if (*end != '\0') {
    finding("a field that is not one number", result);
  }
  // Half a unit in the last shown place, the 16-significant-digit form and
  // the reading back; magnitudes below 1e-36 may lose their sign.
  double bound = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-12) + std::fabs(v) * 1e-15 + 1e-300;
  if (std::fabs(back - v) > bound) {
    finding("a number shown farther from its value than the rounding allows", result);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeIntegral<std::uint8_t>() % 2 == 0) {
    templateAndItems(in);
  } else {
    oneNumber(in);
  }
  return 0;
}
