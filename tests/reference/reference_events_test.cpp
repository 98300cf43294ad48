// The bundled real events against reference circumstances computed
// independently from an accurate ephemeris (the *.ref.tsv files beside this
// one; their headers give the units and the agreement to expect).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "elements/universal_time.hpp"
#include "limits/limit_walk.hpp"
#include "local/contact_solver.hpp"
#include "local/local_circumstances.hpp"
#include "support/events.hpp"
#include "support/reference_table.hpp"

namespace ocultacoes {
namespace {

namespace fs = std::filesystem;

// Agreement stated in the reference files.
constexpr double kTimeToleranceSeconds = 0.5;
constexpr double kAngleToleranceDeg = 0.05;
constexpr double kLatitudeToleranceDeg = 0.003;
// Contacts and limit rows lower than these altitudes in the reference are still solved and their
// passes counted, but their differences are not judged.
constexpr double kContactMinAltitude = 10;
constexpr double kLimitMinAltitude = 5;
// m at the maximum: 0.5 s of relative motion at 0.6 radii per hour is 3e-4
// of a shadow radius; the references give m to five decimals.
constexpr double kDistanceTolerance = 3e-4;

// Gives bare file names, which serve as the test parameters. They are sorted because a directory
// is listed in no specified order, and the tests should run in the same order everywhere.
std::vector<std::string> referenceFiles() {
  std::vector<std::string> names;
  for (const auto& entry :
       fs::directory_iterator(std::string(OCULTACOES_SOURCE_DIR) + "/tests/reference")) {
    std::string name = entry.path().filename().string();
    // 8 is the length of ".ref.tsv"; a name made of the suffix alone is left out.
    if (name.size() > 8 && name.substr(name.size() - 8) == ".ref.tsv") {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Smallest and largest of a set of pass counts.
struct PassRange {
  // Starts at the largest int so that the first count added replaces it; until then most stays 0,
  // which text() shows as "-".
  int least = std::numeric_limits<int>::max();
  int most = 0;
  void add(int passes) {
    least = std::min(least, passes);
    most = std::max(most, passes);
  }
  std::string text() const {
    return most == 0 ? "-" : std::to_string(least) + "/" + std::to_string(most);
  }
};

double differenceDeg(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360);
  return std::min(d, 360 - d);
}

class ReferenceEvent : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceEvent, AgreesWithTheReferenceCircumstances) {
  fs::path path = fs::path(OCULTACOES_SOURCE_DIR) / "tests/reference" / GetParam();
  testing::ReferenceTable ref = testing::readReferenceTable(path.string());
  // A file may give only sites or only limits, but one with neither would pass without checking
  // anything.
  ASSERT_FALSE(ref.sites.empty() && ref.limits.empty()) << path;
  ElementSet e = testing::bundledEvent(ref.event);

  // The worst values are gathered for the summary at the end; the pass or failure comes from the
  // checks row by row.
  double worstContactSeconds = 0;
  double worstPaDeg = 0;
  double worstM = 0;
  double worstLatitudeDeg = 0;
  double worstLimitSeconds = 0;
  PassRange maxPasses, contactPasses, limitPasses;

  for (const testing::ReferenceSite& row : ref.sites) {
    SCOPED_TRACE(::testing::Message()
                 << path.filename().string() << ":" << row.line << " " << row.name);
    ObserverSite site = siteFromGeodetic(row.latitude, row.longitudeWest, row.heightMetres);
    LocalCircumstances c = computeLocalCircumstances(e, site);
    ASSERT_TRUE(c.outcome == LocalOutcome::Occulted || c.outcome == LocalOutcome::NotOcculted)
        << static_cast<int>(c.outcome);
    // The closest approach is solved again here just for its number of passes.
    maxPasses.add(solveClosestApproach(e, site).passes);
    EXPECT_NEAR(c.m, row.m, kDistanceTolerance);
    worstM = std::max(worstM, std::fabs(c.m - row.m));
    EXPECT_EQ(c.outcome == LocalOutcome::Occulted, row.occulted) << "m = " << c.m;
    // There are no contacts to compare when the reference has none. When the two outcomes
    // disagree, the check above has already reported it.
    if (!row.occulted || c.outcome != LocalOutcome::Occulted) {
      continue;
    }
    struct Expected {
      const LocalInstant& found;
      Contact contact;
      double ut, pa, alt;
    };
    for (const Expected& x :
         {Expected{c.immersion, Contact::Immersion, row.immUt, row.immPa, row.immAlt},
          Expected{c.emersion, Contact::Emersion, row.emUt, row.emPa, row.emAlt}}) {
      SCOPED_TRACE(::testing::Message() << "contact " << static_cast<int>(x.contact));
      // Both contacts are solved from the plane at the instant of maximum, with the contact
      // argument choosing the side.
      PlaneState atMax = evaluatePlane(e, site, c.maximum.t);
      contactPasses.add(solveContact(e, site, atMax, x.contact).passes);
      if (x.alt < kContactMinAltitude) {
        continue;
      }
      // Both instants are in hours of UT, hence the 3600.
      double seconds = std::fabs(x.found.ut - x.ut) * 3600;
      double pa = differenceDeg(x.found.positionAngle, x.pa);
      EXPECT_LE(seconds, kTimeToleranceSeconds);
      EXPECT_LE(pa, kAngleToleranceDeg);
      worstContactSeconds = std::max(worstContactSeconds, seconds);
      worstPaDeg = std::max(worstPaDeg, pa);
    }
  }

  // Each limit is followed along its rows in file order, each row starting
  // from the previous row's solution, as the table does.
  for (int selector : {1, -1}) {
    // One line object serves a whole side, because at() goes on from the row solved before. The
    // northern rows are taken first, then the southern ones with a fresh object.
    LimitLine line(e, selector > 0 ? LimitSide::Northern : LimitSide::Southern);
    for (const testing::ReferenceLimit& row : ref.limits) {
      if ((row.northern ? 1 : -1) != selector) {
        continue;
      }
      SCOPED_TRACE(::testing::Message() << path.filename().string() << ":" << row.line);
      // Must run for the low rows as well, before the altitude test skips them: the next row
      // starts from this solution.
      LimitRow point = line.at(row.longitudeWest);
      // Stops the whole test for this file, since later rows would have no proper solution to
      // start from.
      ASSERT_EQ(point.outcome, LimitRowOutcome::Point);
      limitPasses.add(point.passes);
      if (row.alt < kLimitMinAltitude) {
        continue;
      }
      double degrees = std::fabs(point.latitude - row.latitude);
      double seconds = std::fabs(universalTime(e, point.t) - row.ut) * 3600;
      EXPECT_LE(degrees, kLatitudeToleranceDeg);
      EXPECT_LE(seconds, kTimeToleranceSeconds);
      worstLatitudeDeg = std::max(worstLatitudeDeg, degrees);
      worstLimitSeconds = std::max(worstLimitSeconds, seconds);
    }
  }

  // snprintf cuts a longer text to fit, so a very long event name would cost the end of the
  // summary and nothing else.
  char summary[400];
  std::snprintf(summary, sizeof summary,
                "%s: worst contact %.3f s, PA %.4f deg, m %.5f; limit latitude %.5f deg, UT "
                "%.3f s; passes min/max: maximum %s, contacts %s, limit rows %s",
                ref.event.c_str(), worstContactSeconds, worstPaDeg, worstM, worstLatitudeDeg,
                worstLimitSeconds, maxPasses.text().c_str(), contactPasses.text().c_str(),
                limitPasses.text().c_str());
  // Recorded in the test report as well as printed, so the margins can be followed even when
  // everything passes.
  RecordProperty("worst", summary);
  std::printf("[ summary  ] %s\n", summary);
}

// The folder is read when the test program runs, so a new reference file becomes a test without
// any change here.
INSTANTIATE_TEST_SUITE_P(Bundled, ReferenceEvent, ::testing::ValuesIn(referenceFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the file name is cut at its first dot. What stands before
                           // that dot must therefore differ from file to file.
                           return info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
}  // namespace ocultacoes
