/*
 * Answers the sky queries through the Swiss Ephemeris C library, converting its units to
 * kilometres, degrees and seconds. The object holds no data: its constructor sets the folder
 * inside the library, so a later object with another folder changes it for earlier ones too.
 * Failed position and star calls surface as exceptions carrying the library's message.
 */
#include "eventos/swiss_sky.hpp"

#include <swephexp.h>

#include <stdexcept>
#include <string>

namespace ocultacoes::eventos {

namespace {

constexpr double kKmPerAu = 149597870.7;

PositionVelocity body(int planet, double jd, int extraFlags) {
  double x[6];
  char error[AS_MAXCH];
  int flags = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_SPEED | extraFlags;
  int r = swe_calc(jd, planet, flags, x, error);
  // Without its data files the library can fall back to a built-in model and still succeed; the
  // returned flags reveal that, and it is treated as an error.
  if (r < 0 || !(r & SEFLG_SWIEPH)) {
    throw std::runtime_error(error);
  }
  return {{x[0] * kKmPerAu, x[1] * kKmPerAu, x[2] * kKmPerAu},
          {x[3] * kKmPerAu, x[4] * kKmPerAu, x[5] * kKmPerAu}};
}

Vector3 starDirection(const CatalogueStar& star, double jd, int extraFlags) {
  double x[6];
  char error[AS_MAXCH];
  std::string name = star.name;
  // The library writes the full star name back into this buffer, so it needs a private, enlarged
  // copy.
  name.resize(SE_MAX_STNAME * 2 + 1);
  int r = swe_fixstar2(name.data(), jd, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | extraFlags, x,
                       error);
  if (r < 0) {
    throw std::runtime_error(error);
  }
  return unit({x[0], x[1], x[2]});
}

}  // namespace

SwissSky::SwissSky(const std::string& folder) {
  swe_set_ephe_path(folder.empty() ? "/usr/share/libswe/ephe" : folder.c_str());
}

std::string SwissSky::coverage() const { return "1800 a 2399"; }

PositionVelocity SwissSky::moon(double julianDayTt) const {
  // Light time stays in, because only aberration and deflection are switched off.
  return body(SE_MOON, julianDayTt, SEFLG_NOABERR | SEFLG_NOGDEFL);
}

PositionVelocity SwissSky::sun(double julianDayTt) const { return body(SE_SUN, julianDayTt, 0); }

StarPlace SwissSky::star(const CatalogueStar& star, double julianDayTt) const {
  return {starDirection(star, julianDayTt, 0),
          starDirection(star, julianDayTt, SEFLG_NOABERR | SEFLG_NOGDEFL)};
}

// The library gives hours: 6 h becomes 90 degrees.
double SwissSky::siderealTime(double julianDayUt) const { return swe_sidtime(julianDayUt) * 15; }

double SwissSky::deltaT(double julianDayUt) const { return swe_deltat(julianDayUt) * 86400; }

double SwissSky::obliquity(double julianDayTt) const {
  double x[6];
  char error[AS_MAXCH];
  swe_calc(julianDayTt, SE_ECL_NUT, 0, x, error);
  return x[0];
}

}  // namespace ocultacoes::eventos
