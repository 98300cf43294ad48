// The writers on one hand-made event: the table's lines, the notes under
// them, and the absent values (a graze contact's A and B, a missing limit)
// in the table, the CSV and the JSON.

#include "eventos/event_writers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace ocultacoes::eventos {
namespace {

OccultationEvent handMade() {
  OccultationEvent e{};
  e.star = "Asellus Australis";
  e.designation = "delta Cnc";
  e.starLabel = "Asellus Australis (delta Cnc)";
  e.magnitude = 3.94;
  e.immersion = {2461500.5, 120.04, 35.2, -20.4, Limb::Dark, 35.18};
  e.emersion = {2461500.5 + 40.0 / 86400, 170.0, 35.1, -20.5, Limb::Dark, 35.08};
  e.immersion.visibility = {14.2, 9.87, 5.93, 9};
  e.emersion.visibility = {3.6, 4.46, 0.52, 2};
  e.illuminatedFraction = 0.42;
  e.phase = Phase::Waxing;
  e.m = 0.9991;
  e.durationSeconds = 40;
  EventPrediction& p = e.prediction;
  p.deltaTSeconds = 69.184;
  p.hip = 42911;
  p.sao = 98087;
  p.doubleStar = true;
  p.variableType = "EA";
  p.elongationDeg = 81.4;
  p.limit = LimitNotice{LimitSide::Northern, 3.24, 203.4};
  p.grazing = true;
  p.immersion = {300.1, 30,    -57.6, 'N',  350,  130.04, 1.2,         -3.4,
                 35.6,  250.3, 1.234, -0.5, 0.31, 12,     std::nullopt};
  p.emersion = {350.1, 30,    50.2,         'S',          350,  180, 1.2,         -3.4,
                35.5,  250.4, std::nullopt, std::nullopt, 0.02, 86,  std::nullopt};
  return e;
}

ReportContext context() {
  ReportContext c{};
  c.version = "t";
  c.fromJdUt = 2461500;
  c.toJdUt = 2461501;
  c.sites = {companion::GeoSite{"", -23.55, -46.63, 760}};
  c.starsDescription = "1 estrela";
  c.filter = {0, std::nullopt};
  c.summary = {1, 0, 0};
  return c;
}

TEST(EventWriters, TheTableGivesALinePerContactAndTheNotesBelow) {
  std::ostringstream out;
  writeTable(out, {handMade()}, context());
  std::string text = out.str();
  EXPECT_NE(text.find("ΔT: 69.2 s\n"), std::string::npos) << text;
  // The name cut between its words; A and B of the graze contact absent.
  EXPECT_NE(text.find("2027-04-05 00:00:00.0 D Asellus         3.9  42+  81 -20  36 250 -58N 120.0 "
                      "130.0 +1.23 -0.50\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("2027-04-05 00:00:40.0 R Asellus         3.9  42+  81 -21  36 250  50S 170.0 "
                      "180.0    --    --\n"),
            std::string::npos)
      << text;
  // Notes past 100 columns go on to another line, never splitting one.
  EXPECT_NE(
      text.find("\n  Asellus Australis (delta Cnc); HIP 42911, SAO 98087; dupla; variável (EA);\n"
                "  rasante: limite norte a 3,2 km em az 203°;\n"
                "  D: visibilidade 9, mag. limite 9,9, folga +5,9, a 14″ do terminador;\n"
                "  R: visibilidade 2, mag. limite 4,5, folga +0,5, a 4″ do terminador\n"),
      std::string::npos)
      << text;
}

// Made on several threads, block by block, the table is the one made on
// one thread: every event once, in its place, across the blocks' seams.
TEST(EventWriters, TheTableOnSeveralThreadsIsTheSameText) {
  std::vector<OccultationEvent> events;
  for (int i = 0; i < 5000; ++i) {
    OccultationEvent e = handMade();
    e.immersion.julianDayUt += i / 1440.0;
    e.emersion.julianDayUt += i / 1440.0;
    e.magnitude = 3 + (i % 70) / 10.0;
    events.push_back(e);
  }
  std::ostringstream one;
  writeTable(one, events, context(), 1);
  for (int tasks : {2, 3, 16}) {
    std::ostringstream several;
    writeTable(several, events, context(), tasks);
    EXPECT_EQ(several.str(), one.str()) << tasks << " threads";
  }
  EXPECT_NE(one.str().find("2027-04-08 11:19:00.0 D"), std::string::npos);  // the last event
}

// The JSON is written a piece at a time as the events arrive: it must be
// the very text of the whole document's two-blank dump, with none, one and
// several events.
TEST(EventWriters, TheJsonWrittenInPiecesIsTheWholeDocumentsDump) {
  for (int count : {0, 1, 3}) {
    std::ostringstream out;
    writeJson(out, std::vector<OccultationEvent>(static_cast<std::size_t>(count), handMade()),
              context());
    nlohmann::ordered_json whole = nlohmann::ordered_json::parse(out.str());
    EXPECT_EQ(out.str(), whole.dump(2) + "\n") << count << " events";
    EXPECT_EQ(whole["eventos"].size(), static_cast<std::size_t>(count));
  }
}

// Fed one event at a time, the table takes its ΔT line from the span's
// range known before the search, and has none when no event comes.
TEST(EventWriters, TheStreamedTableIsTheTableOfTheEvents) {
  ReportContext c = context();
  c.deltaTRange = "69.2 s";
  std::vector<OccultationEvent> events(3000, handMade());
  std::ostringstream whole;
  writeTable(whole, events, c, 2);
  std::ostringstream streamed;
  std::unique_ptr<EventWriter> writer = tableWriter(streamed, 2);
  writer->begin(c);
  for (const OccultationEvent& e : events) writer->event(OccultationEvent(e));
  writer->end();
  EXPECT_EQ(streamed.str(), whole.str());

  std::ostringstream empty;
  writer = tableWriter(empty, 1);
  writer->begin(c);
  writer->end();
  EXPECT_EQ(empty.str().find("ΔT"), std::string::npos) << empty.str();
  EXPECT_NE(empty.str().find("Data       TU"), std::string::npos) << empty.str();
}

TEST(EventWriters, AbsentValuesAreNullInJsonAndEmptyInCsv) {
  OccultationEvent e = handMade();
  e.prediction.limit.reset();
  e.prediction.grazing = false;
  std::ostringstream json;
  writeJson(json, {e}, context());
  nlohmann::json j = nlohmann::json::parse(json.str())["eventos"][0];
  EXPECT_TRUE(j["limite"].is_null());
  EXPECT_TRUE(j["emersao"]["coef_a"].is_null());
  EXPECT_TRUE(j["hd"].is_null());
  EXPECT_EQ(j["hip"], 42911);
  EXPECT_EQ(j["variavel"], "EA");
  EXPECT_EQ(j["imersao"]["ac_corno"], "N");
  EXPECT_EQ(j["maximo"]["m"], 0);  // left empty in the hand-made record

  std::ostringstream csv;
  writeCsv(csv, {e}, context());
  std::istringstream lines(csv.str());
  std::string header, row;
  std::getline(lines, header);
  std::getline(lines, row);
  auto field = [](const std::string& line, std::size_t index) {
    std::istringstream s(line);
    std::string f;
    for (std::size_t i = 0; i <= index; ++i) {
      std::getline(s, f, ',');
    }
    return f;
  };
  auto column = [&](const std::string& name) {
    std::istringstream s(header);
    std::string f;
    for (std::size_t i = 0; std::getline(s, f, ','); ++i) {
      if (f == name) {
        return field(row, i);
      }
    }
    return std::string("(sem coluna)");
  };
  EXPECT_EQ(column("emersao_coef_a"), "");
  EXPECT_EQ(column("imersao_coef_a"), "1.234");
  EXPECT_EQ(column("limite_lado"), "");
  EXPECT_EQ(column("duplo"), "sim");
  EXPECT_EQ(column("rasante"), "nao");
  EXPECT_EQ(column("delta_t_s"), "69.184");
}

}  // namespace
}  // namespace ocultacoes::eventos
