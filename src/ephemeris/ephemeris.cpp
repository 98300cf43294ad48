#include "ephemeris/ephemeris.hpp"

#include <fcntl.h>
#include <swephexp.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "ephemeris/delta_t.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "sky/angles.hpp"
#include "sky/calendar.hpp"
#include "sky/system_error.hpp"

namespace ocultacoes::ephemeris {
namespace {

constexpr double kDegree = sky::kDegToRad;
constexpr double kMasToRad = kDegree / 3600000;
// Schwarzschild radius of the Sun, au (2 G M / c^2).
constexpr double kSunSchwarzschildAu = 1.97412574336e-8;
// Light time for one au, seconds; the speed of light in au per day.
constexpr double kLightTimeAuSeconds = 499.004782;
constexpr double kLightAuPerDay = 86400 / kLightTimeAuSeconds;
constexpr double kAuPerYearPerKmS = 86400 * 365.25 / kAstronomicalUnitKm;

// Positions as the geometric part of the problem needs them: no aberration,
// no deflection; the caller adds light time, frame and centre.
constexpr int kGeometric =
    SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOABERR | SEFLG_NOGDEFL;
constexpr int kIcrs = SEFLG_J2000 | SEFLG_ICRS;

const char* const kPackage = "swe-basic-data";

// The explicit directory wins over SE_EPHE_PATH: the variable is hidden from
// the library while the path is handed over, then put back.
void setPath(const std::string& path, bool explicitPath) {
  std::optional<std::string> saved;
  if (const char* env = std::getenv("SE_EPHE_PATH"); explicitPath && env != nullptr) {
    saved = env;
    ::unsetenv("SE_EPHE_PATH");
  }
  swe_set_ephe_path(path.c_str());
  if (saved) ::setenv("SE_EPHE_PATH", saved->c_str(), 1);
}

Vec3 fromArray(const double* x) {
  return {x[0], x[1], x[2]};
}

// The rotation B with B a_i = b_i for two pairs of vectors related by one
// rotation: built from orthonormal triads of both.
Matrix3 rotationBetween(Vec3 a1, Vec3 a2, Vec3 b1, Vec3 b2) {
  Vec3 a[3];
  Vec3 b[3];
  a[0] = unit(a1);
  a[1] = unit(cross(a1, a2));
  a[2] = cross(a[0], a[1]);
  b[0] = unit(b1);
  b[1] = unit(cross(b1, b2));
  b[2] = cross(b[0], b[1]);
  // M = sum_k b_k a_k^T
  Matrix3 m;
  double* rows[3] = {&m.r[0].x, &m.r[1].x, &m.r[2].x};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) {
        const double* bk = &b[k].x;
        const double* ak = &a[k].x;
        s += bk[i] * ak[j];
      }
      rows[i][j] = s;
    }
  }
  return m;
}

// The apparent right ascension (0..360) and declination of a place, degrees.
void setRaDec(StarPlace& place) {
  double alpha = std::atan2(place.apparent.y, place.apparent.x) / kDegree;
  place.raDeg = alpha < 0 ? alpha + 360 : alpha;
  place.decDeg = std::asin(place.apparent.z) / kDegree;
}

}  // namespace

StarPlace placeBetween(const StarPlace& a, const StarPlace& b, double jdTt) {
  double f = (jdTt - a.jdTt) / (b.jdTt - a.jdTt);
  StarPlace place;
  place.jdTt = jdTt;
  place.unaberrated = unit(a.unaberrated + f * (b.unaberrated - a.unaberrated));
  place.apparent = unit(a.apparent + f * (b.apparent - a.apparent));
  setRaDec(place);
  return place;
}

Vec3 turnAsStar(const StarPlace& place, Vec3 v) {
  Vec3 axis = cross(place.unaberrated, place.apparent);
  double s = norm(axis);
  if (s == 0) return v;
  double c = dot(place.unaberrated, place.apparent);
  Vec3 k = (1 / s) * axis;
  return c * v + s * cross(k, v) + ((1 - c) * dot(k, v)) * k;
}

/// Why the files the probe reads (the Moon's and the planets' for 1800 to
/// 2399) could not be used from the folders of `path` (colon-separated):
/// the first that is there but cannot be opened, "FILE: reason"; empty when
/// each is readable in some folder or absent from all. Called while the
/// library still holds its own descriptors, so that "too many open files"
/// shows as it did for the library.
std::string unopenableFile(const std::string& path) {
  for (const char* name : {"semo_18.se1", "sepl_18.se1"}) {
    std::string refused;
    bool readable = false;
    for (std::size_t start = 0; start <= path.size() && !readable;) {
      const std::size_t colon = path.find(':', start);
      const std::string dir =
          path.substr(start, colon == std::string::npos ? colon : colon - start);
      if (!dir.empty()) {
        const std::string candidate = (std::filesystem::path(dir) / name).string();
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
          ::close(fd);
          readable = true;
        } else if (errno != ENOENT && errno != ENOTDIR && refused.empty()) {
          refused = candidate + ": " + sky::systemErrorText(errno);
        }
      }
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    if (!readable && !refused.empty()) return refused;
  }
  return {};
}

/// Whether a computation came from the ephemeris files: the flags say so,
/// and no warning says that one body fell back to the analytic theory.
static bool fromFiles(int32 flags, const char* warning) {
  return flags >= 0 && (flags & SEFLG_SWIEPH) != 0 && std::strstr(warning, "Moshier") == nullptr;
}

Ephemeris::Ephemeris(const std::string& directory) {
  bool explicitPath = !directory.empty();
  if (explicitPath) {
    path_ = directory;
  } else if (const char* env = std::getenv("SE_EPHE_PATH"); env != nullptr && *env != '\0') {
    path_ = env;
  } else {
    path_ = OCULTACOES_EPHE_DIR;
  }
  setPath(path_, explicitPath);
  // A probe inside the range of the package's files: a fallback here means
  // the files are not where they were looked for.
  // Every body asked for later is probed: a missing lunar file alone makes
  // the library fall back to its analytic Moon while still reporting files.
  bool found = true;
  for (int body : {SE_MOON, SE_SUN}) {
    char error[AS_MAXCH] = "";
    double x[6];
    found = found && fromFiles(swe_calc(kJ2000, body, kGeometric, x, error), error);
  }
  if (!found) {
    // A file that is there but cannot be read is not a missing package.
    const std::string unopenable = unopenableFile(path_);
    swe_close();
    if (!unopenable.empty()) {
      throw EphemerisError("não foi possível abrir os arquivos de efemérides em " + path_ + " (" +
                           unopenable + ")");
    }
    throw EphemerisError("arquivos de efemérides não encontrados em " + path_ +
                         " (instale o pacote " + kPackage + ")");
  }
}

Ephemeris::~Ephemeris() {
  swe_close();
}

std::string Ephemeris::cataloguePath() const {
  std::string first;
  for (std::size_t start = 0; start <= path_.size();) {
    std::size_t colon = path_.find(':', start);
    std::string dir = path_.substr(start, colon == std::string::npos ? colon : colon - start);
    if (!dir.empty()) {
      std::string candidate = (std::filesystem::path(dir) / "sefstars.txt").string();
      if (first.empty()) first = candidate;
      if (std::filesystem::exists(candidate)) return candidate;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return first.empty() ? "sefstars.txt" : first;
}

void Ephemeris::compute(double jd, int body, int flags, double out[6]) const {
  char error[AS_MAXCH] = "";
  int32 used = swe_calc(jd, body, flags, out, error);
  if (used < 0) {
    throw EphemerisError(std::string("erro da biblioteca de efemérides: ") + error);
  }
  if (!fromFiles(used, error)) {
    throw EphemerisError("instante fora do intervalo dos arquivos de efemérides em " + path_ +
                         " (" + sky::formatIsoDate(sky::calendarDate(jd)) +
                         "; o intervalo coberto é o dos arquivos instalados)");
  }
}

Vec3 Ephemeris::moonKm(double jdTt) const {
  double x[6];
  compute(jdTt, SE_MOON, kGeometric, x);
  return kAstronomicalUnitKm * fromArray(x);
}

Vec3 Ephemeris::bodyKm(int number, double jdTt, bool aberration) const {
  double x[6];
  compute(jdTt, number,
          SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | (aberration ? 0 : SEFLG_NOABERR), x);
  return kAstronomicalUnitKm * fromArray(x);
}

Vec3 Ephemeris::earthVelocityOverC(double jdTt) const {
  double x[6];
  compute(jdTt, SE_EARTH, kGeometric | SEFLG_TRUEPOS | SEFLG_BARYCTR | SEFLG_SPEED, x);
  return (1 / kLightAuPerDay) * Vec3{x[3], x[4], x[5]};
}

Vec3 Ephemeris::sunKm(double jdTt) const {
  double x[6];
  compute(jdTt, SE_SUN, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ, x);
  return kAstronomicalUnitKm * fromArray(x);
}

double Ephemeris::siderealTimeDeg(double jdUt) const {
  return sky::normalisePositive(swe_sidtime(jdUt) * 15);
}

double Ephemeris::deltaTSeconds(double jdUt) const {
  return fixedDeltaT_ ? *fixedDeltaT_ : defaultDeltaTSeconds(jdUt);
}

namespace {

/// The library's obliquity and nutation: true and mean obliquity, nutation
/// in longitude and in obliquity, degrees.
void eclipticAndNutation(double jdTt, double x[6]) {
  char error[AS_MAXCH] = "";
  if (swe_calc(jdTt, SE_ECL_NUT, 0, x, error) < 0) {
    throw EphemerisError(std::string("erro da biblioteca de efemérides: ") + error);
  }
}

}  // namespace

double Ephemeris::obliquityDeg(double jdTt) const {
  double x[6];
  eclipticAndNutation(jdTt, x);
  return x[0];
}

double Ephemeris::nutationLongitudeDeg(double jdTt) const {
  double x[6];
  eclipticAndNutation(jdTt, x);
  return x[2];
}

Matrix3 Ephemeris::toDate(double jdTt) const {
  // The library turns every geometric position by the same frame bias,
  // precession and nutation; two bodies far enough apart give the matrix.
  double sunIcrs[6], sunDate[6], moonIcrs[6], moonDate[6];
  compute(jdTt, SE_SUN, kGeometric | SEFLG_TRUEPOS | kIcrs, sunIcrs);
  compute(jdTt, SE_SUN, kGeometric | SEFLG_TRUEPOS, sunDate);
  compute(jdTt, SE_MOON, kGeometric | SEFLG_TRUEPOS | kIcrs, moonIcrs);
  compute(jdTt, SE_MOON, kGeometric | SEFLG_TRUEPOS, moonDate);
  Vec3 a1 = fromArray(sunIcrs);
  Vec3 a2 = fromArray(moonIcrs);
  // Near new moon the two lie close together: take the pole of the ICRS
  // turned to date instead (the Moon then only fixes the sense of turning).
  if (norm(cross(unit(a1), unit(a2))) < 0.2) {
    double marsIcrs[6], marsDate[6];
    compute(jdTt, SE_MARS, kGeometric | SEFLG_TRUEPOS | kIcrs, marsIcrs);
    compute(jdTt, SE_MARS, kGeometric | SEFLG_TRUEPOS, marsDate);
    Vec3 m1 = fromArray(marsIcrs);
    if (norm(cross(unit(a1), unit(m1))) > norm(cross(unit(a1), unit(a2)))) {
      return rotationBetween(a1, m1, fromArray(sunDate), fromArray(marsDate));
    }
  }
  return rotationBetween(a1, a2, fromArray(sunDate), fromArray(moonDate));
}

PlaceFrame Ephemeris::placeFrame(double jdTt) const {
  // Barycentric Earth (position au, velocity au/day) and Sun, ICRS.
  constexpr int kBarycentric = kGeometric | SEFLG_TRUEPOS | kIcrs | SEFLG_BARYCTR | SEFLG_SPEED;
  double earth[6], sun[6];
  compute(jdTt, SE_EARTH, kBarycentric, earth);
  compute(jdTt, SE_SUN, kBarycentric, sun);
  PlaceFrame frame;
  frame.jdTt = jdTt;
  frame.earth = fromArray(earth);
  frame.earthVel = {earth[3], earth[4], earth[5]};
  frame.sun = fromArray(sun);
  frame.toDate = toDate(jdTt);
  return frame;
}

StarPlace Ephemeris::starPlace(const StarRecord& star, double jdTt) const {
  return ephemeris::starPlace(star, placeFrame(jdTt));
}

StarPlace starPlace(const StarRecord& star, const PlaceFrame& frame) {
  double jdTt = frame.jdTt;
  Vec3 earthPos = frame.earth;
  Vec3 earthVel = frame.earthVel;

  // Space motion from J2000.0 and parallax: the direction from the Earth.
  double ra = star.raDeg * kDegree;
  double dec = star.decDeg * kDegree;
  Vec3 p{std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
  Vec3 eastward{-std::sin(ra), std::cos(ra), 0};
  Vec3 northward{-std::sin(dec) * std::cos(ra), -std::sin(dec) * std::sin(ra), std::cos(dec)};
  double parallax = star.parallaxMas > 0 ? star.parallaxMas * kMasToRad : 0;
  double years = (jdTt - kJ2000) / 365.25;
  Vec3 motion = (star.pmRaMasPerYear * kMasToRad) * eastward +
                (star.pmDecMasPerYear * kMasToRad) * northward +
                (star.radialVelocityKmS * kAuPerYearPerKmS * parallax) * p;
  Vec3 q = unit(p + years * motion - parallax * earthPos);

  // Light deflection by the Sun.
  Vec3 sunToEarth = earthPos - frame.sun;
  double em = norm(sunToEarth);
  Vec3 e = (1 / em) * sunToEarth;
  double limit = 1e-6 / std::max(em * em, 1.0);
  double w = kSunSchwarzschildAu / em / std::max(dot(q, q + e), limit);
  Vec3 deflected = unit(q + w * cross(q, cross(e, q)));

  // Annual aberration, relativistic, with the Sun's potential.
  Vec3 v = (1 / kLightAuPerDay) * earthVel;
  double bm1 = std::sqrt(1 - dot(v, v));
  double pdv = dot(deflected, v);
  double w1 = 1 + pdv / (1 + bm1);
  double w2 = kSunSchwarzschildAu / em;
  Vec3 aberrated = unit(bm1 * deflected + w1 * v + w2 * (v - pdv * deflected));

  const Matrix3& m = frame.toDate;
  StarPlace place;
  place.jdTt = jdTt;
  place.unaberrated = unit(m * deflected);
  place.apparent = unit(m * aberrated);
  setRaDec(place);
  return place;
}

}  // namespace ocultacoes::ephemeris
