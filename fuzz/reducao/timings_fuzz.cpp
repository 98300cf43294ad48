// ocultacoes-reducao's timings reader on an arbitrary table, with a sites
// table of one site: never crash (a header it does not understand stops the
// reading); every row has a timing or a reason, never both; a timing holds
// a site in range, a finite instant, a known phenomenon and either a star
// name or a J2000 place in range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "companion/cli.hpp"
#include "reducao/timings.hpp"

namespace {

void finding(const char* what, const std::string& text) {
  std::fprintf(stderr, "timings: %s: [%s]\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ocultacoes;
  static const reducao::SiteTable sites = {
      {"Manaus", companion::GeoSite{"Manaus", -3.119, -60.0217, 90}}};
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  reducao::TimingsReader reader(in, "(entrada)", &sites);
  try {
    while (auto row = reader.next()) {
      if (row->timing.has_value() == !row->error.empty()) finding("timing and reason", text);
      if (!row->timing) continue;
      const reducao::Timing& t = *row->timing;
      const bool siteOk = std::fabs(t.site.latitude) <= 90 &&
                          std::fabs(t.site.longitudeEast) <= 180 &&
                          std::isfinite(t.site.heightMetres);
      if (!siteOk || !std::isfinite(t.jdUt) || t.line != row->line) finding("timing", text);
      const bool phenomenonOk = (t.code == 'D' || t.code == 'B') ==
                                    (t.phenomenon == reducao::Phenomenon::Disappearance) &&
                                std::string("DRBF").find(t.code) != std::string::npos;
      if (!phenomenonOk) finding("phenomenon", text);
      const bool place =
          t.raDeg && t.decDeg && *t.raDeg >= 0 && *t.raDeg < 360 && std::fabs(*t.decDeg) <= 90;
      if (t.star.empty() != place) finding("star", text);
    }
  } catch (const companion::Failure&) {
    return 0;  // a header the reader does not understand: the command stops there
  }
  return 0;
}
