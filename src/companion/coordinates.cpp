/*
 * Turns coordinate text typed by users into numbers, or into an error string saying why it was
 * refused. The angle readers share one scheme: trim the text, then walk a single position through
 * it with numberAt, filling up to three parts (whole, minutes, seconds) before the range checks.
 * numberAt takes no sign, so each caller that allows one strips it first and applies it at the
 * end. parseSiteText splits at commas and hands the pieces to parseAngle and parseHeightMetres;
 * toObserverSite then flips the longitude's direction for the geometry code.
 */
#include "companion/coordinates.hpp"

#include <charconv>
#include <cmath>
#include <vector>

#include "elements/text_fields.hpp"

namespace ocultacoes::companion {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

/// Which component a unit sign marks: 0 degrees, 1 minutes, 2 seconds;
/// advances past it. -1 when there is no sign at `pos`.
int unitSignAt(std::string_view s, std::size_t& pos) {
  struct Sign {
    std::string_view text;
    int component;
  };
  // The first match wins, so a doubled mark must stand before its single form. With "'" ahead of
  // "''", the text 0'' would be read as minutes and leave a stray quote behind.
  static const Sign kSigns[] = {{"\u00B0", 0}, {"\u00BA", 0}, {"''", 2},     {"\u2032\u2032", 2},
                                {"'", 1},      {"\u2032", 1}, {"\u2019", 1}, {"\"", 2},
                                {"\u2033", 2}, {"\u201D", 2}};
  for (const Sign& sign : kSigns) {
    if (s.substr(pos, sign.text.size()) == sign.text) {
      pos += sign.text.size();
      return sign.component;
    }
  }
  return -1;
}

/// A plain decimal number (digits with at most one point) at `pos`.
bool numberAt(std::string_view s, std::size_t& pos, double& value, bool& hasFraction) {
  const std::size_t start = pos;
  std::size_t digitsSeen = 0;
  hasFraction = false;
  // A second point ends the scan instead of failing it: "1.2.3" yields 1.2 and leaves ".3" for the
  // caller to refuse.
  while (pos < s.size() && (isDigit(s[pos]) || (s[pos] == '.' && !hasFraction))) {
    if (s[pos] == '.')
      hasFraction = true;
    else
      ++digitsSeen;
    ++pos;
  }
  // A lone "." has no digits, so the position goes back to where it was and the caller sees
  // nothing consumed.
  if (digitsSeen == 0) {
    pos = start;
    return false;
  }
  // from_chars ignores the locale, so the decimal mark is a point on every system. The conversion
  // must use up exactly the scanned characters.
  const auto [end, ec] =
      std::from_chars(s.data() + start, s.data() + pos, value, std::chars_format::fixed);
  return ec == std::errc() && end == s.data() + pos && std::isfinite(value);
}

/// +1 / -1 for a hemisphere letter of this kind of angle, 0 for none, and
/// 2 for a hemisphere letter of the other kind.
int hemisphere(char c, AngleKind kind) {
  switch (c) {
    case 'N':
    case 'n':
      return kind == AngleKind::Latitude ? 1 : 2;
    case 'S':
    case 's':
      return kind == AngleKind::Latitude ? -1 : 2;
    case 'E':
    case 'e':
    case 'L':
    case 'l':
      return kind == AngleKind::Longitude ? 1 : 2;
    case 'W':
    case 'w':
    case 'O':
    case 'o':
      return kind == AngleKind::Longitude ? -1 : 2;
    default:
      return 0;
  }
}

/// "nan", "inf", "infinity" with or without a sign, in any case: texts
/// that a number reader of the C library would take.
bool namesNoNumber(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  const auto lower = [](char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  // Only the first three letters are compared, which covers "infinity" and also refuses any other
  // text that begins this way.
  std::string word;
  for (char c : s.substr(0, 3)) word += lower(c);
  return word == "nan" || word == "inf";
}

AngleParse refuse(std::string reason) {
  return {std::nullopt, std::move(reason)};
}

}  // namespace

AngleParse parseAngle(std::string_view text, AngleKind kind) {
  const char* const what = kind == AngleKind::Latitude ? "latitude" : "longitude";
  std::string_view s = trimBlanks(text);
  if (s.empty()) return refuse(std::string(what) + " vazia");
  // This comes before the hemisphere test, which would otherwise take the "n" of "nan" as north
  // and, for a longitude, report the wrong reason.
  if (namesNoNumber(s))
    return refuse(std::string(what) + " não é um número: \"" + std::string(text) + "\"");

  // A hemisphere letter first or last, or a sign first.
  int hemi = 0;
  const auto takeHemisphere = [&](char c) {
    const int h = hemisphere(c, kind);
    if (h == 0) return false;
    hemi = h;
    return true;
  };
  // The last character is tried only when the first is no hemisphere letter. In "N 23 S" the S
  // therefore stays in the text and numberAt refuses it.
  if (takeHemisphere(s.front())) {
    s = trimBlanks(s.substr(1));
  } else if (takeHemisphere(s.back())) {
    s = trimBlanks(s.substr(0, s.size() - 1));
  }
  if (hemi == 2)
    return refuse(kind == AngleKind::Latitude ? "hemisfério de longitude (E/L/W/O) numa latitude"
                                              : "hemisfério de latitude (N/S) numa longitude");
  int sign = 1;
  // The text may be empty by now, as when only "N" was typed; it then falls through to the count
  // == 0 refusal.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    if (hemi != 0) return refuse("sinal e hemisfério juntos em " + std::string(what));
    sign = s.front() == '-' ? -1 : 1;
    s = trimBlanks(s.substr(1));
  }
  if (hemi != 0) sign = hemi;

  // Up to three numbers: degrees, minutes, seconds.
  double parts[3] = {0, 0, 0};
  int count = 0;
  bool fractionSeen = false;
  std::size_t pos = 0;
  // Each pass reads one number, an optional unit sign and an optional colon. Blanks between
  // numbers are not required, since a sign also separates them: 23°33'0" gives 23, 33 and 0.
  while (pos < s.size()) {
    if (count == 3)
      return refuse("texto a mais em " + std::string(what) + ": \"" + std::string(text) + "\"");
    if (fractionSeen) return refuse("só o último número pode ter casas decimais");
    double value = 0;
    bool hasFraction = false;
    if (!numberAt(s, pos, value, hasFraction))
      return refuse(std::string(what) + " inválida: \"" + std::string(text) + "\"");
    fractionSeen = hasFraction;
    while (pos < s.size() && isBlank(s[pos])) ++pos;
    const int marked = unitSignAt(s, pos);
    // A unit sign must agree with the number's place, so 33' alone is refused: its sign says
    // minutes (1) while it is the first number (0). Unmarked numbers simply take the next place.
    if (marked >= 0 && marked != count)
      return refuse("sinais de grau, minuto e segundo fora de ordem");
    parts[count++] = value;
    while (pos < s.size() && isBlank(s[pos])) ++pos;
    // A colon is consumed only after a number without a unit sign, and something must follow it.
    // In "23::33" the second colon is left for numberAt to refuse.
    if (marked < 0 && pos < s.size() && s[pos] == ':') {
      ++pos;
      while (pos < s.size() && isBlank(s[pos])) ++pos;
      if (pos == s.size())
        return refuse(std::string(what) + " inválida: \"" + std::string(text) + "\"");
    }
  }
  if (count == 0) return refuse(std::string(what) + " inválida: \"" + std::string(text) + "\"");
  if (count > 1 && parts[1] >= 60) return refuse("minutos devem ser menores que 60");
  if (count > 2 && parts[2] >= 60) return refuse("segundos devem ser menores que 60");

  // The sign applies to the whole sum and is kept apart from the degrees, so "-0 30 0" gives -0.5
  // and not +0.5. "23 33 0 S" gives -(23 + 33/60) = -23.55.
  const double degrees = sign * (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0);
  const double limit = kind == AngleKind::Latitude ? 90.0 : 180.0;
  // The limit itself is accepted: a latitude of 90 0 0 passes and 90 0 1 does not.
  if (!(std::fabs(degrees) <= limit))
    return refuse(std::string(what) + " fora do intervalo de -" +
                  (kind == AngleKind::Latitude ? "90" : "180") + " a " +
                  (kind == AngleKind::Latitude ? "90" : "180") + " graus");
  return {degrees, {}};
}

AngleParse parseRightAscension(std::string_view text) {
  const std::string_view s = trimBlanks(text);
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + std::string.
  std::string shown = "\"";
  shown += text;
  shown += '"';
  if (s.empty()) return refuse("ascensão reta vazia");
  const auto lower = [](char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  double parts[3] = {0, 0, 0};
  int count = 0;
  bool fractionSeen = false;
  bool lettered = false;  // the form 10h08m22.3s
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < s.size() && isBlank(s[pos])) ++pos;
  };
  while (pos < s.size()) {
    if (count == 3) return refuse("texto a mais na ascensão reta " + shown);
    if (fractionSeen) return refuse("só o último número pode ter casas decimais");
    double value = 0;
    bool hasFraction = false;
    if (!numberAt(s, pos, value, hasFraction)) return refuse("ascensão reta inválida: " + shown);
    fractionSeen = hasFraction;
    parts[count] = value;
    skipBlanks();
    if (pos < s.size()) {
      const char c = lower(s[pos]);
      if (c == 'h' || c == 'm' || c == 's') {
        // The letter must match the number's place, and lettering must start with the first
        // number, so "10 08m" is refused. A later letter may be left out, as in "10h08". The index
        // stays within "hms" because count is at most 2 here.
        if (c != "hms"[count] || (count > 0 && !lettered))
          return refuse("ascensão reta " + shown + ": use h, m e s em ordem (10h08m22.3s)");
        lettered = true;
        ++pos;
        skipBlanks();
      } else if (!lettered && c == ':') {
        ++pos;
        skipBlanks();
        if (pos == s.size()) return refuse("ascensão reta inválida: " + shown);
      }
    }
    ++count;
  }
  if (count > 1 && parts[1] >= 60) return refuse("minutos devem ser menores que 60");
  if (count > 2 && parts[2] >= 60) return refuse("segundos devem ser menores que 60");
  // "10h" is ten hours, or 150 degrees, and "10 08" is also read as hours, but a bare "10" is 10
  // degrees.
  if (count > 1 || lettered) {
    const double hours = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    if (!(hours < 24)) return refuse("ascensão reta em horas deve ser menor que 24 h");
    const double degrees = hours * 15;
    // Keeps the result below 360 whatever the multiplication rounds to.
    return {degrees < 360 ? degrees : 0.0, {}};
  }
  if (!(parts[0] < 360))
    return refuse("ascensão reta em graus deve ser menor que 360 (horas: 10h ou 10:08:22)");
  return {parts[0], {}};
}

std::optional<double> parseHeightMetres(std::string_view text, std::string* error) {
  const auto fail = [&](const char* reason) -> std::optional<double> {
    if (error) *error = reason;
    return std::nullopt;
  };
  std::string_view s = trimBlanks(text);
  // Blank text means height 0, but a lone "m" does not: it is emptied below, after this test, and
  // numberAt then refuses it.
  if (s.empty()) return 0.0;
  if (s.back() == 'm') {
    s = trimBlanks(s.substr(0, s.size() - 1));
  }
  int sign = 1;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    sign = s.front() == '-' ? -1 : 1;
    // Blanks after the sign are not trimmed here, unlike in parseAngle, so "- 5" is refused.
    s.remove_prefix(1);
  }
  double value = 0;
  bool hasFraction = false;
  std::size_t pos = 0;
  // The number must reach the end of the text; "760 m" passes because the unit is already gone,
  // while "760M" fails.
  if (!numberAt(s, pos, value, hasFraction) || pos != s.size())
    return fail("altitude inválida (metros)");
  value *= sign;
  if (value < -1000 || value > 20000) return fail("altitude fora do intervalo de -1000 a 20000 m");
  return value;
}

SiteParse parseSiteText(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop runs one step past the last character so that the final piece is stored too. Empty
  // text gives one empty piece, and a trailing comma gives an empty third piece, which is read as
  // height 0.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // Commas only separate here, never mark decimals: "-23,55,-46,63" makes four pieces and is
  // refused.
  if (parts.size() < 2 || parts.size() > 3)
    return {std::nullopt, "local deve ser \"latitude,longitude[,altitude]\""};
  // The pieces are checked in order and the first failure is returned, so only one error is
  // reported even when several pieces are bad.
  const AngleParse latitude = parseAngle(parts[0], AngleKind::Latitude);
  if (!latitude.degrees) return {std::nullopt, latitude.error};
  const AngleParse longitude = parseAngle(parts[1], AngleKind::Longitude);
  if (!longitude.degrees) return {std::nullopt, longitude.error};
  std::string error;
  const std::optional<double> height =
      parseHeightMetres(parts.size() == 3 ? parts[2] : std::string_view{}, &error);
  if (!height) return {std::nullopt, error};
  // -0 typed is 0: no "-0.000000" echoed back.
  return {GeoSite{{}, *latitude.degrees + 0.0, *longitude.degrees + 0.0, *height + 0.0}, {}};
}

ObserverSite toObserverSite(const GeoSite& site) {
  // 0 - x rather than -x: longitude 0 stays +0, not -0.
  return siteFromGeodetic(site.latitude, 0.0 - site.longitudeEast, site.heightMetres);
}

}  // namespace ocultacoes::companion
