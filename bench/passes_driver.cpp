// Passes per solve for each bundled event: the closest approach and the two
// contacts at every reference site, and the limit solver along every
// reference limit line, each row started from the previous one as the table
// does. Prints one Markdown table row per event.
//
// Usage: bench_passes EVENT...   (e.g. ELN26JAN; reads examples/EVENT.DAT and
// tests/reference/EVENT.ref.tsv from the source tree)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "geometry/observer_site.hpp"
#include "limits/limit_walk.hpp"
#include "local/contact_solver.hpp"

namespace {

using namespace ocultacoes;

struct Range {
  int min = 0;
  int max = 0;
  int count = 0;
  void add(int passes) {
    min = count == 0 ? passes : std::min(min, passes);
    max = count == 0 ? passes : std::max(max, passes);
    ++count;
  }
  std::string text() const {
    if (count == 0) {
      return "-";
    }
    return std::to_string(min) + "–" + std::to_string(max) + " (" + std::to_string(count) + ")";
  }
};

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) {
    fields.push_back(field);
  }
  return fields;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("| event | closest approach | contacts | limit rows | no solution |\n");
  std::printf("|---|---|---|---|---|\n");
  for (int i = 1; i < argc; ++i) {
    std::string event = argv[i];
    ElementSet e = bench::loadEvent(event);
    std::ifstream ref(std::string(OCULTACOES_SOURCE_DIR) + "/tests/reference/" + event +
                      ".ref.tsv");
    Range closest;
    Range contacts;
    Range limits;
    int failures = 0;
    std::string lastLimit;
    std::optional<LimitLine> limitLine;
    std::string line;
    while (std::getline(ref, line)) {
      std::vector<std::string> f = splitTabs(line);
      if (f.size() >= 6 && f[0] == "site") {
        ObserverSite site = siteFromGeodetic(std::stod(f[2]), std::stod(f[3]), std::stod(f[4]));
        ClosestApproach max = solveClosestApproach(e, site);
        if (max.status != SolveStatus::Solved) {
          ++failures;
          continue;
        }
        closest.add(max.passes);
        if (std::fabs(max.state.m) <= 1) {
          for (Contact contact : {Contact::Immersion, Contact::Emersion}) {
            ContactSolution solution = solveContact(e, site, max.state, contact);
            if (solution.status == SolveStatus::Solved) {
              contacts.add(solution.passes);
            } else {
              ++failures;
            }
          }
        }
      } else if (f.size() >= 3 && f[0] == "limit") {
        if (f[1] != lastLimit) {
          // A new line: the table starts from t = 0, latitude 0.
          lastLimit = f[1];
          limitLine.emplace(e, f[1] == "north" ? LimitSide::Northern : LimitSide::Southern);
        }
        LimitRow row = limitLine->at(std::stod(f[2]));
        if (row.outcome == LimitRowOutcome::Point) {
          limits.add(row.passes);
        } else {
          ++failures;
        }
      }
    }
    std::printf("| %s | %s | %s | %s | %d |\n", event.c_str(), closest.text().c_str(),
                contacts.text().c_str(), limits.text().c_str(), failures);
  }
  return 0;
}
