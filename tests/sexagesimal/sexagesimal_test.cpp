#include "sexagesimal/sexagesimal.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "dialogue/format_template.hpp"

// Expected values follow the rules: sign from any part below zero, magnitudes
// added as (|s|/60 + |m|)/60 + |d|; floor for the whole units and minutes,
// nothing rounded. The inexact cases were computed with python3 from the
// same formulas (math.floor, IEEE doubles).

namespace ocultacoes {
namespace {

TEST(DmsToDegrees, SignAndMagnitudes) {
  struct Case {
    double d, m, s;
    double expected;
  };
  const Case cases[] = {
      {4, 30, 36, 4.51},    {0, 0, -36, -0.01}, {1, 90, 0, 2.5},     {0.5, 0, 0, 0.5},
      {-0.0, 30, 0, 0.5},   {0, -30, 0, -0.5},  {10, -30, 0, -10.5}, {-10, 30, 0, -10.5},
      {-10, -30, 0, -10.5}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.d << ", " << c.m << ", " << c.s);
    double value = dmsToDegrees(c.d, c.m, c.s);
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
  }
}

TEST(SplitSexagesimal, ExactSplits) {
  struct Case {
    double x;
    SexagesimalParts expected;
  };
  const Case cases[] = {
      {10.5, {10, 30, 0}},  {2.25, {2, 15, 0}}, {-0.5, {-1, 30, 0}},
      {-1.25, {-2, 45, 0}}, {0, {0, 0, 0}},     {-0.25, {-1, 45, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    SexagesimalParts parts = splitSexagesimal(c.x);
    EXPECT_EQ(parts.whole, c.expected.whole);
    EXPECT_EQ(parts.minutes, c.expected.minutes);
    EXPECT_EQ(parts.seconds, c.expected.seconds);
  }
}

TEST(SplitSexagesimal, RepresentationErrorStaysInSeconds) {
  // 2.3: (2.3 - 2)*60 = 17.999999999999986, so 17 minutes and
  // 59.99999999999936 seconds (python3).
  SexagesimalParts a = splitSexagesimal(2.3);
  EXPECT_EQ(a.whole, 2);
  EXPECT_EQ(a.minutes, 17);
  EXPECT_LT(a.seconds, 60);
  EXPECT_GT(a.seconds, 60 - 1e-11);
  EXPECT_EQ(formatTemplate("##.#", {a.seconds}), "60.0");

  // 1.1: 6 minutes and 3.197442310920451e-13 seconds (python3).
  SexagesimalParts b = splitSexagesimal(1.1);
  EXPECT_EQ(b.whole, 1);
  EXPECT_EQ(b.minutes, 6);
  EXPECT_NEAR(b.seconds, 3.2e-13, 0.1e-13);

  // One millionth of an hour below 24: 23 h 59 min 59.9963999999963 s
  // (python3), 3.6 thousandths below 60, shown as 60.0 without a carry.
  SexagesimalParts c = splitSexagesimal(24 - 1e-6);
  EXPECT_EQ(c.whole, 23);
  EXPECT_EQ(c.minutes, 59);
  EXPECT_NEAR(60 - c.seconds, 3.6e-3, 1e-8);
  EXPECT_EQ(formatTemplate("##:##:##.#", {c.whole, c.minutes, c.seconds}), "23:59:60.0");
}

}  // namespace
}  // namespace ocultacoes
