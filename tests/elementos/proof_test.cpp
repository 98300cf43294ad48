// The whole chain as a user runs it: ocultacoes-elementos makes the elements
// of each bundled event from the ephemeris, and the interactive program, fed
// that file with piped answers, gives the contacts and limit points of the
// independent reference tables (tests/reference/*.ref.tsv) within the
// agreement their headers state.

#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/process.hpp"

namespace ocultacoes::elementos::testing {

using ocultacoes::testing::readText;
using ocultacoes::testing::runCommand;
using ocultacoes::testing::RunResult;
using ocultacoes::testing::ScratchFolder;
namespace {

// Compared with a difference in hours multiplied by 3600, so it is in seconds, while the reference
// and parsed times are in hours.
constexpr double kTimeToleranceSeconds = 0.5;
constexpr double kAngleToleranceDeg = 0.05;
constexpr double kLatitudeToleranceDeg = 0.003;
// Contacts lower than this in the reference row are left out of the time and angle checks. The
// minimum distance and the yes or no of the occultation are still checked for them.
constexpr double kContactMinAltitude = 10;
constexpr double kLimitMinAltitude = 5;
constexpr double kDistanceTolerance = 1e-3;  // m at the maximum, shadow radii

struct Event {
  const char* file;  // the bundled event's name (of its reference table)
  const char* star;
  const char* date;     // as the event's title gives it
  const char* written;  // the name the tool chooses, typed at the program's prompt
};
// The date passed to the tool and the date in the name it writes can differ: ELN26NOV passes
// 2026-11-25 and expects ELNATH-2026-11-26, so one cannot be built from the other.
const Event kEvents[] = {
    {"ELN26JAN", "Elnath", "2026-01-02", "ELNATH-2026-01-02"},
    {"REG26APR", "Regulus", "2026-04-26", "REGULUS-2026-04-26"},
    {"ANT27FEB", "Antares", "2027-02-28", "ANTARES-2027-02-28"},
    {"ELN26NOV", "Elnath", "2026-11-25", "ELNATH-2026-11-26"},
    {"ALC27AUG", "Alcyone", "2027-08-24", "ALCYONE-2027-08-25"},
};
// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages in
// place of a dump of the struct's bytes.
void PrintTo(const Event& event, std::ostream* out) {
  *out << event.file;
}

// One row of a reference table, its columns by the names of the header
// comment that precedes rows of its kind.
struct Row {
  int line;
  std::vector<std::string> fields;
  const std::vector<std::string>* header;
  // Finds the column's position in the header and takes the field at that position. An unknown
  // name throws here and a row too short for the column throws from at(), so a damaged table fails
  // the test instead of giving a wrong value.
  std::string text(const char* column) const {
    auto at = std::find(header->begin(), header->end(), column);
    if (at == header->end()) throw std::runtime_error(std::string("no column ") + column);
    return fields.at(static_cast<std::size_t>(at - header->begin()));
  }
  double number(const char* column) const { return std::stod(text(column)); }
};

struct Reference {
  std::vector<std::string> siteHeader, limitHeader;
  std::vector<Row> sites, limits;
};

// Empty fields between two separators are kept, but an empty one at the end of the line is lost,
// because getline finds nothing more to read: "a", tab, "b", tab gives two fields.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, separator);) fields.push_back(f);
  return fields;
}

Reference readReference(const std::string& path) {
  Reference ref;
  std::ifstream in(path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Dropping the two characters "# " leaves "site" as the first header name, which lines up with
    // the "site" in field 0 of the data rows. Without that the columns would be looked up one
    // place off or not at all.
    if (line.rfind("# site\t", 0) == 0) ref.siteHeader = split(line.substr(2), '\t');
    if (line.rfind("# limit\t", 0) == 0) ref.limitHeader = split(line.substr(2), '\t');
    // Has to come after the header checks, since headers are comment lines too. A line that gets
    // past it has at least one field, so f[0] exists.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = split(line, '\t');
    if (f[0] == "site") ref.sites.push_back({number, f, &ref.siteHeader});
    if (f[0] == "limit") ref.limits.push_back({number, f, &ref.limitHeader});
  }
  return ref;
}

// "-2:46:22.1" as the program prints hours: the whole part is the floor,
// minutes and seconds count up from it.
double sexagesimal(const std::string& whole, const std::string& minutes,
                   const std::string& seconds) {
  // The minutes are added even when the hours are negative: "-2", "46", "22.1" gives -2 + 0.7667 +
  // 0.0061 = -1.2272.
  return std::stod(whole) + std::stod(minutes) / 60 + std::stod(seconds) / 3600;
}

struct ContactLine {
  double ut, pa;
};
// An empty member means that its line was not found in the text of the case, which the test tells
// apart from a value of 0.
struct SiteCase {
  std::optional<double> m;
  std::optional<ContactLine> immersion, emersion;
};
struct LimitCase {
  std::optional<double> latitude, ut;
};

SiteCase parseSiteCase(const std::string& text) {
  static const std::regex distance(
      R"(Distancia angular minima(?: em raios lunares)? *= *(-?[0-9.]+))");
  // The groups are the contact's name, the hours with their sign, minutes, seconds and the
  // position angle. The two numbers after the angle must be present for a line to match, but are
  // not kept.
  static const std::regex contact(
      R"((Imersao|Emersao) +(-?[0-9]+): *([0-9]+): *([0-9.]+) +([0-9.]+) +[0-9.]+ +-?[0-9.]+)");
  SiteCase c;
  std::smatch match;
  if (std::regex_search(text, match, distance)) c.m = std::stod(match[1]);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), contact);
       it != std::sregex_iterator(); ++it) {
    ContactLine line{sexagesimal((*it)[2], (*it)[3], (*it)[4]), std::stod((*it)[5])};
    ((*it)[1] == "Imersao" ? c.immersion : c.emersion) = line;
  }
  return c;
}

LimitCase parseLimitCase(const std::string& text) {
  // The first triple only anchors the row. Groups 2 to 4 are the time, whose sign belongs to the
  // hours, and groups 5 to 8 are the latitude, whose sign is captured apart.
  static const std::regex row(
      R"((-?) *[0-9]+: *[0-9]+: *[0-9]+ +(-?[0-9]+): *([0-9]+): *([0-9]+) +(-?) *([0-9]+): *([0-9]+): *([0-9]+) +[0-9.]+ +[0-9.]+ +-?[0-9.]+)");
  LimitCase c;
  std::smatch m;
  if (std::regex_search(text, m, row)) {
    c.ut = sexagesimal(m[2], m[3], m[4]);
    // Here the sign applies to the whole angle, unlike the hours above: "-", "0", "30", "0" gives
    // -0.5, where reading "-0" as the whole part would give +0.5.
    c.latitude = (m[5] == "-" ? -1 : 1) * sexagesimal(m[6], m[7], m[8]);
  }
  return c;
}

std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

class GeneratedEvent : public ::testing::TestWithParam<Event> {};

TEST_P(GeneratedEvent, GivesTheReferenceCircumstancesInTheInteractiveProgram) {
  const Event& event = GetParam();
  ScratchFolder dir("elementos");
  // The references hold for the bundled file's TT - UT: give the tool that one.
  std::ifstream bundled(ocultacoes::testing::sourceDir() + "/examples/" + event.file + ".DAT");
  std::string line, deltaT;
  for (int i = 0; i < 3 && std::getline(bundled, line); ++i) deltaT = line;
  while (!deltaT.empty() && (deltaT.back() == '\r' || deltaT.back() == ' ')) deltaT.pop_back();
  ASSERT_FALSE(deltaT.empty()) << event.file;
  RunResult tool =
      runCommand({OCULTACOES_ELEMENTOS_BINARY, event.star, event.date, "--delta-t", deltaT}, {},
                 {.directory = dir.path(), .environment = {{"SE_EPHE_PATH", ""}}});
  ASSERT_EQ(tool.status, 0) << tool.err;
  ASSERT_TRUE(std::filesystem::exists(dir.file(std::string(event.written) + ".DAT")))
      << "the tool chose another name:\n"
      << tool.out;
  EXPECT_EQ(tool.err, "");

  Reference ref = readReference(ocultacoes::testing::sourceDir() + "/tests/reference/" +
                                event.file + ".ref.tsv");
  ASSERT_FALSE(ref.sites.empty());
  // One session: every site as a contacts case, every limit row as a table
  // of one point, each case answered S to go on.
  std::string name = event.written;
  std::transform(name.begin(), name.end(), name.begin(), ::tolower);
  std::string answers = name + "\n";
  for (const Row& r : ref.sites) {
    answers += "0\n" + r.text("name") + "\n" + r.text("lat_deg") + "\n" + r.text("lon_west_deg") +
               "\n" + r.text("height_m") + "\nS\n";
  }
  for (const Row& r : ref.limits) {
    answers += std::string(r.text("side") == "north" ? "1" : "-1") + "\n" + r.text("lon_west_deg") +
               "\n1\n0\nS\n";
  }
  answers += "N\n";
  RunResult run =
      runCommand({OCULTACOES_BINARY}, answers, {.directory = dir.path(), .timeoutSeconds = 30});
  ASSERT_EQ(run.status, 0);

  std::vector<std::string> cases;
  const std::string closing = "Outro caso (S ou N)?";
  for (std::size_t from = 0, at; (at = run.out.find(closing, from)) != std::string::npos;
       from = at + closing.size()) {
    cases.push_back(run.out.substr(from, at - from));
  }
  ASSERT_EQ(cases.size(), ref.sites.size() + ref.limits.size());

  double worstSeconds = 0, worstPa = 0, worstLatitude = 0, worstLimitSeconds = 0, worstM = 0;
  int contacts = 0, points = 0;
  for (std::size_t i = 0; i < ref.sites.size(); ++i) {
    const Row& r = ref.sites[i];
    SCOPED_TRACE(std::string(event.file) + ".ref.tsv:" + std::to_string(r.line) + " " +
                 r.text("name"));
    SiteCase got = parseSiteCase(cases[i]);
    ASSERT_TRUE(got.m.has_value()) << cases[i];
    EXPECT_NEAR(*got.m, r.number("m_at_max"), kDistanceTolerance);
    worstM = std::max(worstM, std::fabs(*got.m - r.number("m_at_max")));
    bool occulted = r.text("occulted") == "yes";
    ASSERT_EQ(got.immersion.has_value() && got.emersion.has_value(), occulted) << cases[i];
    if (!occulted) continue;
    struct Expected {
      const char* which;
      const std::optional<ContactLine>& line;
      const char *ut, *pa, *alt;
    };
    for (const Expected& x :
         {Expected{"imersao", got.immersion, "imm_ut_h", "imm_pa_deg", "imm_alt_deg"},
          Expected{"emersao", got.emersion, "em_ut_h", "em_pa_deg", "em_alt_deg"}}) {
      if (r.number(x.alt) < kContactMinAltitude) continue;
      double seconds = std::fabs(x.line->ut - r.number(x.ut)) * 3600;
      double pa = std::fabs(std::remainder(x.line->pa - r.number(x.pa), 360.0));
      EXPECT_LE(seconds, kTimeToleranceSeconds) << x.which;
      EXPECT_LE(pa, kAngleToleranceDeg) << x.which;
      worstSeconds = std::max(worstSeconds, seconds);
      worstPa = std::max(worstPa, pa);
      ++contacts;
    }
  }
  for (std::size_t i = 0; i < ref.limits.size(); ++i) {
    const Row& r = ref.limits[i];
    SCOPED_TRACE(std::string(event.file) + ".ref.tsv:" + std::to_string(r.line));
    const std::string& text = cases[ref.sites.size() + i];
    LimitCase got = parseLimitCase(text);
    if (r.number("alt_deg") < kLimitMinAltitude) continue;
    ASSERT_TRUE(got.latitude.has_value()) << text;
    double latitude = std::fabs(*got.latitude - r.number("lat_deg"));
    EXPECT_LE(latitude, kLatitudeToleranceDeg);
    worstLatitude = std::max(worstLatitude, latitude);
    worstLimitSeconds = std::max(worstLimitSeconds, std::fabs(*got.ut - r.number("ut_h")) * 3600);
    ++points;
  }
  // The figures of the proof, for the record.
  std::printf(
      "%s: %d contacts, worst %s s and %s deg AP; %d limit points, worst %s deg latitude "
      "(UT %s s, printed to the second); worst m %s\n",
      event.file, contacts, fixed(worstSeconds, 2).c_str(), fixed(worstPa, 3).c_str(), points,
      fixed(worstLatitude, 4).c_str(), fixed(worstLimitSeconds, 1).c_str(),
      fixed(worstM, 4).c_str());
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which the bundled names satisfy.
INSTANTIATE_TEST_SUITE_P(BundledEvents, GeneratedEvent, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.file); });

// A planet's elements are those of its centre: the interactive program's
// contacts fall between the library's own outer and inner contacts of the
// disc, at their mean. The library's occultation search takes a Moon
// radius about 0.8 km smaller than L0 (1738.09 km): a centre contact moves
// by that over the Moon's speed along the limb normal, a second or two
// for these sites, where no contact grazes.
struct BodyCase {
  const char* body;  // as typed
  const char* date;
  int number;  // the library's body number
  const char* written;
  const char* site;
  double latitude, longitudeEast, height;  // degrees, metres
};
const BodyCase kBodyCases[] = {
    {"Júpiter", "2027-03-19", SE_JUPITER, "JUPITER-2027-03-19", "Sydney", -33.87, 151.21, 50},
    {"Júpiter", "2027-03-19", SE_JUPITER, "JUPITER-2027-03-19", "Hobart", -42.88, 147.33, 50},
    {"venus", "2027-08-02", SE_VENUS, "VENUS-2027-08-02", "Victoria", -4.62, 55.45, 10},
    {"VÊNUS", "2027-08-02", SE_VENUS, "VENUS-2027-08-02", "Port Louis", -20.16, 57.50, 10},
    {"Mars", "2027-12-29", SE_MARS, "MARTE-2027-12-29", "Abuja", 9.06, 7.49, 480},
};
void PrintTo(const BodyCase& c, std::ostream* out) {
  *out << c.written << " " << c.site;
}

class GeneratedBodyEvent : public ::testing::TestWithParam<BodyCase> {};

TEST_P(GeneratedBodyEvent, GivesTheDiscCentresContactsOfTheLibrarysOwnSearch) {
  const BodyCase& c = GetParam();
  ScratchFolder dir("elementos-corpo");
  RunResult tool = runCommand({OCULTACOES_ELEMENTOS_BINARY, c.body, c.date}, {},
                              {.directory = dir.path(), .environment = {{"SE_EPHE_PATH", ""}}});
  ASSERT_EQ(tool.status, 0) << tool.err;
  ASSERT_TRUE(std::filesystem::exists(dir.file(std::string(c.written) + ".DAT"))) << tool.out;
  std::string answers = std::string(c.written) + "\n0\n" + c.site + "\n" + fixed(c.latitude, 5) +
                        "\n" + fixed(-c.longitudeEast, 5) + "\n" + fixed(c.height, 0) + "\nN\n";
  RunResult run =
      runCommand({OCULTACOES_BINARY}, answers, {.directory = dir.path(), .timeoutSeconds = 30});
  ASSERT_EQ(run.status, 0);
  SiteCase got = parseSiteCase(run.out);
  ASSERT_TRUE(got.immersion && got.emersion) << run.out;

  // The library's contacts of the disc from the same site.
  swe_set_ephe_path(const_cast<char*>(OCULTACOES_EPHE_DIR));
  int year = 0, month = 0, day = 0;
  ASSERT_EQ(std::sscanf(c.date, "%d-%d-%d", &year, &month, &day), 3);
  double geo[3] = {c.longitudeEast, c.latitude, c.height};
  double contacts[10] = {}, attributes[20] = {};
  char error[AS_MAXCH] = "";
  int32 found = swe_lun_occult_when_loc(swe_julday(year, month, day, 0, SE_GREG_CAL) - 1, c.number,
                                        nullptr, SEFLG_SWIEPH, geo, contacts, attributes, 0, error);
  swe_close();
  ASSERT_GT(found, 0) << error;
  // Hours from 0 h UT of the date, as the program prints them.
  double day0 = swe_julday(year, month, day, 0, SE_GREG_CAL);
  auto hours = [&](double jd) { return (jd - day0) * 24; };
  double immersion = (hours(contacts[1]) + hours(contacts[2])) / 2;
  double emersion = (hours(contacts[3]) + hours(contacts[4])) / 2;
  EXPECT_NEAR(got.immersion->ut, immersion, 3.0 / 3600);
  EXPECT_NEAR(got.emersion->ut, emersion, 3.0 / 3600);
  std::printf("%s %s: centre - mean of the library's contacts %+.2f s, %+.2f s\n", c.written,
              c.site, (got.immersion->ut - immersion) * 3600, (got.emersion->ut - emersion) * 3600);
}

INSTANTIATE_TEST_SUITE_P(Bodies, GeneratedBodyEvent, ::testing::ValuesIn(kBodyCases),
                         [](const auto& info) {
                           std::string name =
                               std::string(info.param.written) + "_" + info.param.site;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace ocultacoes::elementos::testing
