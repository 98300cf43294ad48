/*
 * Turns site results into CSV, JSON or a fixed-width text table. makeSiteWriter picks the writer,
 * and the caller then calls header, row for each site and finish, in that order. Each writer
 * formats into its own Buffer, which passes text to the stream in blocks, so rows still buffered
 * at the end go out only through finish. Helper functions flatten a result into small arrays of
 * named pointers, null where an instant does not apply, so the formats agree on what is missing. A
 * TimeText chooses between ISO instants and plain hours; without a date the real-limb values are
 * left out.
 */
#include "locais/site_writers.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "companion/sites_csv.hpp"

namespace ocultacoes::locais {
namespace {

// 65536 bytes. The size is tested after a whole row, so the buffer can pass this mark by up to one
// row before it is written.
constexpr std::size_t kFlushBytes = 1 << 16;

// The buffered text of the rows, handed to the stream in blocks.
class Buffer {
 public:
  explicit Buffer(std::ostream& out) : out_(out) {}
  fmt::memory_buffer& text() { return text_; }
  void maybeFlush() {
    if (text_.size() >= kFlushBytes) {
      flush();
    }
  }
  // Clearing keeps the allocated memory for the next block. Destroying the buffer writes nothing,
  // so the last call on it must be this one.
  void flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
    out_.flush();
  }

 private:
  // Held by reference: the stream must outlive the writer.
  std::ostream& out_;
  fmt::memory_buffer text_;
};

// One named instant of a site. The pointer leads into the SiteResult it was made from, which must
// stay alive while the row is written.
struct Instant {
  std::string_view name;
  const LocalInstant* at;  // null when it does not apply
  // Copied from the result even when `at` is null, and read only when it is not.
  bool low;
};

// Immersion and emersion depend together on hasContacts, while the maximum has its own flag, so a
// row can give a maximum without contacts. The order is that of the column groups in the headers.
std::array<Instant, 3> instantsOf(const SiteResult& r) {
  return {Instant{"imersao", r.hasContacts ? &r.local.immersion : nullptr, r.immersionLow},
          Instant{"maximo", r.hasMaximum ? &r.local.maximum : nullptr, r.maximumLow},
          Instant{"emersao", r.hasContacts ? &r.local.emersion : nullptr, r.emersionLow}};
}

/// The two contacts' real limb, as the rows give it.
struct LimbColumn {
  std::string_view name;
  // The pointer is always set, but the optional behind it may be empty, hence the double
  // dereference in the writers.
  const std::optional<sky::LimbCorrection>* limb;
};

std::array<LimbColumn, 2> limbColumnsOf(const SiteLimb& limb) {
  return {LimbColumn{"imersao", &limb.immersion}, LimbColumn{"emersao", &limb.emersion}};
}

/// One of a disc's four contacts, null where it does not apply.
struct DiscContact {
  std::string_view name;
  const LocalInstant* at;
  // Null when there is no BodyContacts at all, so `at` must be tested before this is followed.
  const std::optional<sky::LimbCorrection>* limb;
};

// The outer set gives C1 and C4, the inner one C2 and C3, listed in output order. With a null `b`
// the names remain, which is all that the CSV header needs. The pointers lead into *b and are good
// only as long as it lives.
std::array<DiscContact, 4> discContactsOf(const BodyContacts* b) {
  auto at = [](const SiteResult& r, const LocalInstant& i) { return r.hasContacts ? &i : nullptr; };
  if (!b) {
    return {DiscContact{"c1", nullptr, nullptr}, DiscContact{"c2", nullptr, nullptr},
            DiscContact{"c3", nullptr, nullptr}, DiscContact{"c4", nullptr, nullptr}};
  }
  return {DiscContact{"c1", at(b->outer, b->outer.local.immersion), &b->outerLimb.immersion},
          DiscContact{"c2", at(b->inner, b->inner.local.immersion), &b->innerLimb.immersion},
          DiscContact{"c3", at(b->inner, b->inner.local.emersion), &b->innerLimb.emersion},
          DiscContact{"c4", at(b->outer, b->outer.local.emersion), &b->outerLimb.emersion}};
}

/// The disc's ingress (C1 to C2) and egress (C3 to C4), seconds; each only
/// where both its contacts happen.
struct DiscDurations {
  std::optional<double> ingress;
  std::optional<double> egress;
};

// Both element sets must have contacts, so the two durations are present or missing together. The
// hours become seconds: C1 at 3.00 h and C2 at 3.01 h give an ingress of 36 s.
DiscDurations discDurationsOf(const BodyContacts* b) {
  if (!b || !b->outer.hasContacts || !b->inner.hasContacts) {
    return {};
  }
  return {(b->inner.local.immersion.ut - b->outer.local.immersion.ut) * 3600,
          (b->outer.local.emersion.ut - b->inner.local.emersion.ut) * 3600};
}

// The CSV header and the JSON nulls are built from these names, while the filled rows spell out
// their values in this order. A change here must also be made in the row methods of CsvWriter and
// JsonWriter.
constexpr std::array<std::string_view, 6> kLimbFields = {
    "limbo_m",    "limbo_arcsec", "ut_corrigido", "correcao_s", "correcao_mal_condicionada",
    "limbo_polar"};

// Formats an instant in one of two ways, fixed at construction: an ISO date and time when the day
// is known, otherwise hours with 7 decimals, as 3.5000000 (steps of 0.36 ms). The writers also ask
// iso() whether the real-limb values can be given.
class TimeText {
 public:
  explicit TimeText(std::optional<companion::CalendarDate> day) : day_(day) {}
  bool iso() const { return day_.has_value(); }
  // The same column names with or without a date (hours then).
  std::string_view suffix() const { return "_ut"; }
  std::string operator()(double ut) const {
    return day_ ? companion::formatIsoUt(*day_, ut, 1) : fmt::format("{:.7f}", ut);
  }

 private:
  std::optional<companion::CalendarDate> day_;
};

/// The contact's hours (UT, from 0 h of the day) moved by the real limb.
double correctedUt(const LocalInstant& at, const sky::LimbCorrection& limb) {
  // A shift of -9 s is -0.0025 h and moves 3.5000 h to 3.4975 h.
  return at.ut + limb.shiftSeconds / 3600;
}

/// A value rounded to `decimals`, with no "-0".
double noMinusZero(double value, int decimals) {
  // With one decimal, -0.04 is scaled to -0.4 and rounds to a negative zero. That compares equal
  // to 0 and is replaced by plain 0.0, where formatting it directly would print "-0.0".
  double scale = std::pow(10.0, decimals);
  double r = std::round(value * scale) / scale;
  return r == 0 ? 0.0 : r;
}

// Writes the text as a quoted JSON string. Quotes and backslashes gain a backslash, control bytes
// become four-digit escapes (a line feed is 000a), and the rest, UTF-8 bytes included, passes
// unchanged.
void appendJsonString(fmt::memory_buffer& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as a control
    // byte in the test below; the unsigned value avoids that.
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", u);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

// The number of columns is fixed at construction: 38 without the disc's contacts, 60 with them.
// Each row must match the header, so the branches for missing values still write their commas.
class CsvWriter : public SiteWriter {
 public:
  CsvWriter(std::ostream& out, TimeText time, bool body)
      : buffer_(out), time_(std::move(time)), body_(body) {}
  void header() override {
    auto& b = buffer_.text();
    fmt::format_to(std::back_inserter(b), "nome,latitude,longitude,altitude_m,resultado,motivo,m");
    for (std::string_view name : {"imersao", "maximo", "emersao"}) {
      fmt::format_to(std::back_inserter(b),
                     ",{0}{1},{0}_ap,{0}_av,{0}_alt,{0}_alt_verdadeira,{0}_baixa", name,
                     time_.suffix());
    }
    fmt::format_to(std::back_inserter(b), ",duracao_s");
    for (std::string_view contact : {"imersao", "emersao"}) {
      for (std::string_view field : kLimbFields) {
        fmt::format_to(std::back_inserter(b), ",{}_{}", contact, field);
      }
    }
    if (body_) {
      for (const DiscContact& c : discContactsOf(nullptr)) {
        fmt::format_to(std::back_inserter(b), ",{0}_ut,{0}_ap,{0}_alt,{0}_limbo_m,{0}_limbo_arcsec",
                       c.name);
      }
      fmt::format_to(std::back_inserter(b), ",c1_c2_s,c3_c4_s");
    }
    b.push_back('\n');
  }
  void row(const SiteResult& r, const SiteLimb& limb, const BodyContacts* body) override {
    auto& b = buffer_.text();
    auto out = std::back_inserter(b);
    const companion::GeoSite& s = *r.site;
    std::string name = companion::csvField(s.name);
    // The closing comma already opens the m field, which stays empty without a maximum. From there
    // on each field brings its own leading comma.
    fmt::format_to(out, "{},{:.6f},{:.6f},{},{},{},", name, s.latitude, s.longitudeEast,
                   s.heightMetres, outcomeName(r.outcome), companion::csvField(r.reason));
    if (r.hasMaximum) {
      fmt::format_to(out, "{:.7f}", r.local.m);
    }
    for (const Instant& i : instantsOf(r)) {
      if (i.at) {
        fmt::format_to(out, ",{},{:.3f},{:.3f},{:.3f},{:.3f},{}", time_(i.at->ut),
                       i.at->positionAngle, i.at->vertexAngle, i.at->apparentAlt, i.at->trueAlt,
                       i.low ? "sim" : "nao");
      } else {
        // Six empty fields, one for each column the header gives an instant.
        fmt::format_to(out, ",,,,,,");
      }
    }
    if (r.hasContacts) {
      fmt::format_to(out, ",{:.1f}", r.local.durationHours * 3600);
    } else {
      fmt::format_to(out, ",");
    }
    for (const LimbColumn& c : limbColumnsOf(limb)) {
      // Read only when a correction exists, and siteLimb fills that in only for a site with
      // contacts.
      const LocalInstant& at = c.name == "imersao" ? r.local.immersion : r.local.emersion;
      if (*c.limb && time_.iso()) {
        const sky::LimbCorrection& l = **c.limb;
        fmt::format_to(out, ",{:.0f},{:.3f},{},{:.2f},{},{}", noMinusZero(l.heightMetres, 0),
                       noMinusZero(l.heightArcsec, 3), time_(correctedUt(at, l)),
                       noMinusZero(l.shiftSeconds, 2), l.illConditioned ? "sim" : "nao",
                       l.polar ? "sim" : "nao");
      } else {
        fmt::format_to(out, ",,,,,,");
      }
    }
    if (body_) {
      // A null `body` still yields four entries without instants, so the columns keep their
      // places.
      for (const DiscContact& c : discContactsOf(body)) {
        if (c.at) {
          fmt::format_to(out, ",{},{:.3f},{:.3f}", time_(c.at->ut), c.at->positionAngle,
                         c.at->apparentAlt);
        } else {
          // Three empty fields: instant, position angle and altitude. The two limb fields are
          // decided separately, since they also need a date.
          fmt::format_to(out, ",,,");
        }
        // The order of the tests matters: c.limb is null when there is no body, and a null `at`
        // stops the test before it is followed.
        if (c.at && *c.limb && time_.iso()) {
          fmt::format_to(out, ",{:.0f},{:.3f}", noMinusZero((*c.limb)->heightMetres, 0),
                         noMinusZero((*c.limb)->heightArcsec, 3));
        } else {
          fmt::format_to(out, ",,");
        }
      }
      DiscDurations d = discDurationsOf(body);
      for (const std::optional<double>& seconds : {d.ingress, d.egress}) {
        if (seconds) {
          fmt::format_to(out, ",{:.1f}", *seconds);
        } else {
          fmt::format_to(out, ",");
        }
      }
    }
    b.push_back('\n');
    buffer_.maybeFlush();
  }
  void finish() override { buffer_.flush(); }

 private:
  Buffer buffer_;
  TimeText time_;
  bool body_;
};

// Writes the array piece by piece: header opens it, each row puts any comma before itself and
// finish closes it, so no row needs to know whether another follows. A value that does not apply
// is written as null, and its key stays.
class JsonWriter : public SiteWriter {
 public:
  JsonWriter(std::ostream& out, TimeText time, bool body)
      : buffer_(out), time_(std::move(time)), body_(body) {}
  void header() override { fmt::format_to(std::back_inserter(buffer_.text()), "["); }
  void row(const SiteResult& r, const SiteLimb& limb, const BodyContacts* body) override {
    auto& b = buffer_.text();
    // `out` and `b` append to the same buffer, so the calls must stay in the order of the text.
    auto out = std::back_inserter(b);
    const companion::GeoSite& s = *r.site;
    fmt::format_to(out, "{}\n{{\"nome\":", first_ ? "" : ",");
    first_ = false;
    appendJsonString(b, s.name);
    fmt::format_to(out,
                   ",\"latitude\":{:.6f},\"longitude\":{:.6f},\"altitude_m\":{},\"resultado\":\"{}"
                   "\",\"motivo\":",
                   s.latitude, s.longitudeEast, s.heightMetres, outcomeName(r.outcome));
    if (r.reason.empty()) {
      fmt::format_to(out, "null");
    } else {
      appendJsonString(b, r.reason);
    }
    if (r.hasMaximum) {
      fmt::format_to(out, ",\"m\":{:.7f}", r.local.m);
    } else {
      fmt::format_to(out, ",\"m\":null");
    }
    for (const Instant& i : instantsOf(r)) {
      if (i.at) {
        // With a date the instant is text and needs quotes; without one it is a bare JSON number
        // under the same key.
        if (time_.iso()) {
          fmt::format_to(out, ",\"{}{}\":\"{}\"", i.name, time_.suffix(), time_(i.at->ut));
        } else {
          fmt::format_to(out, ",\"{}{}\":{}", i.name, time_.suffix(), time_(i.at->ut));
        }
        // The bool `low` is formatted as true or false, valid JSON without quotes, where the CSV
        // has sim or nao.
        fmt::format_to(out,
                       ",\"{0}_ap\":{1:.3f},\"{0}_av\":{2:.3f},\"{0}_alt\":{3:.3f},\"{0}_alt_"
                       "verdadeira\":{4:.3f},"
                       "\"{0}_baixa\":{5}",
                       i.name, i.at->positionAngle, i.at->vertexAngle, i.at->apparentAlt,
                       i.at->trueAlt, i.low);
      } else {
        fmt::format_to(out,
                       ",\"{0}{1}\":null,\"{0}_ap\":null,\"{0}_av\":null,\"{0}_alt\":null,\"{0}_"
                       "alt_verdadeira\":null,"
                       "\"{0}_baixa\":null",
                       i.name, time_.suffix());
      }
    }
    if (r.hasContacts) {
      fmt::format_to(out, ",\"duracao_s\":{:.1f}", r.local.durationHours * 3600);
    } else {
      fmt::format_to(out, ",\"duracao_s\":null");
    }
    for (const LimbColumn& c : limbColumnsOf(limb)) {
      const LocalInstant& at = c.name == "imersao" ? r.local.immersion : r.local.emersion;
      if (*c.limb && time_.iso()) {
        const sky::LimbCorrection& l = **c.limb;
        // These keys are typed out in full and must stay equal to those the null branch builds
        // from kLimbFields.
        fmt::format_to(out,
                       ",\"{0}_limbo_m\":{1:.0f},\"{0}_limbo_arcsec\":{2:.3f},\"{0}_ut_"
                       "corrigido\":\"{3}\",\"{0}_correcao_s\":{4:.2f},\"{0}_correcao_mal_"
                       "condicionada\":{5},\"{0}_limbo_polar\":{6}",
                       c.name, noMinusZero(l.heightMetres, 0), noMinusZero(l.heightArcsec, 3),
                       time_(correctedUt(at, l)), noMinusZero(l.shiftSeconds, 2), l.illConditioned,
                       l.polar);
      } else {
        for (std::string_view field : kLimbFields) {
          fmt::format_to(out, ",\"{}_{}\":null", c.name, field);
        }
      }
    }
    if (body_) {
      for (const DiscContact& c : discContactsOf(body)) {
        if (c.at && time_.iso()) {
          fmt::format_to(out, ",\"{}_ut\":\"{}\"", c.name, time_(c.at->ut));
        } else if (c.at) {
          fmt::format_to(out, ",\"{}_ut\":{}", c.name, time_(c.at->ut));
        } else {
          fmt::format_to(out, ",\"{}_ut\":null", c.name);
        }
        if (c.at) {
          fmt::format_to(out, ",\"{0}_ap\":{1:.3f},\"{0}_alt\":{2:.3f}", c.name,
                         c.at->positionAngle, c.at->apparentAlt);
        } else {
          fmt::format_to(out, ",\"{0}_ap\":null,\"{0}_alt\":null", c.name);
        }
        if (c.at && *c.limb && time_.iso()) {
          fmt::format_to(out, ",\"{0}_limbo_m\":{1:.0f},\"{0}_limbo_arcsec\":{2:.3f}", c.name,
                         noMinusZero((*c.limb)->heightMetres, 0),
                         noMinusZero((*c.limb)->heightArcsec, 3));
        } else {
          fmt::format_to(out, ",\"{0}_limbo_m\":null,\"{0}_limbo_arcsec\":null", c.name);
        }
      }
      DiscDurations d = discDurationsOf(body);
      for (auto [name, seconds] :
           {std::pair{"c1_c2_s", d.ingress}, std::pair{"c3_c4_s", d.egress}}) {
        if (seconds) {
          fmt::format_to(out, ",\"{}\":{:.1f}", name, *seconds);
        } else {
          fmt::format_to(out, ",\"{}\":null", name);
        }
      }
    }
    b.push_back('}');
    buffer_.maybeFlush();
  }
  void finish() override {
    // With no rows this leaves the two brackets on separate lines, still a valid empty array.
    fmt::format_to(std::back_inserter(buffer_.text()), "\n]\n");
    buffer_.flush();
  }

 private:
  Buffer buffer_;
  TimeText time_;
  bool body_;
  // Cleared by the first row, the one row with no comma before it.
  bool first_ = true;
};

// The name cut or padded to a number of characters (UTF-8 code points).
void appendPadded(fmt::memory_buffer& out, std::string_view text, std::size_t width) {
  // Counts characters, not bytes, so accented names keep the columns in line: "São" is 4 bytes but
  // 3 characters, and at width 24 gets 21 spaces.
  std::size_t shown = 0;
  std::size_t i = 0;
  while (i < text.size() && shown < width) {
    // A character is its first byte and the continuation bytes after it (top bits 10), so a cut
    // does not split one.
    std::size_t length = 1;
    while (i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    out.append(text.substr(i, length));
    i += length;
    ++shown;
  }
  for (; shown < width; ++shown) {
    out.push_back(' ');
  }
}

// Gives rounded values for reading and leaves out the coordinates and the limb heights. With the
// disc's contacts each site takes two lines.
class TableWriter : public SiteWriter {
 public:
  TableWriter(std::ostream& out, TimeText time, std::string_view title, bool body)
      : buffer_(out), time_(std::move(time)), title_(title), body_(body) {}
  void header() override {
    auto out = std::back_inserter(buffer_.text());
    fmt::format_to(out, "{}\n", companion::printableText(title_));
    fmt::format_to(out,
                   "TU {}; AP, AV e Alt em graus; m em raios da sombra; * estrela abaixo da "
                   "altitude mínima{}\n\n",
                   time_.iso() ? "em hh:mm:ss.s" : "em horas desde 0 h do dia de T0",
                   time_.iso() ? "; Limbo D, R: correção de cada contato pelo relevo do limbo, "
                                 "s (? num contato rasante)"
                               : "");
    // The width 24 is shared with the name in row and with the blank start of the disc's line;
    // change them together.
    appendPadded(buffer_.text(), "Local", 24);
    fmt::format_to(out,
                   " {:<19} {:>9}  {:<12} {:>6} {:>5}  {:<12} {:>5}  {:<12} {:>6} {:>5}  {:>8}{}\n",
                   "Resultado", "m", "Imersão", "AP", "Alt", "Máximo", "Alt", "Emersão", "AP",
                   "Alt", "Duração", time_.iso() ? "  Limbo D     R" : "");
    if (body_) {
      // The disc's contacts on a second line of each site.
      fmt::format_to(out,
                     "{:>24} {:<12} {:>6}  {:<12} {:>6}  {:<12} {:>6}  {:<12} {:>6}  {:>7} {:>7}\n",
                     "", "C1", "AP", "C2", "AP", "C3", "AP", "C4", "AP", "C1→C2 s", "C3→C4 s");
    }
  }
  void row(const SiteResult& r, const SiteLimb& limb, const BodyContacts* body) override {
    auto& b = buffer_.text();
    auto out = std::back_inserter(b);
    appendPadded(b, companion::printableText(r.site->name), 24);
    fmt::format_to(out, " {:<19} ", outcomeName(r.outcome));
    if (r.hasMaximum) {
      fmt::format_to(out, "{:>9.4f}", r.local.m);
    } else {
      fmt::format_to(out, "{:>9}", "-");
    }
    for (const Instant& i : instantsOf(r)) {
      // The table has no position angle for the maximum, only its instant and altitude.
      bool angle = i.name != "maximo";
      if (i.at) {
        fmt::format_to(out, "  {:<12}", clock(i.at->ut));
        if (angle) {
          fmt::format_to(out, " {:>6.1f}", i.at->positionAngle);
        }
        fmt::format_to(out, " {:>5.1f}{}", i.at->apparentAlt, i.low ? "*" : "");
        // The asterisk takes the place of this space, so both cases are equally wide.
        if (!i.low) {
          b.push_back(' ');
        }
      } else {
        fmt::format_to(out, "  {:<12}{}  {:>5} ", "-", angle ? "       " : "", "");
      }
    }
    if (r.hasContacts) {
      double s = r.local.durationHours * 3600;
      // Whole minutes, then the remainder padded to two digits before the point: 125.3 s gives
      // 2m05.3s.
      fmt::format_to(out, " {:>4.0f}m{:04.1f}s", std::floor(s / 60), s - 60 * std::floor(s / 60));
      // The real limb's shift of each contact, seconds; "?" after a graze's.
      if (limb.immersion && limb.emersion && time_.iso()) {
        // The plus flag prints a sign on both shifts, and noMinusZero turns one of -0.04 s into
        // +0.0.
        fmt::format_to(
            out, "  {:>+7.1f}{}{:>+5.1f}{}", noMinusZero(limb.immersion->shiftSeconds, 1),
            limb.immersion->illConditioned ? "?" : " ", noMinusZero(limb.emersion->shiftSeconds, 1),
            limb.emersion->illConditioned ? "?" : "");
      }
    } else if (!r.reason.empty()) {
      // The reason takes the place of the duration, which a site without contacts does not have.
      fmt::format_to(out, " {}", r.reason);
    }
    b.push_back('\n');
    if (body_) {
      fmt::format_to(out, "{:>24}", "");
      for (const DiscContact& c : discContactsOf(body)) {
        if (c.at) {
          fmt::format_to(out, " {:<12} {:>6.1f} ", clock(c.at->ut), c.at->positionAngle);
        } else {
          fmt::format_to(out, " {:<12} {:>6} ", "-", "");
        }
      }
      DiscDurations d = discDurationsOf(body);
      if (d.ingress && d.egress) {
        fmt::format_to(out, " {:>7.1f} {:>7.1f}", *d.ingress, *d.egress);
      }
      // Drops the padding left at the end of the line when contacts or durations are missing. Each
      // contact leaves at least a dash or a digit, so the loop stops before it reaches the line
      // above.
      while (b.size() > 0 && b[b.size() - 1] == ' ') {
        b.resize(b.size() - 1);
      }
      b.push_back('\n');
    }
    buffer_.maybeFlush();
  }
  void finish() override { buffer_.flush(); }

 private:
  // The time of day alone. From the ISO text it drops the first 11 characters, the date and the T,
  // and the last one: 22 characters leave the 10 of hh:mm:ss.s. The length test keeps size() - 12
  // from wrapping below zero. Without a date it gives hours with 5 decimals, steps of 0.036 s.
  std::string clock(double ut) const {
    if (!time_.iso()) {
      return fmt::format("{:.5f}", ut);
    }
    std::string iso = time_(ut);
    return iso.size() > 11 ? iso.substr(11, iso.size() - 12) : iso;
  }
  Buffer buffer_;
  TimeText time_;
  // A copy, since the constructor gets only a view whose text need not last as long as the writer.
  std::string title_;
  bool body_;
};

}  // namespace

// The caller owns the writer and must keep `out` alive as long. `title` is used by the table
// alone. Without `bodyColumns` the writers ignore the `body` given to row.
std::unique_ptr<SiteWriter> makeSiteWriter(SiteFormat format, std::ostream& out,
                                           std::optional<companion::CalendarDate> day,
                                           std::string_view title, bool bodyColumns) {
  TimeText time(day);
  switch (format) {
    case SiteFormat::Csv:
      return std::make_unique<CsvWriter>(out, time, bodyColumns);
    case SiteFormat::Json:
      return std::make_unique<JsonWriter>(out, time, bodyColumns);
    case SiteFormat::Table:
      // Leaves the switch for the return below it, so the function returns a writer on every path.
      break;
  }
  return std::make_unique<TableWriter>(out, time, title, bodyColumns);
}

}  // namespace ocultacoes::locais
