#include "companion/time_zone.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>

#include "companion/cli.hpp"
#include "companion/iso_time.hpp"

namespace ocultacoes::companion {

namespace {

constexpr double kJulianDayOfUnixEpoch = 2440587.5;  // 1970-01-01 0 h UT

/// The zoneinfo zone of that name, or null. A name is looked up in the
/// list the library read from the zoneinfo folder, never opened as a path.
const date::time_zone* zoneNamed(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return nullptr;
  try {
    return date::locate_zone(name);
  } catch (const std::exception&) {
    // Unknown name, or no zoneinfo on the system.
    return nullptr;
  }
}

}  // namespace

std::optional<TimeZone> TimeZone::parse(std::string_view text, std::string* error) {
  TimeZone zone;
  zone.name_ = std::string(text);
  if (const std::optional<int> minutes = parseUtcOffsetMinutes(text)) {
    zone.fixedSeconds_ = *minutes * 60;
    return zone;
  }
  // Offsets start with a sign or a digit; zone names with a letter.
  const bool offsetLike =
      !text.empty() && (text[0] == '+' || text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
  if (!offsetLike) {
    // "utc" as "UTC" (and "Z", "z" are offsets): the one zone name a user
    // types in any case.
    const bool utc = text.size() == 3 && std::tolower(static_cast<unsigned char>(text[0])) == 'u' &&
                     std::tolower(static_cast<unsigned char>(text[1])) == 't' &&
                     std::tolower(static_cast<unsigned char>(text[2])) == 'c';
    if (utc) {
      zone.name_ = "UTC";
      zone.zone_ = zoneNamed("UTC");
      return zone;  // without zoneinfo, the fixed offset 0
    }
    zone.zone_ = zoneNamed(text);
    if (zone.zone_ != nullptr) return zone;
  }
  if (error) {
    *error = "fuso inválido \"" + std::string(text) +
             "\" (use um nome como America/Sao_Paulo ou Europe/Lisbon, ou ±HH:MM)";
  }
  return std::nullopt;
}

int TimeZone::offsetSecondsAt(double julianDayUt) const {
  return offsetAt(julianDayUt, 3);
}

int TimeZone::offsetAt(double julianDayUt, int decimals) const {
  if (zone_ == nullptr) return fixedSeconds_;
  if (!std::isfinite(julianDayUt) || std::fabs(julianDayUt - kJulianDayOfUnixEpoch) > 1e7) {
    return 0;  // far outside any zone history: the formatting refuses it anyway
  }
  // The second of the instant as it is written: a Julian day holds about
  // 40 microseconds, so 01:00:00 UT may come as 00:59:59.99996, which must
  // not take the offset of the second before.
  const double scale = std::pow(10.0, decimals);
  const double seconds =
      std::round((julianDayUt - kJulianDayOfUnixEpoch) * 86400.0 * scale) / scale;
  const date::sys_seconds instant{
      std::chrono::seconds(static_cast<std::int64_t>(std::floor(seconds)))};
  return static_cast<int>(zone_->get_info(instant).offset.count());
}

std::string TimeZone::label() const {
  if (zone_ != nullptr) return name_;
  const std::string iso = formatIsoAtOffset(kJulianDayOfUnixEpoch, fixedSeconds_, 0);
  return "TU" + iso.substr(iso.find('T', 0) + 9);  // the offset after "THH:MM:SS"
}

std::string TimeZone::localTime(double julianDayUt, int decimals) const {
  return formatIsoAtOffset(julianDayUt, offsetAt(julianDayUt, decimals), decimals);
}

std::optional<TimeZone> siteTimeZone(const GeoSite& site, const std::optional<TimeZone>& fallback) {
  if (site.timeZone.empty()) return fallback;
  std::string error;
  std::optional<TimeZone> own = TimeZone::parse(site.timeZone, &error);
  if (!own) {
    throw Failure("local " +
                  (site.name.empty() ? std::string("sem nome") : "\"" + site.name + "\"") + ": " +
                  error);
  }
  return own;
}

SiteZones::SiteZones(const std::vector<GeoSite>& sites, const std::optional<TimeZone>& fallback) {
  zones_.reserve(sites.size());
  for (const GeoSite& site : sites) zones_.push_back(siteTimeZone(site, fallback));
  // Both answers are asked for every contact written: found once here.
  any_ = std::any_of(zones_.begin(), zones_.end(), [](const auto& z) { return z.has_value(); });
  label_ = "o fuso de cada local";
  if (!zones_.empty() && zones_.front()) {
    const std::string first = zones_.front()->label();
    const bool one = std::all_of(zones_.begin(), zones_.end(),
                                 [&](const auto& z) { return z && z->label() == first; });
    if (one) label_ = first;
  }
}

bool SiteZones::any() const {
  return any_;
}

std::string SiteZones::label() const {
  return label_;
}

const std::optional<TimeZone>& SiteZones::zone(int siteIndex) const {
  static const std::optional<TimeZone> none;
  const auto site = static_cast<std::size_t>(siteIndex);
  return siteIndex < 0 || site >= zones_.size() ? none : zones_[site];
}

std::string SiteZones::localTime(int siteIndex, double julianDayUt) const {
  const std::optional<TimeZone>& z = zone(siteIndex);
  return z ? z->localTime(julianDayUt, 1) : std::string();
}

}  // namespace ocultacoes::companion
