/*
 * Turns a table of observed timings into O - C results, writing the output row by row while it
 * reads. readOptions yields either an exit code or a CommandOptions, whose format points at an
 * entry of reductionFormats; run calls that entry's make to get its Writer. For each input row,
 * run fills a ReducedRow, counts it in Summary and hands it to the writer, then calls finish and
 * commits the output. A star or reduction error turns into a refused row, so the loop goes on.
 * JSON and CSV share rowJson, the table lays out its own lines, and notes serves all three.
 */
#include "reducao/reducao.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "companion/cli.hpp"
#include "companion/csv_reader.hpp"
#include "companion/format_table.hpp"
#include "companion/iso_time.hpp"
#include "companion/json_number.hpp"
#include "companion/markup.hpp"
#include "companion/output_file.hpp"
#include "elements/text_fields.hpp"
#include "ephemeris/delta_t.hpp"
#include "ephemeris/ephemeris_error.hpp"

namespace ocultacoes::reducao {

namespace {

using json = nlohmann::ordered_json;
using companion::roundTo;

const char* const kCommand = "ocultacoes-reducao";

}  // namespace

// The choices the writers report, not apply: the arithmetic itself is done by the Reducer, which
// run gives the same two values.
struct WriterContext {
  std::optional<double> deltaTSeconds;  // --delta-t, seconds; none for the default
  bool subtractPersonalEquation;        //
};

/// The summary's groups.
struct Summary {
  // Keys come from observerName, so timings without an observer share one group. The map's
  // ordering also fixes the order of the groups in the output.
  std::map<std::string, Statistics> byObserver;
  std::map<std::string, Statistics> byLimb;
  Statistics all;
  // Rows counted here or in refused stay out of the three Statistics, so all.count + notOcculted +
  // refused is the number of rows read.
  std::size_t notOcculted = 0;
  // Any value above zero makes run return 1.
  std::size_t refused = 0;
};

namespace {

// These words are both the limbo value of a row and the keys of byLimb, so a change shows in the
// rows and in the summary.
const char* limbName(sky::Limb limb) {
  return limb == sky::Limb::Dark ? "escuro" : "brilhante";
}

// The placeholder serves the summary's grouping; rowJson gives null for the same empty observer.
std::string observerName(const Timing& t) {
  return t.observer.empty() ? "(sem observador)" : t.observer;
}

// The hours are the distance from the start of the calendar day: with a day starting at a Julian
// day ending in .5, a time ending in .75 gives 0.25 * 24 = 6 hours.
std::string isoUt(double jdUt, int decimals) {
  const companion::CalendarDate day = companion::calendarDate(jdUt);
  return companion::formatIsoUt(day, (jdUt - companion::julianDay(day)) * 24, decimals);
}

// NaN and infinity become a real null here. Left as a double, such a value would still be dumped
// as the word null, and the CSV, which tests is_null, would print that word instead of an empty
// field.
json number(double value, int decimals) {
  return std::isfinite(value) ? json(roundTo(value, decimals)) : json(nullptr);
}
json number(const std::optional<double>& value, int decimals) {
  return value ? number(*value, decimals) : json(nullptr);
}
// An empty text and a missing one both come out as null, so readers of the output have one case to
// test.
json text(const std::string& value) {
  return value.empty() ? json(nullptr) : json(value);
}

/// The notes of a row in words.
std::string notes(const ReducedRow& row, const WriterContext& context) {
  std::string out;
  // The separator goes before a note when one is already there, so two notes read "a; b" and a
  // single one has no stray mark.
  const auto add = [&](const std::string& note) { out += (out.empty() ? "" : "; ") + note; };
  // A row that could not be read has no timing to describe; its reason travels in refusal instead.
  if (!row.timing) return out;
  const Timing& t = *row.timing;
  if (t.code == 'B') add("piscada reduzida como D");
  if (t.code == 'F') add("lampejo reduzido como R");
  // Both conditions matter: with the option on, a timing that gives no equation had nothing
  // subtracted and gets no note.
  if (context.subtractPersonalEquation && t.personalEquationS) {
    add(fmt::format("equação pessoal de {:.2f} s subtraída", *t.personalEquationS));
  }
  if (row.reduction && row.reduction->outcome == Outcome::NotOcculted) {
    add(std::string("não ocultada no local: a estrela passou ao ") +
        (row.reduction->passedNorth ? "norte" : "sul") + " da Lua");
  }
  // The reduction can succeed without an implied ΔT; this note explains the null in the JSON and
  // the "-" in the table.
  if (row.reduction && row.reduction->outcome == Outcome::Reduced &&
      !row.reduction->impliedDeltaT) {
    add("ΔT implícito mal condicionado");
  }
  return out;
}

/// One row as the machine formats have it: the JSON object, which the CSV
/// flattens in the same order.
json rowJson(const ReducedRow& row, const WriterContext& context) {
  // Insertion order is kept by ordered_json, and the CSV takes its header from the first row
  // alone. Every key must therefore be set on every row, in the same order, with null where it
  // does not apply; leaving one out would shift the later CSV fields under the wrong headings.
  json j;
  j["linha"] = row.line;
  const Timing* t = row.timing ? &*row.timing : nullptr;
  const Reduction* r = row.reduction ? &*row.reduction : nullptr;
  // Separates the fields that need an actual contact (residuals, angles, librations, limb) from
  // those that any reduction has, such as the altitudes and the predicted time, which test r
  // alone.
  const bool reduced = r != nullptr && r->outcome == Outcome::Reduced;
  // A time that was understood is rewritten in one form with two decimals; otherwise the input's
  // own text is kept, so a refused row can still be recognised.
  j["ut"] = t ? json(isoUt(t->jdUt, 2)) : text(row.ut);
  j["observador"] = t ? text(t->observer) : json(nullptr);
  j["local"] = t ? text(t->site.name) : json(nullptr);
  j["latitude"] = t ? number(t->site.latitude, 6) : json(nullptr);
  j["longitude"] = t ? number(t->site.longitudeEast, 6) : json(nullptr);
  j["altitude_m"] = t ? number(t->site.heightMetres, 1) : json(nullptr);
  j["estrela"] = text(row.star);
  j["fenomeno"] = t ? json(std::string(1, t->code)) : json(nullptr);
  // For codes B and F this differs from fenomeno: a blink has fenomeno "B" and reduzido_como "D".
  j["reduzido_como"] =
      t ? json(t->phenomenon == Phenomenon::Disappearance ? "D" : "R") : json(nullptr);
  j["metodo"] = t ? text(t->method) : json(nullptr);
  j["equacao_pessoal_s"] = t ? number(t->personalEquationS, 3) : json(nullptr);
  j["exatidao_s"] = t ? number(t->accuracyS, 3) : json(nullptr);
  j["resultado"] = !r ? "recusada" : reduced ? "reduzida" : "nao_ocultada";
  j["motivo"] = text(row.refusal);
  j["ut_previsto"] = r ? json(isoUt(r->predictedJdUt, 3)) : json(nullptr);
  j["o_c"] = reduced ? number(r->residualArcsec, 3) : json(nullptr);
  j["d_oc"] = reduced ? number(r->rateArcsecPerSecond, 4) : json(nullptr);
  j["o_c_s"] = reduced ? number(r->residualSeconds, 3) : json(nullptr);
  j["delta_t_implicito"] = reduced ? number(r->impliedDeltaT, 3) : json(nullptr);
  // Filled in the opposite case to o_c: a star that missed the disc has a least distance and no
  // residual.
  j["distancia_minima"] = r && !reduced ? number(r->minimumDistanceArcsec, 2) : json(nullptr);
  j["ap"] = reduced ? number(r->positionAngle, 2) : json(nullptr);
  j["aa"] = reduced ? number(r->axisAngle, 2) : json(nullptr);
  j["ac"] = reduced ? number(r->cuspAngle, 2) : json(nullptr);
  j["ac_corno"] = reduced ? json(std::string(1, r->cusp)) : json(nullptr);
  j["libracao_l"] = reduced ? number(r->librationLongitude, 3) : json(nullptr);
  j["libracao_b"] = reduced ? number(r->librationLatitude, 3) : json(nullptr);
  j["limbo"] = reduced ? json(limbName(r->limb)) : json(nullptr);
  j["fracao_iluminada"] = r ? number(r->illuminatedFraction, 3) : json(nullptr);
  j["alt_estrela"] = r ? number(r->starAltitude, 2) : json(nullptr);
  j["alt_sol"] = r ? number(r->sunAltitude, 2) : json(nullptr);
  j["delta_t_s"] = r ? number(r->deltaTSeconds, 3) : json(nullptr);
  j["nota"] = text(notes(row, context));
  return j;
}

// The mean and RMS are asked for just when there is something to average. With no reduced timing
// the overall entry is n = 0 with two nulls.
json statisticsJson(const Statistics& s) {
  return json{{"n", s.count},
              {"media_o_c", s.count ? number(s.mean(), 3) : json(nullptr)},
              {"rms_o_c", s.count ? number(s.rms(), 3) : json(nullptr)}};
}

json summaryJson(const Summary& s) {
  // Starting from an explicit object makes a summary without groups print {}; a default json would
  // print null.
  json byObserver = json::object();
  for (const auto& [name, stats] : s.byObserver) byObserver[name] = statisticsJson(stats);
  json byLimb = json::object();
  for (const auto& [name, stats] : s.byLimb) byLimb[name] = statisticsJson(stats);
  return json{{"reduzidas", statisticsJson(s.all)},
              {"nao_ocultadas", s.notOcculted},
              {"recusadas", s.refused},
              {"por_observador", byObserver},
              {"por_limbo", byLimb}};
}

std::string deltaTText(const WriterContext& c) {
  return c.deltaTSeconds ? fmt::format("ΔT = {:.3f} s (dado em --delta-t)", *c.deltaTSeconds)
                         : std::string("ΔT do evento, ") + ephemeris::kDeltaTSource;
}

}  // namespace

/// Writes the rows as they are reduced.
class Writer {
 public:
  // Output starts in the constructors of the JSON and table writers, so a writer is made once the
  // stream is ready, then gets its rows, then one finish. The destructor is virtual because run
  // owns the writer through a pointer to this base.
  virtual ~Writer() = default;
  virtual void row(const ReducedRow& row) = 0;
  virtual void finish(const Summary& summary) = 0;
};

namespace {

class JsonWriter final : public Writer {
 public:
  JsonWriter(std::ostream& out, const WriterContext& c) : out_(out), context_(c) {
    json deltaT{{"fonte", c.deltaTSeconds ? "usuario" : "padrao"},
                {"valor_s", number(c.deltaTSeconds, 3)},
                {"descricao", deltaTText(c)}};
    // The object and its array are left open here and closed by finish; without that call the text
    // is not valid JSON.
    out_ << "{\n  \"delta_t\": " << deltaT.dump() << ",\n  \"reducoes\": [";
  }
  void row(const ReducedRow& row) override {
    // The comma goes before a row rather than after it, since a streaming writer cannot tell which
    // row is the last. The first row gets just the line break.
    out_ << (first_ ? "\n    " : ",\n    ") << rowJson(row, context_).dump();
    first_ = false;
  }
  void finish(const Summary& summary) override {
    // With no rows the bracket closes at once, giving "reducoes": [] on one line.
    out_ << (first_ ? "],\n" : "\n  ],\n") << "  \"resumo\": " << summaryJson(summary).dump()
         << "\n}\n";
  }

 private:
  std::ostream& out_;
  WriterContext context_;
  bool first_ = true;
};

class CsvWriter final : public Writer {
 public:
  CsvWriter(std::ostream& out, const WriterContext& c) : out_(out), context_(c) {}
  void row(const ReducedRow& row) override {
    const json j = rowJson(row, context_);
    // The header waits for the first row because the column names exist just as the keys of its
    // JSON object.
    if (first_) {
      std::string header;
      for (const auto& [key, value] : j.items()) header += (header.empty() ? "" : ",") + key;
      out_ << header << "\n";
      first_ = false;
    }
    std::string line;
    bool firstField = true;
    for (const auto& [key, value] : j.items()) {
      if (!firstField) line += ",";
      firstField = false;
      // Text passes through csvField, as it may hold commas or quotes; numbers are dumped as they
      // are, and null leaves the field empty while its comma keeps the columns aligned.
      if (value.is_string()) {
        line += companion::csvField(value.get<std::string>());
      } else if (!value.is_null()) {
        line += value.dump();
      }
    }
    out_ << line << "\n";
  }
  // The summary has no place among the columns and is dropped. An input without rows still gets a
  // one-column header, so the output is not empty.
  void finish(const Summary&) override {
    if (first_) out_ << "linha\n";
  }

 private:
  std::ostream& out_;
  WriterContext context_;
  bool first_ = true;
};

constexpr std::size_t kTableColumns = 100;

/// The text cut to `columns` characters, never inside a UTF-8 sequence.
std::string cut(std::string text, std::size_t columns) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. Cutting "não" to 2
    // counts n and ã, then stops at o, leaving "nã", which is 3 bytes.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == columns) {
      text.resize(i);
      break;
    }
  }
  return text;
}

/// A text in lines of at most kTableColumns, each after `indent` blanks,
/// broken at blanks (a word longer than a line is cut).
std::string wrapped(const std::string& text, std::size_t indent) {
  // The indent must stay below kTableColumns, as the subtraction is unsigned. The table passes 6,
  // which leaves 94 columns.
  const std::size_t width = kTableColumns - indent;
  std::string out, line;
  const auto flush = [&] {
    if (!line.empty()) out += std::string(indent, ' ') + cut(line, width) + "\n";
    line.clear();
  };
  std::size_t from = 0;
  // The last word ends at text.size(), so from becomes size + 1 and the loop stops. An empty text
  // makes one pass with an empty word and yields no line at all.
  while (from <= text.size()) {
    std::size_t blank = text.find(' ', from);
    if (blank == std::string::npos) blank = text.size();
    const std::string word = text.substr(from, blank - from);
    // The 1 is the blank that would join them: at width 94, a line of 90 and a word of 4 make 95
    // and break. A word too long for any line starts its own and is cut by flush.
    if (!line.empty() && companion::utf8Width(line) + 1 + companion::utf8Width(word) > width) {
      flush();
    }
    line += (line.empty() ? "" : " ") + word;
    from = blank + 1;
  }
  flush();
  return out;
}

/// The table for the eye, at most 100 columns: two lines per timing.
class TableWriter final : public Writer {
 public:
  TableWriter(std::ostream& out, const WriterContext& c) : out_(out), context_(c) {
    out_ << "Redução de cronometragens de ocultações: O - C em relação ao limbo médio da Lua\n"
         << deltaTText(c) << "\n\n"
         << "Linha UT observado             F Estrela              O-C \"  d/dt \"/s   O-C s  "
            "ΔT impl. s\n"
         << "      UT previsto             AP     AA   AC    limbo   Lua alt* alt sol observador\n";
  }
  void row(const ReducedRow& row) override {
    const Timing* t = row.timing ? &*row.timing : nullptr;
    const Reduction* r = row.reduction ? &*row.reduction : nullptr;
    std::string given = row.ut.empty() ? "-" : row.ut.substr(0, 24);
    std::string head = fmt::format("{:5} {:24}", row.line, t ? isoUt(t->jdUt, 2) : given);
    std::string star = companion::printableText(row.star);
    if (star.size() > 20) star = star.substr(0, 20);
    // A refused row ends here, with its reason wrapped under it. Below this point t may be
    // dereferenced, because run sets a reduction just for rows that have a timing.
    if (!r) {
      out_ << head << " recusada:\n" << wrapped(row.refusal, 6);
      return;
    }
    head += fmt::format(" {} {:20}", t->code, star);
    if (r->outcome == Outcome::NotOcculted) {
      out_ << head << fmt::format(" não ocultada: a {:.1f}\" do limbo", r->minimumDistanceArcsec)
           << "\n";
    } else {
      out_ << head
           << fmt::format(" {:7.2f} {:9.3f} {:7.2f} {:>10}", r->residualArcsec,
                          r->rateArcsecPerSecond, r->residualSeconds,
                          r->impliedDeltaT ? fmt::format("{:.2f}", *r->impliedDeltaT) : "-")
           << "\n";
    }
    std::string second = fmt::format("      {:24}", isoUt(r->predictedJdUt, 2));
    if (r->outcome == Outcome::Reduced) {
      second += fmt::format("{:5.1f} {:6.1f} {:3.0f}{} {:>8}", r->positionAngle, r->axisAngle,
                            r->cuspAngle, r->cusp, limbName(r->limb));
    } else {
      second += fmt::format("{:28}", "");
    }
    second += fmt::format(" {:4.0f}% {:4.0f} {:7.0f} {}", 100 * r->illuminatedFraction,
                          r->starAltitude, r->sunAltitude, companion::printableText(t->observer));
    out_ << second << "\n";
    const std::string note = notes(row, context_);
    if (!note.empty()) out_ << "      " << note << "\n";
  }
  void finish(const Summary& s) override {
    out_ << "\nResumo: " << s.all.count << " reduzidas, " << s.notOcculted << " não ocultadas, "
         << s.refused << " recusadas\n";
    // Groups come into being when a residual is added to them, so a listed group has a count of at
    // least one and its mean and RMS exist.
    const auto group = [&](const char* title, const std::map<std::string, Statistics>& groups) {
      if (groups.empty()) return;
      out_ << title << "\n";
      for (const auto& [name, stats] : groups) {
        out_ << fmt::format("  {:30} n = {:4}  média {:7.2f}\"  RMS {:6.2f}\"\n",
                            companion::printableText(name), stats.count, stats.mean(), stats.rms());
      }
    };
    group("O - C por observador:", s.byObserver);
    group("O - C por limbo:", s.byLimb);
  }

 private:
  std::ostream& out_;
  WriterContext context_;
};

// Gives the writer classes factories of one signature, so the format table can hold them side by
// side.
template <typename W>
std::unique_ptr<Writer> make(std::ostream& out, const WriterContext& c) {
  return std::make_unique<W>(out, c);
}

/// The star of a timing: from the built-in catalogue by name, else by its
/// J2000 place.
ephemeris::StarRecord starOf(const Timing& t) {
  // Without a name the timing must carry both raDeg and decDeg, which are dereferenced here. The
  // name is then built from the place, so the output can still identify the star.
  if (t.star.empty()) {
    ephemeris::StarRecord star;
    star.raDeg = *t.raDeg;
    star.decDeg = *t.decDeg;
    star.name = ephemeris::j2000Name(star);
    return star;
  }
  const ephemeris::StarCatalogue& catalogue = ephemeris::StarCatalogue::builtIn();
  const ephemeris::StarRecord* found = catalogue.find(t.star);
  if (found == nullptr) {
    std::string list;
    for (const std::string& n : catalogue.closestNames(t.star, 3)) {
      list += (list.empty() ? "" : ", ") + n;
    }
    // Caught by run, which turns it into the row's refusal; up to three close names help to
    // correct a typing mistake.
    throw companion::Failure("estrela desconhecida: \"" + companion::printableText(t.star) +
                             "\" (mais próximas: " + list + ")");
  }
  return *found;
}

}  // namespace

const std::vector<ReductionFormat>& reductionFormats() {
  // The static vector lives until the program ends, which keeps the pointer stored in
  // CommandOptions::format valid after readOptions returns.
  static const std::vector<ReductionFormat> formats = {
      {{"tabela", {".txt"}}, make<TableWriter>},
      {{"csv", {".csv"}}, make<CsvWriter>},
      {{"json", {".json"}}, make<JsonWriter>},
  };
  return formats;
}

std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv) {
  auto app = companion::makeApp(
      kCommand,
      "Reduz cronometragens de ocultações de estrelas pela Lua: para cada uma, o O - C,\n"
      "a altura da estrela acima do limbo médio da Lua no instante observado, em segundos\n"
      "de arco (positiva fora do disco: um desaparecimento cronometrado tarde dá O - C\n"
      "negativo), sua taxa (\"/s), o resíduo em segundos, o instante previsto do contato\n"
      "(limbo liso), AP, AA, AC, librações, o limbo, a fração iluminada, as altitudes\n"
      "da estrela e do Sol e o ΔT que zeraria o resíduo; no fim, número, média e RMS\n"
      "do O - C por observador e por limbo.\n\n"
      "CRONOMETRAGENS.csv: linha de cabeçalho e uma cronometragem por linha, colunas pelo\n"
      "nome em qualquer ordem: o local (nome, latitude, longitude, altitude em metros; ou\n"
      "local, um nome da tabela --locais), ut (ISO 8601 TUC, 2026-11-03T08:42:17.35Z),\n"
      "fenomeno (D desaparecimento, R reaparecimento, B piscada e F lampejo, reduzidos\n"
      "como D e R), a estrela (estrela: nome, designação ou número do catálogo embutido;\n"
      "ou ar e dec J2000), e, opcionais, metodo (visual, video, fotoeletrico),\n"
      "equacao_pessoal_s, exatidao_s e observador.\n"
      "Uma linha ruim é informada na saída de erros com seu número e o motivo, e na saída\n"
      "como recusada; as outras seguem, e o estado de saída é 1. Uma cronometragem a\n"
      "mais de 5 minutos do contato previsto é recusada; uma estrela que não é ocultada\n"
      "no local é informada com a menor distância ao limbo (até 1 hora da maior\n"
      "aproximação; mais longe, recusada).\n\n"
      "Exemplos:\n"
      "  ocultacoes-reducao cronometragens.csv\n"
      "  ocultacoes-reducao cronometragens.csv --locais equipe.csv -o reducao.json");
  CommandOptions o;
  // The parser fills these by reference, so they hold nothing useful until parseCommandLine has
  // run. ΔT is read as text so that an absent option differs from a given 0.
  std::string format, deltaT;
  app.add_option("CRONOMETRAGENS.csv", o.input, "Tabela de cronometragens ('-': entrada padrão)")
      ->required();
  app.add_option("-o,--saida", o.output,
                 "Arquivo de saída ('-': saída padrão; padrão: " + o.output + ")")
      ->option_text(" ARQUIVO");
  companion::addFormatOption(app, format, companion::formatsOf(reductionFormats()));
  app.add_option("--locais", o.sites,
                 "Tabela de locais (nome, latitude, longitude, altitude) cujos nomes a\n"
                 "coluna local das cronometragens usa")
      ->option_text(" LOCAIS.csv");
  app.add_option("--delta-t", deltaT,
                 "TT - TU em segundos para todas as cronometragens (padrão: a tabela do IERS\n"
                 "no instante de cada evento, mantida em " +
                     ephemeris::heldDeltaTText() + " s após 2022)")
      ->option_text(" SEGUNDOS");
  app.add_flag("--aplicar-equacao", o.subtractPersonalEquation,
               "Subtrai de cada instante a sua equacao_pessoal_s (padrão: já subtraída)");
  app.add_flag("--sobrescrever", o.overwrite, "Substitui o arquivo de saída se já existir");
  app.add_option("--efemerides", o.ephemerisDirectory,
                 "Pasta dos arquivos de efemérides; vale mais que SE_EPHE_PATH")
      ->option_text(" PASTA");
  app.footer(companion::kCoordinateConvention);
  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
    return *stop;
  }
  if (!deltaT.empty()) {
    std::optional<double> value = parseFiniteNumber(deltaT);
    // One day either way is the limit, itself included: 86400 and -86400 pass, 86401 is a usage
    // error.
    if (!value || std::fabs(*value) > 86400) {
      throw companion::usageFailure("valor inválido para --delta-t: " + deltaT);
    }
    o.deltaTSeconds = *value;
  }
  // Has to follow the parsing, since the choice takes both the requested format and the output
  // name.
  o.format = &companion::chooseFormat(reductionFormats(), format, o.output);
  return o;
}

int run(const CommandOptions& options) {
  // Declared before the reader, which may be given its address, so that the table outlives it.
  // Without --locais the reader gets a null pointer rather than an empty table.
  SiteTable sites;
  if (!options.sites.empty()) {
    sites = readSiteTable(options.sites);
  }
  TimingsReader reader =
      TimingsReader::open(options.input, options.sites.empty() ? nullptr : &sites);
  ephemeris::Ephemeris eph(options.ephemerisDirectory);
  Reducer reducer(eph, options.deltaTSeconds);
  // Opened after the sites, the timings and the ephemeris, so an exception from any of those
  // leaves run before the output is touched.
  companion::OutputTarget out = companion::OutputTarget::open(options.output, options.overwrite);
  const WriterContext context{options.deltaTSeconds, options.subtractPersonalEquation};
  std::unique_ptr<Writer> writer = options.format->make(out.stream(), context);
  Summary summary;
  while (std::optional<TimingsReader::Row> input = reader.next()) {
    // A row the reader could not understand arrives without a timing and with its error, which
    // goes straight into refusal and skips the reduction.
    ReducedRow row{input->line, input->ut, input->timing, {}, {}, input->error};
    if (row.timing) {
      try {
        const ephemeris::StarRecord star = starOf(*row.timing);
        // Set before the reduction, so a row refused by the reducer still names its star in the
        // JSON and CSV; an unknown star leaves it empty.
        row.star = ephemeris::displayName(star);
        row.reduction = reducer.reduce(star, *row.timing, options.subtractPersonalEquation);
      } catch (const companion::Failure& e) {
        row.refusal = e.what();
      } catch (const ephemeris::EphemerisError& e) {
        row.refusal = e.what();
      }
    }
    if (!row.reduction) {
      ++summary.refused;
      std::cerr << kCommand << ": " << companion::lineMessage(reader.label(), row.line, row.refusal)
                << "\n";
    } else if (row.reduction->outcome == Outcome::NotOcculted) {
      ++summary.notOcculted;
    } else {
      const double residual = row.reduction->residualArcsec;
      summary.all.add(residual);
      summary.byObserver[observerName(*row.timing)].add(residual);
      summary.byLimb[limbName(row.reduction->limb)].add(residual);
    }
    // Refused rows are written too, so the output accounts for each input row, besides the message
    // on the error stream.
    writer->row(row);
  }
  writer->finish(summary);
  // The commit comes last, after finish has written the summary and the closing brackets, so what
  // is committed is complete.
  out.commit();
  // A star that was not occulted is a valid result and does not affect the exit status.
  return summary.refused > 0 ? 1 : 0;
}

}  // namespace ocultacoes::reducao
