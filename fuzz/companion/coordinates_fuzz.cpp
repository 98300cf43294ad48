// parseAngle and parseSiteText on arbitrary text: never crash; a value is
// finite and in range, comes without a reason, and a refusal with one.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "companion/coordinates.hpp"
#include "finding.hpp"

namespace {

using ocultacoes::companion::AngleKind;

void finding(const char* what, std::string_view text) {
  ocultacoes::companion::fuzzing::finding("coordinates", what, text);
}

void checkAngle(std::string_view text, AngleKind kind) {
  const auto parsed = ocultacoes::companion::parseAngle(text, kind);
  const double limit = kind == AngleKind::Latitude ? 90 : 180;
  if (parsed.degrees) {
    if (!std::isfinite(*parsed.degrees)) finding("value not finite", text);
    if (std::fabs(*parsed.degrees) > limit) finding("value out of range", text);
    if (!parsed.error.empty()) finding("value with a reason", text);
  } else if (parsed.error.empty()) {
    finding("refusal without a reason", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkAngle(text, AngleKind::Latitude);
  checkAngle(text, AngleKind::Longitude);
  const auto site = ocultacoes::companion::parseSiteText(text);
  if (site.site) {
    if (!(std::fabs(site.site->latitude) <= 90) || !(std::fabs(site.site->longitudeEast) <= 180) ||
        !std::isfinite(site.site->heightMetres))
      finding("site out of range", text);
    // The core must take every site the parser gives.
    const auto observer = ocultacoes::companion::toObserverSite(*site.site);
    if (!std::isfinite(observer.rhoSinPhi) || !std::isfinite(observer.rhoCosPhi))
      finding("geocentric factors not finite", text);
  } else if (site.error.empty()) {
    finding("site refused without a reason", text);
  }
  return 0;
}
