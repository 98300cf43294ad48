// The ephemeris layer against the library's own star places, the Earth's
// rotation the calculator assumes, and the bundled events.

#include <gtest/gtest.h>
#include <swephexp.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "elements/element_file.hpp"
#include "ephemeris/element_fit.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "support/files.hpp"

namespace ocultacoes::ephemeris {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

const StarCatalogue& catalogue() {
  static const StarCatalogue c = StarCatalogue::readFile(OCULTACOES_EPHE_DIR "/sefstars.txt");
  return c;
}

const StarRecord& star(const char* name) {
  const StarRecord* s = catalogue().find(name);
  if (s == nullptr) throw std::runtime_error(name);
  return *s;
}

double jdOf(int year, int month, int day, double hours) {
  return swe_julday(year, month, day, hours, SE_GREG_CAL);
}

// Sets or clears SE_EPHE_PATH for one scope.
class EnvironmentPath {
 public:
  explicit EnvironmentPath(const char* value) {
    if (const char* old = std::getenv("SE_EPHE_PATH")) saved_ = old;
    if (value) {
      ::setenv("SE_EPHE_PATH", value, 1);
    } else {
      ::unsetenv("SE_EPHE_PATH");
    }
  }
  ~EnvironmentPath() {
    if (saved_) {
      ::setenv("SE_EPHE_PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("SE_EPHE_PATH");
    }
  }

 private:
  std::optional<std::string> saved_;
};

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EphemerisError& e) {
    return e.what();
  }
  return "";
}

TEST(Ephemeris, StarPlacesAgreeWithTheLibrarysOwn) {
  EnvironmentPath clear(nullptr);
  Ephemeris eph;
  for (const char* name :
       {"Regulus", "Antares", "Elnath", "Alcyone", "Spica", "Aldebaran", "Polaris", "Sirius"}) {
    // The last date is the annular eclipse of 2026-02-17: the Sun and the
    // Moon, which give the frame of date otherwise, stand together.
    for (double jd : {jdOf(2026, 1, 2, 2), jdOf(2027, 8, 25, 0), jdOf(1850, 6, 1, 0),
                      jdOf(2350, 3, 1, 12), jdOf(2026, 2, 17, 12.2)}) {
      StarPlace p = eph.starPlace(star(name), jd);
      char search[64];
      std::snprintf(search, sizeof search, "%s", name);
      double x[6];
      char error[AS_MAXCH];
      ASSERT_GE(swe_fixstar2(search, jd, SEFLG_SWIEPH | SEFLG_EQUATORIAL, x, error), 0) << error;
      double separation =
          std::hypot((p.raDeg - x[0]) * std::cos(x[1] * kDegree), p.decDeg - x[1]) * 3600;
      EXPECT_LT(separation, 0.001) << name << " at JD " << jd;
      // Annual aberration: never more than 21 arcseconds.
      double turn = std::acos(std::min(1.0, dot(p.apparent, p.unaberrated))) / kDegree * 3600;
      EXPECT_GT(turn, 0.5);
      EXPECT_LT(turn, 21);
    }
  }
}

TEST(Ephemeris, TurnAsStarTakesTheUnaberratedDirectionIntoTheApparentOne) {
  EnvironmentPath clear(nullptr);
  Ephemeris eph;
  StarPlace p = eph.starPlace(star("Regulus"), jdOf(2026, 4, 26, 1));
  Vec3 turned = turnAsStar(p, 3.5 * p.unaberrated);
  EXPECT_NEAR(norm(turned - 3.5 * p.apparent), 0, 1e-14);
  // A rotation: lengths and the Moon's distance stay.
  Vec3 moon = eph.moonKm(p.jdTt);
  EXPECT_NEAR(norm(turnAsStar(p, moon)), norm(moon), 1e-8);
}

TEST(Ephemeris, HourAngleOfTheElementsIsTheTrueOne) {
  // The calculator takes H = mu - lambda - deltaT/239.345 at t; the true
  // Greenwich hour angle is the sidereal time at UT = TT - deltaT minus the
  // apparent right ascension. 239.345 s is the sidereal second rounded:
  // 2.2e-5 arcseconds per second of deltaT.
  EnvironmentPath clear(nullptr);
  Ephemeris eph;
  for (double deltaT : {68.9, 0.0, 300.0}) {
    ElementFitOptions options;
    options.deltaTSeconds = deltaT;
    ElementFit fit = fitElements(eph, star("Elnath"), jdOf(2026, 1, 2, 2), options);
    const ElementSet& e = fit.elements;
    for (double t = fit.fitStart; t <= fit.fitEnd; t += 0.5) {
      double jdTt = fit.jdDay + (e.T0 + t) / 24;
      StarPlace p = eph.starPlace(star("Elnath"), jdTt);
      double trueHourAngle = eph.siderealTimeDeg(jdTt - deltaT / 86400) - p.raDeg;
      double calculator = quadraticAt(e.mu0, e.mu1, 0, t) - deltaT / 239.345;
      double difference = std::remainder(calculator - trueHourAngle, 360.0) * 3600;
      EXPECT_LT(std::fabs(difference), 0.001 + 2.2e-5 * deltaT)
          << "deltaT " << deltaT << " t " << t;
      EXPECT_NEAR(quadraticAt(e.d0, e.d1, 0, t), p.decDeg, 0.005 / 3600);
    }
  }
}

struct BundledEvent {
  const char* file;
  const char* star;
  int year, month, day;  // of T0
  double T0;             // hours TT
  double deltaT;         // as in the bundled file, seconds
  PathClass path;
};
const BundledEvent kEvents[] = {
    {"ELN26JAN", "Elnath", 2026, 1, 2, 2, 68.899, PathClass::BothLimits},
    {"REG26APR", "Regulus", 2026, 4, 26, 1, 68.863, PathClass::BothLimits},
    {"ANT27FEB", "Antares", 2027, 2, 28, 7, 68.800, PathClass::BothLimits},
    {"ELN26NOV", "Elnath", 2026, 11, 26, 0, 68.807, PathClass::NorthernOnly},
    {"ALC27AUG", "Alcyone", 2027, 8, 25, 0, 68.800, PathClass::SouthernOnly},
};

TEST(ElementFit, FindsTheBundledEventsFromAnyDateNearThem) {
  EnvironmentPath clear(nullptr);
  Ephemeris eph;
  for (const BundledEvent& ev : kEvents) {
    SCOPED_TRACE(ev.file);
    double jdT0 = jdOf(ev.year, ev.month, ev.day, ev.T0);
    for (double offsetDays : {0.0, -0.6, 0.6, -9.0, 9.0, 13.0}) {
      ElementFit fit = fitElements(eph, star(ev.star), jdT0 + offsetDays);
      EXPECT_EQ(fit.elements.T0, ev.T0) << offsetDays;
      EXPECT_EQ(fit.day.year, ev.year);
      EXPECT_EQ(fit.day.month, ev.month);
      EXPECT_EQ(fit.day.day, ev.day) << offsetDays;
      if (offsetDays != 0) continue;
      EXPECT_LT(std::fabs(fit.conjunction.jdTt - jdT0) * 24, 0.5);
      // The bundled files carry the library's extrapolated TT - UT; the
      // default now holds the last observed value.
      EXPECT_NEAR(ev.deltaT, 68.85, 0.06);
      EXPECT_EQ(fit.elements.deltaT, 69.2);
      EXPECT_TRUE(fit.deltaTDefault);
      EXPECT_EQ(fit.path.path, ev.path);
      EXPECT_NEAR(std::fabs(fit.path.D), fit.conjunction.distance, 2e-3);
      EXPECT_EQ(fit.elements.L0, kMoonRadius);
      EXPECT_EQ(fit.elements.cone, 0);
      // The usable part: at least 2 h on either side of the closest approach.
      double tc = (fit.conjunction.jdTt - fit.jdDay) * 24 - fit.elements.T0;
      EXPECT_LE(fit.fitStart, std::max(-3.0, tc - 2));
      EXPECT_GE(fit.fitEnd, std::min(3.0, tc + 2));
      EXPECT_EQ(fit.samples, static_cast<int>(std::lround((fit.fitEnd - fit.fitStart) / 0.05)) + 1);
      EXPECT_LT(fit.residuals.largestArcsec, 0.3);
      // Numbers the file reader takes back as they are.
      std::optional<ElementSet> back = parseElements(formatElementFile(fit.elements));
      ASSERT_TRUE(back.has_value());
      for (auto field : {&ElementSet::T0, &ElementSet::deltaT, &ElementSet::x0, &ElementSet::x1,
                         &ElementSet::x2, &ElementSet::y0, &ElementSet::y1, &ElementSet::y2,
                         &ElementSet::d0, &ElementSet::d1, &ElementSet::mu0, &ElementSet::mu1}) {
        EXPECT_EQ((*back).*field, fit.elements.*field);
      }
      EXPECT_GT(fit.residuals.points, 2 * fit.samples - 5);
    }
    // Half a sidereal month later the next conjunction is the nearer one.
    ElementFit next = fitElements(eph, star(ev.star), jdT0 + 14.5);
    EXPECT_NEAR(next.conjunction.jdTt - jdT0, 27.3, 0.5);
  }
}

TEST(ElementFit, RefusesAStarTheMoonNeverReaches) {
  EnvironmentPath clear(nullptr);
  Ephemeris eph;
  std::string message = errorOf([&] { findConjunction(eph, star("Sirius"), jdOf(2026, 1, 1, 0)); });
  EXPECT_NE(message.find("eclíptica"), std::string::npos) << message;
  // Spica stands 2 degrees from the ecliptic: reached.
  EXPECT_NO_THROW(findConjunction(eph, star("Spica"), jdOf(2026, 1, 1, 0)));
}

TEST(Ephemeris, RefusesTheAnalyticFallbackAndDatesOutsideTheFiles) {
  testing::ScratchFolder nothing("ocultacoes-sem-efemerides");
  std::string empty = nothing.path();
  {
    EnvironmentPath clear(nullptr);
    std::string message = errorOf([&] { Ephemeris eph(empty); });
    EXPECT_NE(message.find("swe-basic-data"), std::string::npos) << message;
    EXPECT_NE(message.find(empty), std::string::npos) << message;
  }
  {
    // The variable alone, pointing at nothing.
    EnvironmentPath env(empty.c_str());
    EXPECT_NE(errorOf([] { Ephemeris eph; }).find("swe-basic-data"), std::string::npos);
    // An explicit directory wins over it, and the variable is put back.
    Ephemeris eph(OCULTACOES_EPHE_DIR);
    EXPECT_EQ(eph.path(), OCULTACOES_EPHE_DIR);
    EXPECT_EQ(std::string(std::getenv("SE_EPHE_PATH")), empty);
    EXPECT_EQ(eph.cataloguePath(), OCULTACOES_EPHE_DIR "/sefstars.txt");
  }
  EnvironmentPath clear(nullptr);
  // Only the package's files for 1800 to 2399 (links to them), so that a
  // date outside them is refused whatever else is installed.
  testing::ScratchFolder basic("ocultacoes-efemerides-1800-2399");
  Ephemeris eph(
      testing::folderWithOnly(basic, OCULTACOES_EPHE_DIR, {"semo_18.se1", "sepl_18.se1"}));
  std::string message = errorOf([&] { eph.moonKm(jdOf(2500, 1, 1, 0)); });
  EXPECT_NE(message.find("fora do intervalo"), std::string::npos) << message;
  EXPECT_NE(errorOf([&] { fitElements(eph, star("Regulus"), jdOf(1700, 1, 1, 0)); }), "");
}

// A folder with every file but the lunar one: the library would quietly
// compute the Moon from its analytic theory; the files are refused instead.
TEST(Ephemeris, RefusesAFolderWithoutTheLunarFile) {
  EnvironmentPath clear(nullptr);
  testing::ScratchFolder scratch("ocultacoes-sem-lua");
  const std::filesystem::path dir = scratch.path();
  for (const auto& entry : std::filesystem::directory_iterator(OCULTACOES_EPHE_DIR)) {
    if (entry.path().filename().string().rfind("semo_", 0) != 0) {
      std::filesystem::create_symlink(entry.path(), dir / entry.path().filename());
    }
  }
  const std::string message = errorOf([&] { Ephemeris eph(dir.string()); });
  EXPECT_NE(message.find("não encontrados"), std::string::npos) << message;
}

// A lunar file that is there but cannot be opened (a link that loops, or no
// permission) is named with the reason, not taken for a missing package.
TEST(Ephemeris, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  EnvironmentPath clear(nullptr);
  testing::ScratchFolder scratch("ocultacoes-lua-ilegivel");
  const std::filesystem::path dir = scratch.path();
  std::filesystem::create_symlink(std::filesystem::path(OCULTACOES_EPHE_DIR) / "sepl_18.se1",
                                  dir / "sepl_18.se1");
  std::filesystem::create_symlink(dir / "semo_18.se1", dir / "semo_18.se1");
  std::string message = errorOf([&] { Ephemeris eph(dir.string()); });
  EXPECT_EQ(message, "não foi possível abrir os arquivos de efemérides em " + dir.string() + " (" +
                         (dir / "semo_18.se1").string() + ": ligações simbólicas demais)");
  if (::geteuid() != 0) {
    std::filesystem::remove(dir / "semo_18.se1");
    std::filesystem::copy_file(std::filesystem::path(OCULTACOES_EPHE_DIR) / "semo_18.se1",
                               dir / "semo_18.se1");
    std::filesystem::permissions(dir / "semo_18.se1", std::filesystem::perms::none);
    message = errorOf([&] { Ephemeris eph(dir.string()); });
    EXPECT_NE(message.find("semo_18.se1: permissão negada"), std::string::npos) << message;
  }
}

TEST(Ephemeris, GivesTheMoonTheSunAndTheEarthsRotation) {
  EnvironmentPath clear(nullptr);
  Ephemeris eph;
  double jd = jdOf(2026, 1, 2, 2);
  double moon = norm(eph.moonKm(jd));
  EXPECT_GT(moon, 356000);
  EXPECT_LT(moon, 407000);
  EXPECT_NEAR(norm(eph.moonEarthRadii(jd)), moon / kEarthRadiusKm, 1e-9);
  EXPECT_NEAR(norm(eph.sunKm(jd)) / kAstronomicalUnitKm, 0.983, 0.001);  // near perihelion
  // Sidereal time at 0 h UT of 2026-01-02: 6 h 46 min 35.5 s.
  EXPECT_NEAR(eph.siderealTimeDeg(jdOf(2026, 1, 2, 0)) / 15, 6 + 46 / 60.0 + 35.5 / 3600, 1e-4);
  EXPECT_EQ(eph.deltaTSeconds(jd), 69.2);
  EXPECT_NEAR(eph.obliquityDeg(jd), 23.44, 0.01);
}

}  // namespace
}  // namespace ocultacoes::ephemeris
