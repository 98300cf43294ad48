// ocultacoes-locais on the reference sites of the bundled events (the
// tables in tests/reference, computed from an accurate ephemeris
// independently of the elements): the outcome, m, and where the star stands
// at least 10 degrees high the contact times within 0.5 s and the position
// angles within 0.05 degrees.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/map_checks.hpp"

namespace ocultacoes::testing {
namespace {

constexpr double kTimeToleranceSeconds = 0.5;
constexpr double kAngleToleranceDeg = 0.05;
constexpr double kContactMinAltitude = 10;
// 0.5 s of relative motion at 0.6 radii per hour is 3e-4 of a shadow radius.
constexpr double kDistanceTolerance = 3e-4;

TEST(LocaisReference, ReferenceSitesAgreeWithinTheFixturesTolerances) {
  int contacts = 0;
  double worstSeconds = 0, worstPa = 0, worstM = 0;
  for (const std::string& name : referencedEvents()) {
    SCOPED_TRACE(name);
    ReferenceTable ref = readReferenceTable(sourcePath("tests/reference/" + name + ".ref.tsv"));
    std::string sites = "nome,latitude,longitude,altitude\n";
    for (const ReferenceSite& s : ref.sites) {
      sites += "\"" + s.name + "\"," + std::to_string(s.latitude) + "," +
               std::to_string(-s.longitudeWest) + "," + std::to_string(s.heightMetres) + "\n";
    }
    std::string file = sourcePath("examples/" + name + ".DAT");
    RunResult r = runCommand({OCULTACOES_LOCAIS, file, "-"}, sites);
    ASSERT_EQ(r.status, 0) << r.err;
    CsvTable t = parseCsv(r.out);
    ASSERT_EQ(t.rows.size(), ref.sites.size());
    for (std::size_t i = 0; i < ref.sites.size(); ++i) {
      const ReferenceSite& s = ref.sites[i];
      const auto& row = t.rows[i];
      SCOPED_TRACE(s.name);
      auto number = [&](const std::string& column) { return std::stod(row[t.column(column)]); };
      // "_ut_h" hours, or "_ut" ISO instants when the title has a date.
      bool hours = std::find(t.header.begin(), t.header.end(), "maximo_ut_h") != t.header.end();
      auto ut = [&](const std::string& prefix) {
        return utHours(row[t.column(prefix + (hours ? "_ut_h" : "_ut"))], file);
      };
      EXPECT_EQ(row[t.column("nome")], s.name);
      std::string outcome = row[t.column("resultado")];
      EXPECT_EQ(outcome == "ocultada" || outcome == "abaixo_do_horizonte", s.occulted) << outcome;
      EXPECT_NEAR(number("m"), s.m, kDistanceTolerance);
      worstM = std::max(worstM, std::fabs(number("m") - s.m));
      if (!s.occulted) {
        EXPECT_NEAR(ut("maximo") * 3600, s.maxUt * 3600, 2.0);  // a conjunction is flat in time
        continue;
      }
      struct Contact {
        const char* prefix;
        double ut, pa, alt;
      } pair[] = {{"imersao", s.immUt, s.immPa, s.immAlt}, {"emersao", s.emUt, s.emPa, s.emAlt}};
      for (const Contact& c : pair) {
        if (c.alt < kContactMinAltitude) {
          continue;
        }
        std::string p = c.prefix;
        EXPECT_NEAR(ut(p) * 3600, c.ut * 3600, kTimeToleranceSeconds) << p;
        EXPECT_NEAR(number(p + "_ap"), c.pa, kAngleToleranceDeg) << p;
        worstSeconds = std::max(worstSeconds, std::fabs(ut(p) - c.ut) * 3600);
        worstPa = std::max(worstPa, std::fabs(number(p + "_ap") - c.pa));
        ++contacts;
      }
    }
  }
  std::printf("reference contacts: %d checked, worst %.3f s, %.4f deg of PA; worst m %.5f\n",
              contacts, worstSeconds, worstPa, worstM);
  EXPECT_GT(contacts, 0);
}

}  // namespace
}  // namespace ocultacoes::testing
