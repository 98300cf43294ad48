#include "ephemeris/delta_t.hpp"

#include <swephexp.h>

#include <array>
#include <cstdio>

#include "sky/calendar.hpp"

namespace ocultacoes::ephemeris {
namespace {

struct Observed {
  int year, month, day;  // 0h UTC
  double seconds;        // TT - UT1
};

// TT - UT1 = (TAI - UTC) + 32.184 s - (UT1 - UTC), rounded to 0.01 s, at 0h
// UTC of every 1 January since 1972 and at the last day of the series.
// Provenance: IERS EOP 14 C04 (eopc04_IAU2000.62-now, UT1 - UTC) and IERS
// Bulletin C 64 (Leap_Second.dat, TAI - UTC), both as Debian's
// python3-astropy 5.2.1 ships them; data/delta_t/make_table.py prints these
// rows from those two files.
constexpr std::array kObserved{
    Observed{1972, 1, 1, 42.23},   Observed{1973, 1, 1, 43.37}, Observed{1974, 1, 1, 44.48},
    Observed{1975, 1, 1, 45.48},   Observed{1976, 1, 1, 46.46}, Observed{1977, 1, 1, 47.52},
    Observed{1978, 1, 1, 48.53},   Observed{1979, 1, 1, 49.59}, Observed{1980, 1, 1, 50.54},
    Observed{1981, 1, 1, 51.38},   Observed{1982, 1, 1, 52.17}, Observed{1983, 1, 1, 52.96},
    Observed{1984, 1, 1, 53.79},   Observed{1985, 1, 1, 54.34}, Observed{1986, 1, 1, 54.87},
    Observed{1987, 1, 1, 55.32},   Observed{1988, 1, 1, 55.82}, Observed{1989, 1, 1, 56.30},
    Observed{1990, 1, 1, 56.86},   Observed{1991, 1, 1, 57.57}, Observed{1992, 1, 1, 58.31},
    Observed{1993, 1, 1, 59.12},   Observed{1994, 1, 1, 59.98}, Observed{1995, 1, 1, 60.79},
    Observed{1996, 1, 1, 61.63},   Observed{1997, 1, 1, 62.30}, Observed{1998, 1, 1, 62.97},
    Observed{1999, 1, 1, 63.47},   Observed{2000, 1, 1, 63.83}, Observed{2001, 1, 1, 64.09},
    Observed{2002, 1, 1, 64.30},   Observed{2003, 1, 1, 64.47}, Observed{2004, 1, 1, 64.57},
    Observed{2005, 1, 1, 64.69},   Observed{2006, 1, 1, 64.85}, Observed{2007, 1, 1, 65.15},
    Observed{2008, 1, 1, 65.46},   Observed{2009, 1, 1, 65.78}, Observed{2010, 1, 1, 66.07},
    Observed{2011, 1, 1, 66.32},   Observed{2012, 1, 1, 66.60}, Observed{2013, 1, 1, 66.91},
    Observed{2014, 1, 1, 67.28},   Observed{2015, 1, 1, 67.64}, Observed{2016, 1, 1, 68.10},
    Observed{2017, 1, 1, 68.59},   Observed{2018, 1, 1, 68.97}, Observed{2019, 1, 1, 69.22},
    Observed{2020, 1, 1, 69.36},   Observed{2021, 1, 1, 69.36}, Observed{2022, 1, 1, 69.29},
    Observed{2022, 11, 29, 69.20},
};

double julianDay(const Observed& o) {
  return sky::julianDay({o.year, o.month, o.day});
}

}  // namespace

double defaultDeltaTSeconds(double jdUt) {
  const Observed& first = kObserved.front();
  if (jdUt < julianDay(first)) {
    char error[AS_MAXCH] = "";
    return swe_deltat_ex(jdUt, SEFLG_SWIEPH, error) * 86400;
  }
  for (std::size_t i = 1; i < kObserved.size(); ++i) {
    const Observed& a = kObserved[i - 1];
    const Observed& b = kObserved[i];
    double ja = julianDay(a);
    double jb = julianDay(b);
    if (jdUt < jb) return a.seconds + (b.seconds - a.seconds) * (jdUt - ja) / (jb - ja);
  }
  return kObserved.back().seconds;
}

std::string heldDeltaTText() {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", defaultDeltaTSeconds(kDeltaTLastObservedJdUt));
  return text;
}

}  // namespace ocultacoes::ephemeris
