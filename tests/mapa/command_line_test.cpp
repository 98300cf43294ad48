// The command line of ocultacoes-mapa read in process: the record it gives
// and the format from the table.

#include "support/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/cli.hpp"
#include "mapa/mapa_command.hpp"

namespace ocultacoes::mapa {
namespace {

// Gives either the parsed record or, when the command line yields none, the int exit code; each
// test must check or know which alternative it holds.
std::variant<CommandOptions, int> read(const std::vector<std::string>& arguments) {
  return ocultacoes::testing::readCommandLine(readOptions, "ocultacoes-mapa", arguments);
}

TEST(MapaCommandLine, TheRecordAndItsDefaults) {
  auto r = read({"E.DAT"});
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(r));
  const CommandOptions& o = std::get<CommandOptions>(r);
  EXPECT_EQ(o.format->name, "geojson");
  EXPECT_EQ(o.heights, std::vector<double>{0});
  EXPECT_EQ(o.path.stepDeg, 0.1);
  EXPECT_FALSE(o.area);

  // `o` refers into `r`, so checks of the defaults must stay above this assignment. With no
  // `--formato`, the format comes from the extension of the `-o` name, whose upper case does not
  // matter.
  r = read({"E.DAT", "--altitude", "800,0", "--centro", "-23.5,-46.6", "--raio", "150", "-o",
            "faixa.KML"});
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(r));
  const CommandOptions& region = std::get<CommandOptions>(r);
  EXPECT_EQ(region.format->name, "kml");
  // The heights keep the order typed, 800 before 0, rather than being sorted upwards.
  EXPECT_EQ(region.heights, (std::vector<double>{800, 0}));
  EXPECT_EQ(region.path.heightMetres, 800);
  ASSERT_TRUE(region.area);
  // 150 km north and south of the centre: 150 / 111.195 km per degree.
  EXPECT_NEAR(region.area->north - region.area->south, 2 * 150 / 111.19508, 1e-4);
}

TEST(MapaCommandLine, OnlyTheCsvLeavesTheSitesOut) {
  for (const MapFormat& f : mapFormats()) {
    EXPECT_EQ(f.carriesSites, f.name != "csv") << f.name;
  }
  // An unknown extension leaves `read` as an exception, while an unknown `--formato` name comes
  // back as the usage exit code.
  EXPECT_THROW(read({"E.DAT", "-o", "mapa.png"}), companion::Failure);
  EXPECT_EQ(std::get<int>(read({"E.DAT", "--formato", "png"})), companion::kExitUsage);
}

}  // namespace
}  // namespace ocultacoes::mapa
