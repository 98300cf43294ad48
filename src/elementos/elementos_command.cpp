/*
 * Reads the command line, finds what is to be occulted, and writes the elements file followed by a
 * summary. readOptions checks the arguments and returns either complete options or an exit status,
 * so bad usage is refused before run opens the ephemeris. run tries the subject as a planet or
 * asteroid, then as a catalogue star, unless coordinates gave the star, and computes the event.
 * writeEvent then sends the elements and the summary to different streams. The table of summary
 * formats links the two stages: readOptions picks a row and writeEvent calls its writer.
 */
#include "elementos/elementos_command.hpp"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "companion/cli.hpp"
#include "companion/coordinates.hpp"
#include "companion/format_table.hpp"
#include "companion/iso_time.hpp"
#include "elements/element_file.hpp"
#include "elements/text_fields.hpp"
#include "ephemeris/delta_t.hpp"
#include "ephemeris/star_motion.hpp"

namespace ocultacoes::elementos {

namespace {

using companion::usageFailure;
using ephemeris::StarRecord;

const char* const kCommand = "ocultacoes-elementos";

/// The elements file: the interactive program opens NAME.DAT only.
const std::vector<companion::OutputFormat> kElementsFile = {{"elementos", {".DAT"}}};

// This function and jsonSummary share one signature so that the format table can hold either as
// its writer.
std::string textSummary(const Event& event, const std::string& fileName) {
  return summaryText(event, fileName);
}
std::string jsonSummary(const Event& event, const std::string& fileName) {
  // dump(2) indents by two spaces and ends without a newline, so one is added.
  return summaryJson(event, fileName).dump(2) + "\n";
}

/// "0" for a default of 0, as the help shows it.
std::string shown(double value) {
  char text[32];
  // %g drops trailing zeros, so 0.0 reads as 0 in the help, and keeps six significant digits.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

/// A number option that must be finite.
double finiteOption(const std::string& text, const char* option) {
  const std::optional<double> value = parseFiniteNumber(text);
  if (!value) {
    // Names the option in the message, since several options share this check.
    throw usageFailure(std::string("valor inválido para ") + option + ": " + text);
  }
  return *value;
}

/// The texts of the options of a star given by its coordinates.
struct StarTexts {
  // An empty text stands for an option that was not given. Keeping texts instead of numbers lets
  // an explicit 0 differ from an absent value.
  std::string ra, dec, pmRa, pmDec, parallax, radialVelocity, name;
  bool any() const { return !ra.empty() || !dec.empty() || anyBeyondPlace(); }
  // readOptions uses this to refuse a motion or a name typed without --ra and --dec, which would
  // otherwise be ignored silently.
  bool anyBeyondPlace() const {
    return !pmRa.empty() || !pmDec.empty() || !parallax.empty() || !radialVelocity.empty() ||
           !name.empty();
  }
};

/// The star of --ra, --dec and the rest, checked.
StarRecord givenStar(const StarTexts& t) {
  StarRecord star;
  companion::AngleParse r = companion::parseRightAscension(t.ra);
  if (!r.degrees) {
    throw usageFailure("--ra inválida: " + t.ra + " (" + r.error + ")");
  }
  // A declination is read as a latitude because both run from -90 to +90 degrees.
  companion::AngleParse d = companion::parseAngle(t.dec, companion::AngleKind::Latitude);
  if (!d.degrees) {
    throw usageFailure("--dec inválida: " + t.dec + " (" + d.error + ")");
  }
  star.raDeg = *r.degrees;
  star.decDeg = *d.degrees;
  // Each row ties an option's text to the field it fills, by pointer to member, so one loop
  // handles the four. The text is a reference into t and is not copied.
  const struct {
    const std::string& text;
    double StarRecord::*value;
    const char* option;
  } motion[] = {{t.pmRa, &StarRecord::pmRaMasPerYear, "--pm-ra"},
                {t.pmDec, &StarRecord::pmDecMasPerYear, "--pm-dec"},
                {t.parallax, &StarRecord::parallaxMas, "--paralaxe"},
                {t.radialVelocity, &StarRecord::radialVelocityKmS, "--vr"}};
  for (const auto& m : motion) {
    // A missing option leaves the default of StarRecord, the same one that the help prints.
    if (!m.text.empty()) {
      star.*m.value = finiteOption(m.text, m.option);
    }
  }
  // Runs after the loop because it judges the four values together, defaults included. An empty
  // answer means that no objection was found.
  const std::string impossible = ephemeris::impossibleStarMotion(
      star.parallaxMas, star.pmRaMasPerYear, star.pmDecMasPerYear, star.radialVelocityKmS);
  if (!impossible.empty()) {
    throw usageFailure("dados de estrela impossíveis: " + impossible);
  }
  star.name = t.name.empty() ? kDefaultStarName : t.name;
  // The title, "Ocultacao de NAME AAAA-MM-DD", must fit the file's.
  constexpr std::size_t kMaxName =
      kMaxElementTitleBytes - std::char_traits<char>::length("Ocultacao de  AAAA-MM-DD");
  // The limit counts bytes, not letters: an accented letter takes two or more in UTF-8. The fixed
  // part of the title, with a space on both sides of the name, takes 24 bytes of the allowed
  // length.
  if (star.name.size() > kMaxName) {
    throw usageFailure("--estrela longo demais: " + std::to_string(star.name.size()) +
                       " bytes, até " + std::to_string(kMaxName) +
                       " cabem no título do arquivo de elementos");
  }
  // Titles stay on one line and unquoted where they can.
  for (char& c : star.name) {
    // One byte replaces one byte, so the length checked above still holds.
    if (c == '\r' || c == '\n' || c == '"' || c == '\x1a') {
      c = ' ';
    }
  }
  return star;
}

/// INSTANTE as a JD (UT): a date alone stands for its noon.
double instantJdUt(const std::string& instant) {
  std::optional<double> jdUt = companion::parseIsoInstant(instant);
  if (!jdUt) {
    throw companion::Failure("instante inválido: \"" + instant +
                             "\" (use 2026-11-03 ou 2026-11-03T08:40)");
  }
  // Without a T or a space there is no time of day, and the parsed value is 0 h. Julian dates
  // begin at noon, so 2026-11-03 gives 2461347.5, and half a day more makes it 2461348.0.
  if (instant.find('T') == std::string::npos && instant.find(' ') == std::string::npos) {
    *jdUt += 0.5;
  }
  return *jdUt;
}

/// The catalogue's star of `subject`, or a Failure naming the nearest names.
StarRecord catalogueStar(const std::string& subject) {
  const ephemeris::StarCatalogue& catalogue = ephemeris::StarCatalogue::builtIn();
  const StarRecord* found = catalogue.find(subject);
  // An unknown name is an error and not a guess: the nearest names are only listed, joined by
  // commas, for the user to choose from.
  if (found == nullptr) {
    std::string list;
    for (const std::string& n : catalogue.closestNames(subject)) {
      list += (list.empty() ? "" : ", ") + n;
    }
    throw companion::Failure("estrela desconhecida no catálogo: \"" + subject +
                             "\"; nomes mais próximos: " + list);
  }
  // Returned by value, so the caller holds its own copy of the record.
  return *found;
}

/// Writes the elements file and the summary; the exit status.
int writeEvent(const Event& event, const std::string& fileName, const CommandOptions& options) {
  companion::OutputTarget target = companion::OutputTarget::open(fileName, options.overwrite);
  target.stream() << event.fileText;
  // The file is completed before the summary is written, so the summary names a file that is
  // already in place.
  target.commit();
  // Standard output has no file name; the empty string becomes a dash in the text summary and null
  // in the JSON.
  std::string shownName = target.isStandardOutput() ? std::string() : target.path();

  // When the elements take standard output the summary moves to the error stream, so a pipe
  // receives the elements alone.
  std::ostream& summary = target.isStandardOutput() ? std::cerr : std::cout;
  summary << options.format->write(event, shownName);
  // A large residual is reported but does not change the exit status, which stays 0.
  if (std::string warning = residualWarning(event); !warning.empty()) {
    std::cerr << kCommand << ": aviso: " << warning << "\n";
  }
  summary.flush();
  return 0;
}

}  // namespace

// Built once and kept for the whole run, because options.format points into it. The first row is
// the default, and the last value of a row tells whether that summary may be used while the
// elements go to standard output.
const std::vector<SummaryFormat>& summaryFormats() {
  static const std::vector<SummaryFormat> formats = {
      {{"texto", {}}, textSummary, true},
      {{"json", {}}, jsonSummary, false},
  };
  return formats;
}

std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv) {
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
      "ou Flamsteed, com a constelação abreviada ou no genitivo latino, código de\n"
      "descobridor de dupla, número HIP, SAO, HD ou HR ou nome J2000, sem distinção de\n"
      "maiúsculas (\"Regulus\", \"alf Leo\", \"ψ Sgr\", \"psi Sagittarii\", \"42 Sgr\",\n"
      "\"HIP 80763\", \"SAO 184415\", \"J192007.48-242238.8\"); um número\n"
      "que duas componentes partilham é o da componente A (\"HIP 15552 B\" a outra; a\n"
      "letra também depois da designação ou do nome, \"zeta Piscium B\");\n"
      "ou um planeta ou asteroide em português ou inglês, com ou sem acentos (Mercúrio,\n"
      "Vênus, Marte, Júpiter, Saturno, Urano, Netuno, Ceres, Palas, Juno, Vesta; \"Saturn\",\n"
      "\"venus\"): os elementos são os do centro do disco, com a sombra em cone pela\n"
      "distância finita do corpo.\n"
      "INSTANTE: data ou data e hora TU em ISO 8601 (2026-11-03, 2026-11-03T08:40);\n"
      "uma data sem hora vale pelo meio-dia TU desse dia.\n"
      "Ângulos em graus decimais ou g:m:s; longitudes positivas a LESTE nas\n"
      "ferramentas companheiras (o programa interativo pergunta positivas a oeste).");
  CommandOptions options;
  std::vector<std::string> positional;
  // The parser can only require one or two arguments; which count is right depends on --ra and
  // --dec and is checked after parsing.
  app.add_option("argumentos", positional, "ESTRELA e INSTANTE (só INSTANTE com --ra)")
      ->expected(1, 2)
      ->group("Argumentos");
  bool json = false;
  std::string format, deltaT;
  StarTexts star;
  app.add_option("-o,--saida", options.outputPath,
                 "Arquivo de elementos a escrever (padrão: o nome da estrela em maiúsculas e\n"
                 "o dia de T0, como REGULUS-2026-11-03.DAT, na pasta atual; - para a saída padrão)")
      ->option_text(" ARQUIVO");
  app.add_flag("--sobrescrever", options.overwrite, "Substitui um arquivo que já existe");
  companion::addFormatOption(app, format, companion::formatsOf(summaryFormats()),
                             "o resumo, na saída padrão (na de erros com -o -, e então só " +
                                 std::string(summaryFormats().front().name) + ")");
  // The older spelling of --formato json, kept for scripts, out of the help.
  app.add_flag("--json", json, "Resumo em JSON")->group("");
  app.add_option("--delta-t", deltaT,
                 "TT - TU em segundos (padrão: a tabela do IERS, mantida em " +
                     ephemeris::heldDeltaTText() + " s após 2022)")
      ->option_text(" SEGUNDOS");
  app.add_option("--efemerides", options.ephemerisDirectory,
                 "Pasta dos arquivos de efemérides; vale mais que SE_EPHE_PATH\n"
                 "(padrão: SE_EPHE_PATH, senão " OCULTACOES_EPHE_DIR ")")
      ->option_text(" PASTA");
  // A default-built record supplies the defaults that the help quotes, so the help follows a
  // change in StarRecord by itself.
  const StarRecord still;  // the defaults of the star's motion
  // The value pointers lead into star, which the parser fills later, so star has to outlive the
  // parsing. The help is a std::string because some rows are put together at run time.
  const struct {
    const char* flag;
    std::string* value;
    std::string help;
    const char* shown;
  } starOptions[] = {
      {"--ra", &star.ra,
       "Ascensão reta ICRS J2000.0: horas em h:m:s ou com h (10:08:22.311, 10h08m22.3s,\n"
       "10.1395h), ou graus decimais (152.0925)",
       " AR"},
      {"--dec", &star.dec, "Declinação ICRS J2000.0, graus (+11:58:01.95 ou 11.967)", " DEC"},
      {"--pm-ra", &star.pmRa,
       "Movimento próprio em AR vezes cos(Dec), mas/ano (padrão " + shown(still.pmRaMasPerYear) +
           ")",
       " MAS"},
      {"--pm-dec", &star.pmDec,
       "Movimento próprio em Dec, mas/ano (padrão " + shown(still.pmDecMasPerYear) + ")", " MAS"},
      {"--paralaxe", &star.parallax, "Paralaxe, mas (padrão " + shown(still.parallaxMas) + ")",
       " MAS"},
      {"--vr", &star.radialVelocity,
       "Velocidade radial, km/s (padrão " + shown(still.radialVelocityKmS) + ")", " KM/S"},
      {"--estrela", &star.name,
       std::string("Nome da estrela no título e no nome do arquivo (padrão ") + kDefaultStarName +
           ")",
       " NOME"},
  };
  for (const auto& o : starOptions) {
    app.add_option(o.flag, *o.value, o.help)
        ->option_text(o.shown)
        ->group("Estrela dada por coordenadas");
  }
  // The earlier spelling of --estrela, kept for scripts; --nome names a
  // site in ocultacoes-eventos, so the help shows only --estrela.
  std::string earlierName;
  app.add_option("--nome", earlierName)->group("");
  // A value here means that the command is already finished, and it is passed on as the exit
  // status without the checks below.
  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
    return *stop;
  }
  // --estrela wins when both spellings are given. This must come before the check of
  // anyBeyondPlace, so that --nome without coordinates is refused as well.
  if (star.name.empty()) {
    star.name = earlierName;
  }
  // Either option selects this form, so that --ra alone is reported as incomplete instead of being
  // taken for a named star.
  const bool byCoordinates = !star.ra.empty() || !star.dec.empty();
  if (byCoordinates && (star.ra.empty() || star.dec.empty())) {
    throw usageFailure("--ra e --dec vão juntas");
  }
  if (!byCoordinates && star.anyBeyondPlace()) {
    throw usageFailure("--pm-ra, --pm-dec, --paralaxe, --vr e --estrela exigem --ra e --dec");
  }
  if (positional.size() != (byCoordinates ? 1u : 2u)) {
    throw usageFailure(byCoordinates ? "com --ra e --dec, dê só o INSTANTE"
                                     : "dê a ESTRELA e o INSTANTE");
  }
  companion::outputFormat("", options.outputPath, kElementsFile);
  // The summary goes to a stream, never to a file of its own: the first row
  // unless --formato (or --json) names another.
  options.format = &companion::chooseFormat(summaryFormats(), json ? "json" : format, "-");
  // Only a format marked for it may go with -o -; JSON is refused there, while the text summary
  // goes to the error stream.
  if (options.outputPath == "-" && !options.format->besideFileOnStandardOutput) {
    throw usageFailure("--json e -o - escreveriam ambos na saída padrão");
  }
  // The instant is the last argument in both forms, and the count check above ensures that there
  // is one.
  options.jdUt = instantJdUt(positional.back());
  // Without the option the optional stays empty and the default applies, whereas --delta-t 0 is a
  // real value of zero. The limit is one day, and exactly 86400 is still accepted.
  if (!deltaT.empty()) {
    options.deltaTSeconds = finiteOption(deltaT, "--delta-t");
    if (std::fabs(*options.deltaTSeconds) > 86400) {
      throw usageFailure("--delta-t fora de ±86400 s");
    }
  }
  if (byCoordinates) {
    options.givenStar = givenStar(star);
  } else {
    options.subject = positional.front();
  }
  return options;
}

int run(const CommandOptions& options) {
  ephemeris::Ephemeris eph(options.ephemerisDirectory);
  // Bodies are looked up before the catalogue, so a name known to both means the body. A star
  // given by coordinates skips the lookup, whatever its name.
  const ephemeris::BodyRecord* body =
      options.givenStar ? nullptr : ephemeris::findBody(options.subject);
  if (body != nullptr) {
    // The event is computed before the file is named, because the default name needs the day found
    // by the fit, which can differ from the day typed.
    Event event = computeBodyEvent(eph, *body, options.jdUt, options.deltaTSeconds);
    return writeEvent(
        event,
        options.outputPath.empty() ? defaultFileName(*body, event.fit.day) : options.outputPath,
        options);
  }
  const StarRecord star = options.givenStar ? *options.givenStar : catalogueStar(options.subject);
  Event event = computeEvent(eph, star, options.jdUt, options.deltaTSeconds);
  // Has to be set before writeEvent, since the JSON summary uses it to decide whether the
  // magnitude is known.
  event.fromCatalogue = !options.givenStar;
  return writeEvent(
      event, options.outputPath.empty() ? defaultFileName(star, event.fit.day) : options.outputPath,
      options);
}

}  // namespace ocultacoes::elementos
