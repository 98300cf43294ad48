#include "elementos/elementos.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "companion/cli.hpp"
#include "companion/coordinates.hpp"
#include "companion/event_input.hpp"
#include "companion/iso_time.hpp"
#include "companion/json_number.hpp"
#include "companion/output_file.hpp"
#include "elements/element_file.hpp"
#include "elements/text_fields.hpp"
#include "ephemeris/delta_t.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "ephemeris/star_motion.hpp"

namespace ocultacoes::elementos {
namespace {

using ephemeris::StarRecord;

const char* const kCommand = "ocultacoes-elementos";

companion::Failure usageFailure(const std::string& message) {
  return companion::Failure(message + "\nUse --help para mais informações.", companion::kExitUsage);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "10h09m47.27s" and "+11°50'14.3\"" for the apparent place.
std::string hoursText(double degrees) {
  double hours = degrees / 15;
  double totalCs = std::round(hours * 3600 * 100);  // hundredths of a second
  long long cs = static_cast<long long>(totalCs) % (24LL * 3600 * 100);
  char text[64];
  std::snprintf(text, sizeof text, "%02lldh%02lldm%05.2fs", cs / 360000, cs / 6000 % 60,
                static_cast<double>(cs % 6000) / 100);
  return text;
}

std::string degreesText(double degrees) {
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

double conjunctionHoursTt(const Event& e) {
  return (e.fit.conjunction.jdTt - e.fit.jdDay) * 24;
}

std::string ttText(const Event& e) {
  std::string text = companion::formatIsoUt(e.fit.day, conjunctionHoursTt(e), 1);
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  return text + " TT";
}

std::string utText(const Event& e) {
  return companion::formatIsoUt(e.fit.day, conjunctionHoursTt(e) - e.fit.elements.deltaT / 3600, 1);
}

// A number option that must be finite.
double finiteOption(const std::string& text, const char* option) {
  const std::optional<double> value = parseFiniteNumber(text);
  if (!value) throw usageFailure(std::string("valor inválido para ") + option + ": " + text);
  return *value;
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

namespace {

// The file's text of the event's elements, checked to read back with the
// same bits; the elements as read back.
ElementSet writeAndReadBack(Event& event) {
  const ElementSet& e = event.fit.elements;
  event.fileText = formatElementFile(e);
  // What the calculator will read: those numbers, exactly, and checked
  // against the exact axis, not ours.
  std::optional<ElementSet> back = parseElements(event.fileText);
  bool same = back && back->title == e.title;
  for (auto field :
       {&ElementSet::T0, &ElementSet::deltaT, &ElementSet::L0, &ElementSet::cone, &ElementSet::x0,
        &ElementSet::x1, &ElementSet::x2, &ElementSet::y0, &ElementSet::y1, &ElementSet::y2,
        &ElementSet::d0, &ElementSet::d1, &ElementSet::mu0, &ElementSet::mu1}) {
    same = same && sameBits((*back).*field, e.*field);
  }
  if (!same) throw companion::Failure("o arquivo de elementos não se lê de volta igual");
  return *back;
}

}  // namespace

Event computeEvent(const ephemeris::Ephemeris& eph, const StarRecord& star, double jdUt,
                   std::optional<double> deltaTSeconds) {
  Event event;
  event.star = star;
  double deltaT = deltaTSeconds ? *deltaTSeconds : eph.deltaTSeconds(jdUt);
  ephemeris::ElementFitOptions options;
  options.deltaTSeconds = deltaTSeconds;
  event.fit = ephemeris::fitElements(eph, star, jdUt + deltaT / 86400, options);
  ElementSet back = writeAndReadBack(event);
  event.written = ephemeris::measureResiduals(eph, star, back, event.fit);
  return event;
}

Event computeBodyEvent(const ephemeris::Ephemeris& eph, const ephemeris::BodyRecord& body,
                       double jdUt, std::optional<double> deltaTSeconds) {
  Event event;
  event.body = &body;
  event.star.name = body.name;
  double deltaT = deltaTSeconds ? *deltaTSeconds : eph.deltaTSeconds(jdUt);
  ephemeris::ElementFitOptions options;
  options.deltaTSeconds = deltaTSeconds;
  ephemeris::BodyElementFit fit = ephemeris::fitBodyElements(
      eph, body, jdUt + deltaT / 86400, ephemeris::ShadowKind::Centre, options);
  event.fit = fit.fit;
  event.bodyConjunction = fit.conjunction;
  event.look = fit.look;
  ElementSet back = writeAndReadBack(event);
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
  out << "Ajuste:            T0 = " << fixed(el.T0, 0) << " h TT de "
      << companion::formatIsoDate(f.day) << "; de " << fixed(f.fitStart, 2) << " h a "
      << fixed(f.fitEnd, 2) << " h, " << f.samples << " pontos a cada 0.05 h\n";
  out << "Maior resíduo:     " << fixed(e.written.largestArcsec, 3) << "″\n";
  out << "Arquivo:           " << (fileName.empty() ? "-" : fileName) << "\n";
  return out.str();
}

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
  summary.update(subject);
  return summary;
}

namespace {

// Writes the elements file and the summary; the exit status.
int writeEvent(const Event& event, const std::string& fileName, bool overwrite, bool json) {
  companion::OutputTarget target = companion::OutputTarget::open(fileName, overwrite);
  target.stream() << event.fileText;
  target.commit();
  std::string shownName = target.isStandardOutput() ? std::string() : target.path();

  std::ostream& summary = target.isStandardOutput() ? std::cerr : std::cout;
  if (json) {
    summary << summaryJson(event, shownName).dump(2) << "\n";
  } else {
    summary << summaryText(event, shownName);
  }
  if (event.written.largestArcsec > kResidualWarningArcsec) {
    std::cerr << kCommand << ": aviso: o maior resíduo do ajuste, "
              << fixed(event.written.largestArcsec, 3) << "″, passa de "
              << fixed(kResidualWarningArcsec, 1) << "″\n";
  }
  summary.flush();
  return 0;
}

}  // namespace

int run(int argc, const char* const* argv) {
  auto app = companion::makeApp(
      kCommand,
      "Calcula os elementos de uma ocultação de estrela, planeta ou asteroide pela Lua a\n"
      "partir de efemérides precisas e escreve o arquivo de elementos que o ocultacoes abre.\n"
      "O evento é a maior aproximação geocêntrica mais próxima do instante dado\n"
      "(no máximo meio mês sideral antes ou depois).\n\n"
      "Formas: ocultacoes-elementos [opções] ESTRELA INSTANTE\n"
      "        ocultacoes-elementos [opções] --ra AR --dec DEC [--pm-ra ...] INSTANTE\n\n"
      "ESTRELA: uma estrela do catálogo embutido (a até 7 graus da eclíptica, até a\n"
      "magnitude 10.5) por nome, forma de Bayer (letra grega escrita ou por extenso)\n"
      "ou Flamsteed, código de descobridor de dupla, número HIP, SAO, HD ou HR ou nome\n"
      "J2000, sem distinção de maiúsculas (\"Regulus\", \"alf Leo\", \"ψ Sgr\",\n"
      "\"42 Sgr\", \"HIP 80763\", \"SAO 184415\", \"J192007.48-242238.8\"); um número\n"
      "que duas componentes partilham é o da componente A (\"HIP 15552 B\" a outra);\n"
      "ou um planeta ou asteroide em português ou inglês, com ou sem acentos (Mercúrio,\n"
      "Vênus, Marte, Júpiter, Saturno, Urano, Netuno, Ceres, Palas, Juno, Vesta; \"Saturn\",\n"
      "\"venus\"): os elementos são os do centro do disco, com a sombra em cone pela\n"
      "distância finita do corpo.\n"
      "INSTANTE: data ou data e hora TU em ISO 8601 (2026-11-03, 2026-11-03T08:40);\n"
      "uma data sem hora vale pelo meio-dia TU desse dia.\n"
      "Ângulos em graus decimais ou g:m:s; longitudes positivas a LESTE nas\n"
      "ferramentas companheiras (o programa interativo pergunta positivas a oeste).");
  std::vector<std::string> positional;
  app.add_option("argumentos", positional, "ESTRELA e INSTANTE (só INSTANTE com --ra)")
      ->expected(1, 2)
      ->group("Argumentos");
  std::string output;
  bool overwrite = false;
  bool json = false;
  std::string deltaT, directory, ra, dec, pmRa, pmDec, parallax, radialVelocity, name;
  app.add_option("-o,--saida", output,
                 "Arquivo de elementos a escrever (padrão: o nome da estrela em maiúsculas e\n"
                 "o dia de T0, como REGULUS-2026-11-03.DAT, na pasta atual; - para a saída padrão)")
      ->option_text(" ARQUIVO");
  app.add_flag("--sobrescrever", overwrite, "Substitui um arquivo que já existe");
  std::string summaryFormat = "texto";
  app.add_option("--formato", summaryFormat,
                 "O resumo, na saída padrão: texto ou json (padrão: " + summaryFormat + ")")
      ->check(CLI::IsMember({"texto", "json"}));
  // The older spelling of --formato json, kept for scripts, out of the help.
  app.add_flag("--json", json, "Resumo em JSON")->group("");
  app.add_option("--delta-t", deltaT,
                 "TT - TU em segundos (padrão: a tabela do IERS, mantida em 69.20 s após 2022)")
      ->option_text(" SEGUNDOS");
  app.add_option("--efemerides", directory,
                 "Pasta dos arquivos de efemérides; vale mais que SE_EPHE_PATH\n"
                 "(padrão: SE_EPHE_PATH, senão " OCULTACOES_EPHE_DIR ")")
      ->option_text(" PASTA");
  const struct {
    const char* flag;
    std::string* value;
    const char* help;
    const char* shown;
  } kStarOptions[] = {
      {"--ra", &ra,
       "Ascensão reta ICRS J2000.0: horas em h:m:s ou com h (10:08:22.311, 10h08m22.3s,\n"
       "10.1395h), ou graus decimais (152.0925)",
       " AR"},
      {"--dec", &dec, "Declinação ICRS J2000.0, graus (+11:58:01.95 ou 11.967)", " DEC"},
      {"--pm-ra", &pmRa, "Movimento próprio em AR vezes cos(Dec), mas/ano (padrão 0)", " MAS"},
      {"--pm-dec", &pmDec, "Movimento próprio em Dec, mas/ano (padrão 0)", " MAS"},
      {"--paralaxe", &parallax, "Paralaxe, mas (padrão 0)", " MAS"},
      {"--vr", &radialVelocity, "Velocidade radial, km/s (padrão 0)", " KM/S"},
      {"--estrela", &name, "Nome da estrela no título e no nome do arquivo (padrão Estrela)",
       " NOME"},
  };
  for (const auto& o : kStarOptions) {
    app.add_option(o.flag, *o.value, o.help)
        ->option_text(o.shown)
        ->group("Estrela dada por coordenadas");
  }
  // The earlier spelling of --estrela, kept for scripts; --nome names a
  // site in ocultacoes-eventos, so the help shows only --estrela.
  std::string earlierName;
  app.add_option("--nome", earlierName)->group("");
  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) return *stop;
  json = json || summaryFormat == "json";
  if (name.empty()) name = earlierName;

  return companion::runCommand([&]() -> int {
    bool byCoordinates = !ra.empty() || !dec.empty();
    bool motion = !pmRa.empty() || !pmDec.empty() || !parallax.empty() || !radialVelocity.empty() ||
                  !name.empty();
    if (byCoordinates && (ra.empty() || dec.empty())) {
      throw usageFailure("--ra e --dec vão juntas");
    }
    if (!byCoordinates && motion) {
      throw usageFailure("--pm-ra, --pm-dec, --paralaxe, --vr e --estrela exigem --ra e --dec");
    }
    std::size_t wanted = byCoordinates ? 1 : 2;
    if (positional.size() != wanted) {
      throw usageFailure(byCoordinates ? "com --ra e --dec, dê só o INSTANTE"
                                       : "dê a ESTRELA e o INSTANTE");
    }
    // The interactive program opens NAME.DAT only.
    companion::outputFormat("", output, {{"elementos", {".DAT"}}});
    if (json && output == "-") {
      throw usageFailure("--json e -o - escreveriam ambos na saída padrão");
    }
    const std::string& instant = positional.back();
    std::optional<double> jdUt = companion::parseIsoInstant(instant);
    if (!jdUt) {
      throw companion::Failure("instante inválido: \"" + instant +
                               "\" (use 2026-11-03 ou 2026-11-03T08:40)");
    }
    if (instant.find('T') == std::string::npos && instant.find(' ') == std::string::npos) {
      *jdUt += 0.5;  // a date alone: its middle
    }
    std::optional<double> givenDeltaT;
    if (!deltaT.empty()) {
      givenDeltaT = finiteOption(deltaT, "--delta-t");
      if (std::fabs(*givenDeltaT) > 86400) throw usageFailure("--delta-t fora de ±86400 s");
    }

    ephemeris::Ephemeris eph(directory);
    StarRecord star;
    const ephemeris::BodyRecord* body =
        byCoordinates ? nullptr : ephemeris::findBody(positional.front());
    if (body != nullptr) {
      Event event = computeBodyEvent(eph, *body, *jdUt, givenDeltaT);
      std::string fileName = output.empty() ? defaultFileName(*body, event.fit.day) : output;
      return writeEvent(event, fileName, overwrite, json);
    }
    if (byCoordinates) {
      companion::AngleParse r = companion::parseRightAscension(ra);
      if (!r.degrees) throw usageFailure("--ra inválida: " + ra + " (" + r.error + ")");
      companion::AngleParse d = companion::parseAngle(dec, companion::AngleKind::Latitude);
      if (!d.degrees) throw usageFailure("--dec inválida: " + dec + " (" + d.error + ")");
      star.raDeg = *r.degrees;
      star.decDeg = *d.degrees;
      if (!pmRa.empty()) star.pmRaMasPerYear = finiteOption(pmRa, "--pm-ra");
      if (!pmDec.empty()) star.pmDecMasPerYear = finiteOption(pmDec, "--pm-dec");
      if (!parallax.empty()) star.parallaxMas = finiteOption(parallax, "--paralaxe");
      if (!radialVelocity.empty()) star.radialVelocityKmS = finiteOption(radialVelocity, "--vr");
      const std::string impossible = ephemeris::impossibleStarMotion(
          star.parallaxMas, star.pmRaMasPerYear, star.pmDecMasPerYear, star.radialVelocityKmS);
      if (!impossible.empty()) throw usageFailure("dados de estrela impossíveis: " + impossible);
      star.name = name.empty() ? "Estrela" : name;
      // The title, "Ocultacao de NAME AAAA-MM-DD", must fit the file's.
      constexpr std::size_t kMaxName =
          kMaxElementTitleBytes - std::char_traits<char>::length("Ocultacao de  AAAA-MM-DD");
      if (star.name.size() > kMaxName) {
        throw usageFailure("--estrela longo demais: " + std::to_string(star.name.size()) +
                           " bytes, até " + std::to_string(kMaxName) +
                           " cabem no título do arquivo de elementos");
      }
      // Titles stay on one line and unquoted where they can.
      for (char& c : star.name) {
        if (c == '\r' || c == '\n' || c == '"' || c == '\x1a') c = ' ';
      }
    } else {
      const ephemeris::StarCatalogue& catalogue = ephemeris::StarCatalogue::builtIn();
      const StarRecord* found = catalogue.find(positional.front());
      if (found == nullptr) {
        std::string list;
        for (const std::string& n : catalogue.closestNames(positional.front())) {
          list += (list.empty() ? "" : ", ") + n;
        }
        throw companion::Failure("estrela desconhecida no catálogo: \"" + positional.front() +
                                 "\"; nomes mais próximos: " + list);
      }
      star = *found;
    }

    Event event = computeEvent(eph, star, *jdUt, givenDeltaT);
    event.fromCatalogue = !byCoordinates;
    std::string fileName = output.empty() ? defaultFileName(star, event.fit.day) : output;
    return writeEvent(event, fileName, overwrite, json);
  });
}

}  // namespace ocultacoes::elementos
