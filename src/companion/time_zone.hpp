#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/coordinates.hpp"

namespace date {
class time_zone;
}

namespace ocultacoes::companion {

/// The zone of a local time: a named zone of the system's zoneinfo
/// ("America/Sao_Paulo", "Europe/Lisbon"), with its summer time and its
/// history, or a fixed offset from UT ("-03:00", "+05:30", "Z").
///
/// Notes:
/// 1. Named zones come from the zoneinfo files of the system
///    (/usr/share/zoneinfo, Debian's tzdata), read once per process by the
///    date library; a zone object is then only looked up, so it may be used
///    from several threads.
/// 2. The offset is the one in force at the instant itself: a contact one
///    second after a change of summer time is shown with the new offset.
class TimeZone {
 public:
  /// Reads a zone as typed in --fuso or in the `fuso` column of a sites
  /// table: a zoneinfo name, else an offset "±HH:MM", "±HHMM", "±HH" or
  /// "Z" (at most 14 hours). No value, and `error` (Portuguese) filled, for
  /// anything else.
  static std::optional<TimeZone> parse(std::string_view text, std::string* error = nullptr);

  /// The zone as given ("Europe/Lisbon", "-03:00").
  const std::string& name() const { return name_; }

  /// The zone for a heading: the zoneinfo name, or "TU-03:00" for a fixed
  /// offset.
  std::string label() const;

  /// Seconds east of UT in force at the Julian day (UT).
  int offsetSecondsAt(double julianDayUt) const;

  /// The local time of the Julian day (UT) in ISO 8601 with its offset,
  /// "2027-03-01T21:14:05.3-03:00", rounded to `decimals` digits of the
  /// second as UT times are.
  std::string localTime(double julianDayUt, int decimals = 1) const;

 private:
  /// The offset at the instant rounded to `decimals` digits of the second.
  int offsetAt(double julianDayUt, int decimals) const;

  std::string name_;
  const date::time_zone* zone_ = nullptr;  // null: a fixed offset
  int fixedSeconds_ = 0;                   // east of UT
};

/// The zone of a site's local times: the site's own (`GeoSite::timeZone`)
/// wins over `fallback` (--fuso); none when neither is given. Throws Failure
/// naming the site when its own zone cannot be read.
std::optional<TimeZone> siteTimeZone(const GeoSite& site, const std::optional<TimeZone>& fallback);

/// The local time zones of a list of sites, by their index: each site's
/// own, else `fallback` (--fuso), else none (UT only).
class SiteZones {
 public:
  SiteZones() = default;
  /// Throws Failure naming a site whose own zone cannot be read.
  SiteZones(const std::vector<GeoSite>& sites, const std::optional<TimeZone>& fallback);

  /// Whether any site has a zone (the writers add a local time column).
  bool any() const;
  /// For a heading: the label of the zone every site has ("Europe/Lisbon",
  /// "TU-03:00"), or "o fuso de cada local" when they differ.
  std::string label() const;
  /// The local time at the site of that index, as TimeZone::localTime
  /// writes it to 0.1 s; empty for a site without a zone.
  std::string localTime(int siteIndex, double julianDayUt) const;
  /// The zone of the site of that index; none for a site without one.
  const std::optional<TimeZone>& zone(int siteIndex) const;

 private:
  std::vector<std::optional<TimeZone>> zones_;
  bool any_ = false;                            // whether any site has a zone
  std::string label_ = "o fuso de cada local";  // see label()
};

}  // namespace ocultacoes::companion
