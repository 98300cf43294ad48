/*
 * Turns a star or a planet or asteroid, with an instant in UT, into a finished event, and renders
 * that event as a text summary, as JSON or as a warning. Both compute functions fit the elements
 * first, then pass the event through writeAndReadBack, and measure the residuals on the numbers
 * read back, so the reported error is that of the file's own text. The Event carries everything
 * between the steps: the summaries compute no astronomy again and depend on the fit and the
 * residuals being in place. A non-null body pointer is what makes them describe a body instead of
 * a star.
 */
#include "elementos/elementos.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "companion/cli.hpp"
#include "companion/event_input.hpp"
#include "companion/iso_time.hpp"
#include "companion/json_number.hpp"
#include "elements/element_file.hpp"
#include "ephemeris/delta_t.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "ephemeris/star_motion.hpp"

namespace ocultacoes::elementos {
namespace {

using ephemeris::StarRecord;

// The precision comes in through the asterisk of the format. snprintf bounds the write, so a
// number needing more than 63 characters is cut short instead of overrunning the buffer.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "10h09m47.27s" and "+11°50'14.3\"" for the apparent place.
std::string hoursText(double degrees) {
  double hours = degrees / 15;
  // Rounding once to whole hundredths, before splitting, keeps the seconds from printing as 60.00:
  // 59.996 s carries into the minutes. For 10h09m47.27s the total is 3658727, which splits into 10
  // (by 360000), 609 % 60 = 9, and 4727 hundredths left over.
  double totalCs = std::round(hours * 3600 * 100);  // hundredths of a second
  // The remainder by one day makes a value that rounds up to 24 h show as 00h. In C++ a remainder
  // keeps the sign of its dividend, so the degrees are expected not to be negative.
  long long cs = static_cast<long long>(totalCs) % (24LL * 3600 * 100);
  char text[64];
  std::snprintf(text, sizeof text, "%02lldh%02lldm%05.2fs", cs / 360000, cs / 6000 % 60,
                static_cast<double>(cs % 6000) / 100);
  return text;
}

std::string degreesText(double degrees) {
  // Works on the magnitude and takes the sign from the original value, because -0.5° has 00 whole
  // degrees and would lose its sign. For 11°50'14.3" the total is 426143 tenths: 11 by 36000, 710
  // % 60 = 50 by 600, and 143 tenths left over.
  long long ds = static_cast<long long>(std::round(std::fabs(degrees) * 36000));  // tenths of "
  char text[64];
  std::snprintf(text, sizeof text, "%c%02lld°%02lld'%04.1f\"", degrees < 0 ? '-' : '+', ds / 36000,
                ds / 600 % 60, static_cast<double>(ds % 600) / 10);
  return text;
}

// The path class as the summary says it, and its JSON key.
struct PathWords {
  const char* text;
  const char* key;
};
// There is no default case, so a compiler can point out a class added later without its words.
// NoOccultation leaves the switch and shares the last return with values outside the enumeration.
PathWords pathWords(PathClass path) {
  switch (path) {
    case PathClass::BothLimits:
      return {"existem ambos os limites da faixa", "ambos_limites"};
    case PathClass::NorthernOnly:
      return {"só existe o limite norte da faixa", "so_limite_norte"};
    case PathClass::SouthernOnly:
      return {"só existe o limite sul da faixa", "so_limite_sul"};
    case PathClass::NoOccultation:
      break;
  }
  return {"a sombra não toca a Terra: não há ocultação", "sem_ocultacao"};
}

// Hours of TT counted from jdDay, the same origin as T0, so that the two can be subtracted. A
// conjunction 0.35 day after jdDay gives 8.4. Nothing here confines the result to 0 to 24.
double conjunctionHoursTt(const Event& e) {
  return (e.fit.conjunction.jdTt - e.fit.jdDay) * 24;
}

std::string ttText(const Event& e) {
  std::string text = companion::formatIsoUt(e.fit.day, conjunctionHoursTt(e), 1);
  // The closing Z marks UT, which would be wrong on a TT time, so it is dropped before the suffix
  // goes on. The test for empty comes first because back() is undefined on an empty string.
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  return text + " TT";
}

std::string utText(const Event& e) {
  // deltaT is TT - UT in seconds, so it is turned into hours and subtracted: 72 s takes off 0.02
  // h.
  return companion::formatIsoUt(e.fit.day, conjunctionHoursTt(e) - e.fit.elements.deltaT / 3600, 1);
}

bool sameBits(double a, double b) {
  // Compares the bytes because == would accept 0.0 for -0.0 and would reject a NaN against itself.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

namespace {

// The file's text of the event's elements, checked to read back with the
// same bits; the elements as read back.
ElementSet writeAndReadBack(Event& event) {
  // The fit must already be in the event. This reference stays valid because only fileText is
  // changed below.
  const ElementSet& e = event.fit.elements;
  event.fileText = formatElementFile(e);
  // What the calculator will read: those numbers, exactly, and checked
  // against the exact axis, not ours.
  std::optional<ElementSet> back = parseElements(event.fileText);
  // When parsing gives nothing, same is false from here on, and the && in the loop then never
  // reaches *back. A numeric field added to ElementSet is checked only if it is also put in the
  // list below.
  bool same = back && back->title == e.title;
  for (auto field :
       {&ElementSet::T0, &ElementSet::deltaT, &ElementSet::L0, &ElementSet::cone, &ElementSet::x0,
        &ElementSet::x1, &ElementSet::x2, &ElementSet::y0, &ElementSet::y1, &ElementSet::y2,
        &ElementSet::d0, &ElementSet::d1, &ElementSet::mu0, &ElementSet::mu1}) {
    same = same && sameBits((*back).*field, e.*field);
  }
  // Throwing here means that the compute functions never return an event whose file text differs
  // from its elements, so no such text reaches the output.
  if (!same) throw companion::Failure("o arquivo de elementos não se lê de volta igual");
  return *back;
}

}  // namespace

// Leaves body null, which marks the event as a star's, and fromCatalogue false: where the star
// came from is known to the caller, who sets it afterwards.
Event computeEvent(const ephemeris::Ephemeris& eph, const StarRecord& star, double jdUt,
                   std::optional<double> deltaTSeconds) {
  Event event;
  event.star = star;
  // This value only moves the starting instant from UT to TT, in days: 72 s adds about 0.00083.
  // The options below get the optional itself, so the fit can still tell a given value from the
  // default and report it in deltaTDefault.
  double deltaT = deltaTSeconds ? *deltaTSeconds : eph.deltaTSeconds(jdUt);
  ephemeris::ElementFitOptions options;
  options.deltaTSeconds = deltaTSeconds;
  event.fit = ephemeris::fitElements(eph, star, jdUt + deltaT / 86400, options);
  // The order matters: the text is made from the fit, and the residuals need both the numbers read
  // back and the fit.
  ElementSet back = writeAndReadBack(event);
  event.written = ephemeris::measureResiduals(eph, star, back, event.fit);
  return event;
}

Event computeBodyEvent(const ephemeris::Ephemeris& eph, const ephemeris::BodyRecord& body,
                       double jdUt, std::optional<double> deltaTSeconds) {
  Event event;
  // Stores the address without owning it, so the record must outlive the event; the summaries read
  // the name and the radius through it.
  event.body = &body;
  event.star.name = body.name;
  double deltaT = deltaTSeconds ? *deltaTSeconds : eph.deltaTSeconds(jdUt);
  ephemeris::ElementFitOptions options;
  options.deltaTSeconds = deltaTSeconds;
  // The result is taken apart into the event: the common fit, which the star's path fills too, and
  // the conjunction and look that exist only for a body.
  ephemeris::BodyElementFit fit = ephemeris::fitBodyElements(
      eph, body, jdUt + deltaT / 86400, ephemeris::ShadowKind::Centre, options);
  event.fit = fit.fit;
  event.bodyConjunction = fit.conjunction;
  event.look = fit.look;
  ElementSet back = writeAndReadBack(event);
  // measureResiduals takes a star, so a body supplies its exact axis as a function of TT instead.
  // The lambda captures by reference and is used within this call.
  event.written = ephemeris::measureResidualsFrom(
      [&](double jdTt) { return ephemeris::bodyAxisAt(eph, body, jdTt).axis; }, back, event.fit);
  return event;
}

std::string defaultFileName(const ephemeris::BodyRecord& body, const companion::CalendarDate& day) {
  return companion::elementsFileName(body.fileName, day);
}

std::string defaultFileName(const StarRecord& star, const companion::CalendarDate& day) {
  return companion::elementsFileName(
      star.name.empty() ? ephemeris::bayerText(star.designation) : star.name, day);
}

// Labels are padded so that the values start in the same column; a new line should keep that
// width, counting characters and not UTF-8 bytes. An empty fileName, used for standard output,
// shows as a dash.
std::string summaryText(const Event& e, const std::string& fileName) {
  const ephemeris::ElementFit& f = e.fit;
  const ElementSet& el = f.elements;
  const ephemeris::StarPlace& place = f.conjunction.place;
  std::ostringstream out;
  if (e.body != nullptr) {
    const ephemeris::BodyLook& look = e.look;
    out << "Corpo:             " << e.body->name << "\n";
    out << "Disco:             " << fixed(look.diameterArcsec, 2) << "″ de diâmetro, magnitude "
        << fixed(look.magnitude, 1) << ", fase " << fixed(look.illuminatedFraction, 3)
        << " (ângulo de fase " << fixed(look.phaseAngleDeg, 1) << "°)\n";
    out << "Distância:         " << fixed(look.distanceAu, 5) << " ua\n";
  } else {
    out << "Estrela:           " << ephemeris::displayName(e.star);
    std::string identifiers = ephemeris::identifiersText(e.star);
    if (!identifiers.empty()) out << "; " << identifiers;
    out << "\n";
  }
  out << "Lugar aparente:    AR " << hoursText(place.raDeg) << "  Dec " << degreesText(place.decDeg)
      << " (equador e equinócio da data)\n";
  if (e.body != nullptr) {
    out << "Sombra:            cone, L0 = " << fixed(el.L0, 7) << " raios terrestres, fator "
        << fixed(el.cone, 3) << " milionésimos (do centro do corpo)\n";
  }
  out << "Conjunção:         " << ttText(e) << " = " << utText(e) << " (TU)\n";
  out << "ΔT:                " << fixed(el.deltaT, 3) << " s ("
      << (f.deltaTDefault ? ephemeris::kDeltaTSource : "dado em --delta-t") << ")\n";
  out << "Distância mínima:  " << fixed(f.path.D, 3)
      << " raios terrestres do eixo da sombra ao centro da Terra\n";
  out << "Faixa:             " << pathWords(f.path.path).text << "\n";
  // The step of 0.05 h is written out here and again in summaryJson, not read from the fit, so a
  // change of the sampling step has to reach both texts.
  out << "Ajuste:            T0 = " << fixed(el.T0, 0) << " h TT de "
      << companion::formatIsoDate(f.day) << "; de " << fixed(f.fitStart, 2) << " h a "
      << fixed(f.fitEnd, 2) << " h, " << f.samples << " pontos a cada 0.05 h\n";
  out << "Maior resíduo:     " << fixed(e.written.largestArcsec, 3) << "″\n";
  out << "Arquivo:           " << (fileName.empty() ? "-" : fileName) << "\n";
  return out.str();
}

// Values that are not known become null, never 0 or an empty string, so a reader can tell absence
// from a measured zero. Most numbers are rounded for display, while T0, L0 and the cone factor go
// out as they are.
nlohmann::json summaryJson(const Event& e, const std::string& fileName) {
  using companion::roundTo;
  const ephemeris::ElementFit& f = e.fit;
  const ElementSet& el = f.elements;
  const ephemeris::StarPlace& place = f.conjunction.place;
  nlohmann::json star{{"nome", e.star.name},
                      {"designacao", e.star.designation},
                      {"titulo", ephemeris::displayName(e.star)},
                      {"ar_aparente_graus", roundTo(place.raDeg, 9)},
                      {"dec_aparente_graus", roundTo(place.decDeg, 9)}};
  // In the record the number 0 stands for no entry in that catalogue.
  auto known = [](int number) { return number != 0 ? nlohmann::json(number) : nlohmann::json(); };
  star["hip"] = known(e.star.hip);
  star["sao"] = known(e.star.sao);
  star["hd"] = known(e.star.hd);
  star["hr"] = known(e.star.hr);
  star["componente"] =
      e.star.component.empty() ? nlohmann::json() : nlohmann::json(e.star.component);
  star["duplo"] = e.star.doubleStar;
  star["variavel"] =
      e.star.variableType.empty() ? nlohmann::json() : nlohmann::json(e.star.variableType);
  star["do_catalogo"] = e.fromCatalogue;
  // The data the elements were computed from, for anyone to check them.
  star["ar_j2000_graus"] = roundTo(e.star.raDeg, 9);
  star["dec_j2000_graus"] = roundTo(e.star.decDeg, 9);
  star["referencial"] = "ICRS";
  star["epoca"] = "J2000.0";
  star["mp_ar_mas_ano"] = roundTo(e.star.pmRaMasPerYear, 3);
  star["mp_dec_mas_ano"] = roundTo(e.star.pmDecMasPerYear, 3);
  star["paralaxe_mas"] = roundTo(e.star.parallaxMas, 3);
  star["velocidade_radial_km_s"] = roundTo(e.star.radialVelocityKmS, 1);
  // A star given by coordinates brings no magnitude, so the record's default is hidden behind null
  // instead of being shown as a measurement.
  star["magnitude"] = e.fromCatalogue ? nlohmann::json(roundTo(e.star.magnitude, 3)) : nullptr;
  auto text = [](const std::string& t) { return t.empty() ? nlohmann::json() : nlohmann::json(t); };
  auto number = [](const std::optional<double>& v, int decimals) {
    return v ? nlohmann::json(roundTo(*v, decimals)) : nlohmann::json();
  };
  star["flamsteed"] = text(e.star.flamsteed);
  star["tipo_espectral"] = text(e.star.spectralType);
  star["b_v"] = number(e.star.bMinusV, 3);
  star["variavel_max"] = number(e.star.variableMaxMag, 2);
  star["variavel_min"] = number(e.star.variableMinMag, 2);
  star["variavel_min_limite"] = e.star.variableMinIsLimit;
  star["wds"] = text(e.star.wds);
  star["wds_descobridor"] = text(e.star.discoverer);
  star["wds_ano"] = e.star.wdsYear != 0 ? nlohmann::json(e.star.wdsYear) : nlohmann::json();
  star["wds_theta_graus"] = number(e.star.wdsThetaDeg, 1);
  star["wds_rho_arcsec"] = number(e.star.wdsRhoArcsec, 1);
  nlohmann::json subject = {{"estrela", star}};
  // For a body the whole star object is replaced, not extended, since its event.star holds nothing
  // but a name.
  if (e.body != nullptr) {
    const ephemeris::BodyLook& look = e.look;
    subject = {{"corpo",
                {{"nome", e.body->name},
                 {"asteroide", e.body->asteroid},
                 {"ar_aparente_graus", roundTo(place.raDeg, 9)},
                 {"dec_aparente_graus", roundTo(place.decDeg, 9)},
                 {"diametro_arcsec", roundTo(look.diameterArcsec, 3)},
                 {"raio_km", e.body->radiusKm},
                 {"magnitude", roundTo(look.magnitude, 2)},
                 {"fase", roundTo(look.illuminatedFraction, 4)},
                 {"angulo_de_fase_graus", roundTo(look.phaseAngleDeg, 2)},
                 {"distancia_ua", roundTo(look.distanceAu, 7)}}},
               {"sombra", {{"L0_raios", el.L0}, {"fator_cone_milionesimos", el.cone}}}};
  }
  // Two minimum distances are given: path.D, which goes with the path class, and
  // conjunction.distance under the name of exact. The aviso flag uses the same strict limit as
  // residualWarning, so the two must change together.
  nlohmann::json summary = {
      {"conjuncao",
       {{"tt", ttText(e)},
        {"tu", utText(e)},
        {"jd_tt", roundTo(f.conjunction.jdTt, 8)},
        {"horas_de_T0", roundTo(conjunctionHoursTt(e) - el.T0, 6)}}},
      {"delta_t_s", roundTo(el.deltaT, 3)},
      {"delta_t_fonte", f.deltaTDefault ? "padrao" : "usuario"},
      {"distancia_minima_raios", roundTo(f.path.D, 6)},
      {"distancia_minima_exata_raios", roundTo(f.conjunction.distance, 6)},
      {"faixa", pathWords(f.path.path).key},
      {"ajuste",
       {{"dia", companion::formatIsoDate(f.day)},
        {"T0_h", el.T0},
        {"inicio_h", roundTo(f.fitStart, 2)},
        {"fim_h", roundTo(f.fitEnd, 2)},
        {"pontos", f.samples},
        {"passo_h", 0.05},
        {"maior_residuo_arcsec", roundTo(e.written.largestArcsec, 4)},
        {"residuo_eixo_arcsec", roundTo(e.written.axisArcsec, 4)},
        {"residuo_direcao_arcsec", roundTo(e.written.orientationArcsec, 4)},
        {"aviso", e.written.largestArcsec > kResidualWarningArcsec}}},
      {"arquivo", fileName.empty() ? nlohmann::json() : nlohmann::json(fileName)},
      {"titulo", el.title},
  };
  // Merges in estrela, or corpo and sombra. These keys do not occur above, so nothing is
  // overwritten, and a JSON object of this library sorts its keys, so adding them last does not
  // affect the output.
  summary.update(subject);
  return summary;
}

std::string residualWarning(const Event& event) {
  // A residual exactly at the limit does not warn; 0.412 does, and is shown as such. The caller
  // takes the empty string to mean that there is nothing to print.
  if (event.written.largestArcsec <= kResidualWarningArcsec) {
    return {};
  }
  return "o maior resíduo do ajuste, " + fixed(event.written.largestArcsec, 3) + "″, passa de " +
         fixed(kResidualWarningArcsec, 1) + "″";
}

}  // namespace ocultacoes::elementos
