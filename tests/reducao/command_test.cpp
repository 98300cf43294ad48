// ocultacoes-reducao as a user runs it: timings made from the predictions
// of ocultacoes-eventos (its contact instants and the normal rate it
// prints), bad rows among good ones, a sites table and the personal
// equation, and the three formats.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/process.hpp"

namespace ocultacoes::testing {
namespace {

using nlohmann::json;

const char* const kHeader = "observador,nome,latitude,longitude,altitude,ut,fenomeno,estrela\n";

struct Event {
  const char* star;
  // Pasted as it stands both into --local and into three columns of the table, so it must hold
  // exactly two commas.
  const char* site;  // latitude,longitude,height for --local
  const char* from;  // the span for ocultacoes-eventos
  const char* to;
};

const Event kEvents[] = {
    {"Elnath", "-3.1190,-60.0217,90", "2026-01-01", "2026-01-04"},
    {"Antares", "-23.5505,-46.6333,760", "2027-02-27", "2027-03-01"},
    {"Regulus", "10.4806,-66.9036,900", "2026-04-25", "2026-04-27"},
};

/// The event's prediction as ocultacoes-eventos prints it.
json predicted(const Event& e) {
  RunResult r = runCommand({OCULTACOES_EVENTOS, "--local", e.site, "--de", e.from, "--ate", e.to,
                            "--mag-max", "2", "--formato", "json", "--silencioso"});
  EXPECT_EQ(r.status, 0) << r.err;
  const json events = json::parse(r.out)["eventos"];
  // The first event of the star is returned, so the span has to be short enough to hold just the
  // one meant.
  for (const json& ev : events) {
    if (ev["estrela"] == e.star) return ev;
  }
  ADD_FAILURE() << "no event of " << e.star;
  return {};
}

std::string row(const Event& e, const std::string& ut, char phenomenon,
                const std::string& observer = "A") {
  return observer + ",Site," + e.site + "," + ut + "," + phenomenon + "," + e.star + "\n";
}

/// "2026-01-02T00:33:40.726Z" moved by `seconds`.
std::string shifted(const std::string& iso, double seconds) {
  // The fields are taken by position: hours at 11, minutes at 14, seconds from 17 to the end,
  // where stod stops at the Z.
  const int hours = std::stoi(iso.substr(11, 2));
  const int minutes = std::stoi(iso.substr(14, 2));
  double s = std::stod(iso.substr(17)) + seconds;
  // floor carries whole minutes out of the seconds. 01:59:59.500 moved by 1 s has s = 60.5, so m =
  // 60 and s = 0.5, and the hour below becomes 2 with 0 minutes.
  int m = minutes + static_cast<int>(std::floor(s / 60));
  s -= 60 * std::floor(s / 60);
  char text[64];
  // The date is copied unchanged, so the moved instant must stay within the same day.
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%06.3fZ", iso.substr(0, 10).c_str(),
                hours + m / 60, m % 60, s);
  return text;
}

// Keeps the raw run beside the parsed output, so that a test can check the exit status and the
// messages as well as the rows.
struct Reduced {
  RunResult run;
  json out;
};

// Feeds the table through standard input ("-") and adds the extra arguments after the fixed ones.
// The exit status is left to the caller, because a table with refused rows ends with 1 and still
// has to give valid JSON.
Reduced reduce(const std::string& table, std::vector<std::string> arguments = {}) {
  std::vector<std::string> argv{OCULTACOES_REDUCAO, "-", "--formato", "json"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Reduced r{runCommand(argv, table), {}};
  // With exceptions off a parse error gives a discarded value, so the check below can show what
  // the program printed instead of the test ending in a throw.
  r.out = json::parse(r.run.out, nullptr, false);
  EXPECT_FALSE(r.out.is_discarded()) << r.run.out << r.run.err;
  return r;
}

TEST(ReducaoCommand, TimingsAtAndAfterThePredictedContacts) {
  for (const Event& e : kEvents) {
    SCOPED_TRACE(e.star);
    const json p = predicted(e);
    // The contacts to the millisecond, from timings at the instants eventos prints.
    Reduced first = reduce(std::string(kHeader) + row(e, p["imersao"]["ut"], 'D') +
                           row(e, p["emersao"]["ut"], 'R'));
    ASSERT_EQ(first.run.status, 0) << first.run.err;
    // These instants are fed back as timings because O - C has to vanish within 0.001 arcsec
    // below. At a normal rate of 0.4 arcsec per second that is 2.5 ms, finer than an instant given
    // to a tenth of a second.
    const std::string d = first.out["reducoes"][0]["ut_previsto"];
    const std::string r = first.out["reducoes"][1]["ut_previsto"];
    Reduced late = reduce(std::string(kHeader) + row(e, d, 'D') + row(e, r, 'R') +
                          row(e, shifted(d, 1.0), 'D') + row(e, shifted(r, 1.0), 'R'));
    ASSERT_EQ(late.run.status, 0) << late.run.err;
    // Output rows keep the table's order: 0 and 1 are the timings at the contacts, 2 and 3 those
    // one second later.
    const json& rows = late.out["reducoes"];
    ASSERT_EQ(rows.size(), 4U);
    for (int i : {0, 1}) {
      EXPECT_EQ(rows[i]["resultado"], "reduzida");
      EXPECT_LT(std::fabs(rows[i]["o_c"].get<double>()), 0.001) << rows[i];
    }
    // O - C is the star's height above the limb at the timed instant. A second after the predicted
    // disappearance the star should already be behind the disc, hence -vD; a second after the
    // reappearance it is clear of it, hence +vR.
    const double vD = p["imersao"]["vel_normal"], vR = p["emersao"]["vel_normal"];
    EXPECT_NEAR(rows[2]["o_c"].get<double>(), -vD, 0.01 * vD) << rows[2];
    EXPECT_NEAR(rows[3]["o_c"].get<double>(), +vR, 0.01 * vR) << rows[3];
    // In seconds the sign follows the clock instead: a late timing is positive, even at a
    // disappearance where the arcseconds are negative.
    EXPECT_NEAR(rows[2]["o_c_s"].get<double>(), 1.0, 0.002);
    EXPECT_NEAR(rows[2]["d_oc"].get<double>(), -vD, 0.01 * vD);
    EXPECT_NEAR(rows[3]["d_oc"].get<double>(), +vR, 0.01 * vR);
    // The limb and the angles of the prediction line.
    EXPECT_EQ(rows[2]["limbo"], p["imersao"]["limbo"]);
    EXPECT_NEAR(rows[2]["ap"].get<double>(), p["imersao"]["ap"].get<double>(), 0.02);
    EXPECT_NEAR(rows[3]["aa"].get<double>(), p["emersao"]["aa"].get<double>(), 0.02);
    EXPECT_EQ(late.out["resumo"]["reduzidas"]["n"], 4);
  }
}

TEST(ReducaoCommand, PredictionWithDeltaTTwoSecondsLargerIsRecovered) {
  for (const Event& e : kEvents) {
    SCOPED_TRACE(e.star);
    const json p = predicted(e);
    const double deltaT = p["delta_t_s"];
    // to_string writes six decimals, so the value read back meets the 1e-9 below as long as the
    // printed Delta T has no more than that.
    const std::string shiftedDeltaT = std::to_string(deltaT + 2);
    // This run only manufactures observations: its predicted instants, made with the larger Delta
    // T, become the timings of the second table.
    Reduced made = reduce(
        std::string(kHeader) + row(e, p["imersao"]["ut"], 'D') + row(e, p["emersao"]["ut"], 'R'),
        {"--delta-t", shiftedDeltaT});
    ASSERT_EQ(made.run.status, 0) << made.run.err;
    EXPECT_NEAR(made.out["reducoes"][0]["delta_t_s"].get<double>(), deltaT + 2, 1e-9);
    std::string table = kHeader;
    for (const json& r : made.out["reducoes"]) {
      table += row(e, r["ut_previsto"], r["fenomeno"].get<std::string>()[0]);
    }
    // Reduced without --delta-t, so the two seconds are no longer put in and have to come out as
    // the implied Delta T.
    Reduced back = reduce(table);
    for (const json& r : back.out["reducoes"]) {
      // Guards the check on the implied value: at 0.2 arcsec per second the 0.01 s allowed there
      // is 0.002 arcsec of O - C, and a slower rate would ask for more.
      ASSERT_GE(std::fabs(r["d_oc"].get<double>()), 0.2) << r;
      EXPECT_EQ(r["delta_t_s"], deltaT);
      EXPECT_NEAR(r["delta_t_implicito"].get<double>(), deltaT + 2, 0.01) << r;
    }
  }
}

TEST(ReducaoCommand, BadRowsAreRefusedWithLineAndReasonTheOthersReduced) {
  const Event& e = kEvents[0];
  const std::string table = std::string(kHeader) +                    //
                            row(e, "2026-01-02T00:33:41.00Z", 'D') +  // 2
                            "A,Site,-3.1190,-60.0217,90,2026-01-02T00:33:41Z,D,Nenhuma\n" +
                            row(e, "00:33:41.00", 'D') +  // 4
                            "A,Site,123,-60.0217,90,2026-01-02T00:33:41Z,D,Elnath\n" +
                            row(e, "2026-01-02T00:45:00Z", 'D') +        // 6
                            row(e, "2026-01-02T00:33:41Z", 'Q') +        // 7
                            row(e, "2026-01-02T01:58:50.0Z", 'F', "B");  // 8
  Reduced r = reduce(table);
  // One refused row is enough for status 1, although the good rows are still reduced and printed.
  EXPECT_EQ(r.run.status, 1);
  const struct {
    int line;
    const char* reason;
  } kRefused[] = {{3, "estrela desconhecida: \"Nenhuma\""},
                  {4, "ut sem data"},
                  {5, "latitude fora do intervalo"},
                  {6, "min da imersão prevista"},
                  {7, "fenômeno \"Q\" desconhecido"}};
  const json& rows = r.out["reducoes"];
  ASSERT_EQ(rows.size(), 7U);
  for (const auto& bad : kRefused) {
    SCOPED_TRACE(bad.line);
    // Messages name standard input "(entrada)" and count lines from the header.
    EXPECT_NE(r.run.err.find("(entrada):" + std::to_string(bad.line) + ": "), std::string::npos)
        << r.run.err;
    EXPECT_NE(r.run.err.find(bad.reason), std::string::npos) << r.run.err;
    const json& refused = rows[bad.line - 2];
    EXPECT_EQ(refused["linha"], bad.line);
    EXPECT_FALSE(refused["ut"].is_null());
    EXPECT_EQ(refused["resultado"], "recusada");
    EXPECT_NE(refused["motivo"].get<std::string>().find(bad.reason), std::string::npos);
    EXPECT_TRUE(refused["o_c"].is_null());
  }
  EXPECT_EQ(rows[0]["resultado"], "reduzida");
  EXPECT_EQ(rows[6]["resultado"], "reduzida");
  EXPECT_EQ(rows[6]["reduzido_como"], "R");
  EXPECT_NE(rows[6]["nota"].get<std::string>().find("lampejo reduzido como R"), std::string::npos);
  const json& summary = r.out["resumo"];
  EXPECT_EQ(summary["recusadas"], 5);
  EXPECT_EQ(summary["por_observador"]["A"]["n"], 1);
  EXPECT_EQ(summary["por_observador"]["B"]["n"], 1);
  // The mean and RMS of one group against its rows.
  const double dark = rows[0]["o_c"];
  EXPECT_NEAR(summary["por_limbo"]["escuro"]["media_o_c"].get<double>(), dark, 1e-3);
  EXPECT_NEAR(summary["por_limbo"]["escuro"]["rms_o_c"].get<double>(), std::fabs(dark), 1e-3);
}

TEST(ReducaoCommand, SitesTableStarByPlaceAndPersonalEquation) {
  ScratchFolder dir("reducao");
  const std::string sites = dir.file("equipe.csv");
  writeText(sites, "nome,latitude,longitude,altitude\nManaus,-3.1190,-60.0217,90\n");
  // Elnath by its J2000 place (without its proper motion); 0.5 s of personal equation.
  const std::string table =
      "local,ut,fenomeno,ar,dec,equacao_pessoal_s,observador\n"
      "Manaus,2026-01-02T00:33:41.226Z,D,05:26:17.513,+28:36:26.83,0.5,C\n"
      "Lisboa,2026-01-02T00:33:41.226Z,D,05:26:17.513,+28:36:26.83,0.5,C\n";
  // The two runs differ only in the flag, so the differences between their rows come from the
  // personal equation alone.
  Reduced applied = reduce(table, {"--locais", sites, "--aplicar-equacao"});
  Reduced kept = reduce(table, {"--locais", sites});
  EXPECT_EQ(applied.run.status, 1);
  EXPECT_NE(applied.run.err.find("(entrada):3: local \"Lisboa\" não está na tabela --locais"),
            std::string::npos)
      << applied.run.err;
  const json& a = applied.out["reducoes"][0];
  const json& k = kept.out["reducoes"][0];
  EXPECT_EQ(a["local"], "Manaus");
  // Half a second at the normal rate of 0.4065"/s (ocultacoes-eventos).
  EXPECT_NEAR(a["o_c"].get<double>() - k["o_c"].get<double>(), 0.5 * 0.4065, 0.004) << a << k;
  EXPECT_NEAR(k["o_c_s"].get<double>() - a["o_c_s"].get<double>(), 0.5, 1e-3);
  EXPECT_NE(a["nota"].get<std::string>().find("equação pessoal de 0.50 s subtraída"),
            std::string::npos);
}

TEST(ReducaoCommand, TableAndCsvHoldTheSameRows) {
  const Event& e = kEvents[0];
  const std::string table = std::string(kHeader) + row(e, "2026-01-02T00:33:41.00Z", 'D') +
                            row(e, "2026-01-02T01:58:50Z", 'R', "Outro, com vírgula") +
                            row(e, "2026-01-02T01:10:00Z", 'R', std::string(120, 'o')) +
                            row(e, "2026-01-02", 'D');
  RunResult text = runCommand({OCULTACOES_REDUCAO, "-"}, table);
  RunResult csv = runCommand({OCULTACOES_REDUCAO, "-", "--formato", "csv"}, table);
  EXPECT_EQ(text.status, 1);
  std::istringstream lines(text.out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t columns = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
    // skipped, so an accented letter takes one column.
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
    EXPECT_LE(columns, 100U) << line;
  }
  EXPECT_NE(text.out.find("ut sem hora"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("O - C por limbo:"), std::string::npos);
  // One header and a record per row, each with the header's fields.
  std::istringstream records(csv.out);
  std::string header, record;
  std::getline(records, header);
  EXPECT_EQ(header.rfind("linha,ut,observador,", 0), 0U) << header;
  // Counts the commas outside quotes, plus one. A doubled quote inside a field flips the state
  // twice and so leaves it as it was.
  const auto fields = [](const std::string& s) {
    std::size_t n = 1;
    bool quoted = false;
    for (char c : s) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) ++n;
    }
    return n;
  };
  int count = 0;
  while (std::getline(records, record)) {
    EXPECT_EQ(fields(record), fields(header)) << record;
    ++count;
  }
  // The refused rows have records too.
  EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace ocultacoes::testing
