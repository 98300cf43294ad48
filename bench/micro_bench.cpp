// Micro benchmarks: the fundamental plane, the solvers of one contacts case,
// the limit solver along a real limit line, the formatter and whole cases
// through a console that discards its output.
//
// Sites and lines come from the bundled events: Manaus for ELN26JAN (the
// contacts transcript), the northern limit of ANT27FEB from 70 to 35 degrees
// west (the limits transcript).

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "dialogue/format_template.hpp"
#include "dialogue/limit_screen.hpp"
#include "dialogue/local_screen.hpp"
#include "dialogue/texts.hpp"
#include "elements/universal_time.hpp"
#include "geometry/constants.hpp"
#include "geometry/limb_angles.hpp"
#include "geometry/observer_site.hpp"
#include "geometry/plane_state.hpp"
#include "limits/limit_solver.hpp"
#include "limits/limit_walk.hpp"
#include "local/contact_solver.hpp"
#include "local/local_circumstances.hpp"
#include "sexagesimal/sexagesimal.hpp"

namespace ocultacoes::bench {
namespace {

const ElementSet& contactsEvent() {
  static const ElementSet e = loadEvent("ELN26JAN");
  return e;
}

const ObserverSite& manaus() {
  static const ObserverSite site =
      siteFromGeodetic(dmsToDegrees(-3, 7, 8.4), dmsToDegrees(60, 1, 18.12), 90);
  return site;
}

const ClosestApproach& manausMaximum() {
  static const ClosestApproach max = solveClosestApproach(contactsEvent(), manaus());
  return max;
}

const ElementSet& limitsEvent() {
  static const ElementSet e = loadEvent("ANT27FEB");
  return e;
}

constexpr double kLineStart = 70;  // degrees west
constexpr double kLineEnd = 35;

void reportPasses(benchmark::State& state, double passesPerIteration) {
  state.counters["passes"] = passesPerIteration;
}

// --- The fundamental plane --------------------------------------------------

void BM_EvaluatePlane(benchmark::State& state) {
  const ElementSet& e = contactsEvent();
  const ObserverSite& site = manaus();
  double t = manausMaximum().tmax;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t);
    PlaneState p = evaluatePlane(e, site, t);
    benchmark::DoNotOptimize(p);
  }
  reportPasses(state, 1);
}
BENCHMARK(BM_EvaluatePlane);

// The transcendental calls evaluatePlane makes (with starAltitude), on the
// same arguments: the floor under its cost.
void BM_EvaluatePlaneTranscendentals(benchmark::State& state) {
  const PlaneState& p = manausMaximum().state;
  double d = p.d;
  double h = p.H;
  double lat = manaus().latRad;
  double g = 1 - p.sinAlt * p.sinAlt;
  double ratio = p.sinAlt / std::sqrt(g);
  double refractionArg = (p.trueAlt + 10.3 / (p.trueAlt + 5.11)) * DR;
  double n2 = p.nSquared;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(ratio);
    benchmark::DoNotOptimize(refractionArg);
    benchmark::DoNotOptimize(n2);
    double sum = std::cos(d) + std::sin(d) + std::cos(h) + std::sin(h) + std::sin(lat) +
                 std::cos(lat) + std::sqrt(g) + std::atan(ratio) + std::tan(refractionArg) +
                 std::sqrt(n2);
    benchmark::DoNotOptimize(sum);
  }
  reportPasses(state, 1);
}
BENCHMARK(BM_EvaluatePlaneTranscendentals);

// The same calls, each waiting for the results it waits for in
// evaluatePlane (0 * x keeps the dependence without changing an argument):
// the sines and cosines, then the square root and arctangent of the
// altitude, then the refraction's tangent and the rate's square root.
void BM_EvaluatePlaneTranscendentalsChained(benchmark::State& state) {
  const PlaneState& p = manausMaximum().state;
  double d = p.d;
  double h = p.H;
  double lat = manaus().latRad;
  double g = 1 - p.sinAlt * p.sinAlt;
  double ratio = p.sinAlt / std::sqrt(g);
  double refractionArg = (p.trueAlt + 10.3 / (p.trueAlt + 5.11)) * DR;
  double n2 = p.nSquared;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(lat);
    double trig =
        std::cos(d) + std::sin(d) + std::cos(h) + std::sin(h) + std::sin(lat) + std::cos(lat);
    double root = std::sqrt(g + 0 * trig);
    double alt = std::atan(ratio + 0 * root);
    double refraction = std::tan(refractionArg + 0 * alt);
    double rate = std::sqrt(n2 + 0 * alt);
    double sum = refraction + rate;
    benchmark::DoNotOptimize(sum);
  }
  reportPasses(state, 1);
}
BENCHMARK(BM_EvaluatePlaneTranscendentalsChained);

// --- One contacts case -------------------------------------------------------

void BM_SolveClosestApproach(benchmark::State& state) {
  const ElementSet& e = contactsEvent();
  const ObserverSite& site = manaus();
  int passes = 0;
  for (auto _ : state) {
    ClosestApproach max = solveClosestApproach(e, site);
    passes = max.passes;
    benchmark::DoNotOptimize(max);
  }
  reportPasses(state, passes);
}
BENCHMARK(BM_SolveClosestApproach);

void BM_SolveContact(benchmark::State& state) {
  const ElementSet& e = contactsEvent();
  const ObserverSite& site = manaus();
  const PlaneState& atMax = manausMaximum().state;
  Contact contact = state.range(0) == 3 ? Contact::Emersion : Contact::Immersion;
  int passes = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(atMax);
    ContactSolution t = solveContact(e, site, atMax, contact);
    passes = t.passes;
    benchmark::DoNotOptimize(t);
  }
  reportPasses(state, passes);
}
BENCHMARK(BM_SolveContact)->ArgName("index")->Arg(1)->Arg(3);

std::vector<FormatItem> immersionLineItems() {
  const ElementSet& e = contactsEvent();
  const ObserverSite& site = manaus();
  double t = solveContact(e, site, manausMaximum().state, Contact::Immersion).t;
  PlaneState p = evaluatePlane(e, site, t);
  LimbAngles angles = contactAngles(p, site);
  SexagesimalParts ut = splitSexagesimal(universalTime(e, t));
  return {texts::kContactNames[0], ut.whole,           ut.minutes,   ut.seconds,
          angles.positionAngle,    angles.vertexAngle, p.apparentAlt};
}

void BM_FormatContactLine(benchmark::State& state) {
  std::vector<FormatItem> items = immersionLineItems();
  for (auto _ : state) {
    std::string line = formatTemplate(texts::kContactLine, items);
    benchmark::DoNotOptimize(line);
  }
  reportPasses(state, 0);
}
BENCHMARK(BM_FormatContactLine);

// The whole case as the program runs it after the observer dialogue: the
// three solves, the three evaluated instants and every formatted line.
void BM_ContactsCase(benchmark::State& state) {
  const ElementSet& e = contactsEvent();
  const ObserverSite& site = manaus();
  NullConsole console;
  for (auto _ : state) {
    runLocalCircumstances(console, e, site);
  }
  benchmark::DoNotOptimize(console.written());
  int immersion = solveContact(e, site, manausMaximum().state, Contact::Immersion).passes;
  int emersion = solveContact(e, site, manausMaximum().state, Contact::Emersion).passes;
  reportPasses(state, manausMaximum().passes + immersion + emersion);
}
BENCHMARK(BM_ContactsCase);

// --- The limit line ----------------------------------------------------------

// Solves row after row along the line, each from the previous row's point,
// turning back at either end so that every start is a neighbour's point.
void BM_SolveLimitPoint(benchmark::State& state, double stepDeg) {
  const ElementSet& e = limitsEvent();
  auto rows = static_cast<long>(std::floor((kLineStart - kLineEnd) / stepDeg)) + 1;
  double t = 0;
  double phi = 0;
  solveLimitPoint(e, kLineStart, LimitSide::Northern, t, phi);
  long row = 0;
  long direction = 1;
  long passes = 0;
  for (auto _ : state) {
    if (row + direction < 0 || row + direction >= rows) {
      direction = -direction;
    }
    row += direction;
    double lambda = -stepDeg * static_cast<double>(row) + kLineStart;
    LimitSolution point = solveLimitPoint(e, lambda, LimitSide::Northern, t, phi);
    passes += point.status == SolveStatus::Solved ? point.point.passes : 0;
    benchmark::DoNotOptimize(point);
  }
  state.counters["passes"] =
      benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
}
// The step of the 100,000-row table over the line, and that of the transcript.
BENCHMARK_CAPTURE(BM_SolveLimitPoint, step_1 .26s, (kLineStart - kLineEnd) / 100000);
BENCHMARK_CAPTURE(BM_SolveLimitPoint, step_5deg, 5.0);

// Whole tables through the program's own table loop (warm start, solve,
// split, format); the time per row is the "row" counter.
void BM_LimitTable(benchmark::State& state) {
  const ElementSet& e = limitsEvent();
  long rows = state.range(0);
  double stepDeg = (kLineStart - kLineEnd) / static_cast<double>(rows);
  char step[64];
  std::snprintf(step, sizeof step, "0 0 -%.10g", stepDeg * 3600);
  NullConsole console({"70 0 0", std::to_string(rows), step});
  for (auto _ : state) {
    runLimitTable(console, e, LimitSide::Northern);
  }
  benchmark::DoNotOptimize(console.written());

  // Passes per row, outside the timing: the same walk.
  long passes = 0;
  LimitWalk walk(e, LimitSide::Northern, kLineStart, dmsToDegrees(0, 0, -stepDeg * 3600),
                 static_cast<double>(rows));
  while (std::optional<LimitRow> row = walk.next()) {
    passes += row->passes;
  }
  state.counters["passes"] = static_cast<double>(passes) / static_cast<double>(rows);
  state.counters["row"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_LimitTable)->ArgName("rows")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ocultacoes::bench

BENCHMARK_MAIN();
