#include "geometry/cusp_angle.hpp"

#include <gtest/gtest.h>

namespace ocultacoes {
namespace {

// Cases worked by hand on a drawing of the limb: the cusps at chi +- 90.
TEST(CuspAngle, SignFollowsTheHalfAndTheCuspItsSide) {
  const struct {
    const char* name;
    double pa, chi, angle;
    char cusp;
  } cases[] = {
      {"dark limb, 30 past the north cusp", 30, 270, 30, 'N'},  // cusps at 0 and 180
      {"dark limb, near the south cusp", 170, 270, 10, 'S'},
      {"bright limb, 20 short of the north cusp", 340, 270, -20, 'N'},
      {"bright midpoint", 270, 270, -90, 'N'},              // d = 0: from chi + 90 = 360
      {"dark midpoint", 90, 270, 90, 'S'},                  // d = -180: from chi - 90 = 180
      {"dark, 5 short of the cusp at 10", 5, 100, 5, 'N'},  // cusps at 10 and 190
      {"waning, chi east", 200, 80, 30, 'S'},               // cusps at 170 and 350
      {"cusp itself", 170, 80, 0, 'S'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CuspAngle a = cuspAngle(c.pa, c.chi);
    EXPECT_NEAR(a.angle, c.angle, 1e-12);
    EXPECT_EQ(a.cusp, c.cusp);
  }
}

}  // namespace
}  // namespace ocultacoes
