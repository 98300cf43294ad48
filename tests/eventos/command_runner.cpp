#include "eventos/command_runner.hpp"

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "companion/iso_time.hpp"
#include "support/run_program.hpp"
#include "support/tool_run.hpp"

namespace ocultacoes::eventos::testing {

namespace fs = std::filesystem;

std::string freshFolder(const std::string& tag) {
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("eventos-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string testCatalogue() {
  return std::string(OCULTACOES_SOURCE_DIR) + "/tests/eventos/data/catalogo.csv";
}

CommandResult runEventos(const std::vector<std::string>& arguments, const std::string& directory) {
  ocultacoes::testing::ToolRun run = ocultacoes::testing::runTool(
      OCULTACOES_EVENTOS_BINARY, arguments, directory.empty() ? "." : directory);
  return {run.status, run.out, run.err};
}

std::vector<ProgramContact> programContacts(const std::string& datPath, double latitude,
                                            double longitudeWest, double heightMetres) {
  std::string folder = freshFolder("program");
  fs::path dat(datPath);
  fs::copy_file(dat, fs::path(folder) / dat.filename());
  std::string typed = dat.stem().string();
  std::ostringstream answers;
  answers.precision(10);
  answers << typed << "\n0\nSitio\n" << latitude << "\n" << longitudeWest << "\n" << heightMetres
          << "\nN\n";
  ocultacoes::testing::RunResult run = ocultacoes::testing::runProgram(folder, answers.str());
  fs::remove_all(folder);
  // "Imersao      0:33:41.2   88.59  219.28   45.89"; hours may be negative,
  // the minutes and seconds then count upward from the floor hour.
  std::regex line(R"((Imersao|Emersao)\s+(-?\d+):\s*(\d+):\s*(\d+\.\d)\s+(\d+\.\d+))");
  std::vector<ProgramContact> contacts;
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), line);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    double hours = std::stod(m[2]) + std::stod(m[3]) / 60 + std::stod(m[4]) / 3600;
    contacts.push_back({hours, std::stod(m[5])});
  }
  EXPECT_EQ(contacts.size(), 2u) << run.output;
  return contacts;
}

double hoursFrom(const std::string& day, const std::string& isoUt) {
  std::optional<companion::CalendarDate> date = companion::parseIsoDate(day);
  std::optional<double> jd = companion::parseIsoInstant(isoUt);
  EXPECT_TRUE(date && jd) << day << " " << isoUt;
  if (!date || !jd) {
    return 0;
  }
  return (*jd - companion::julianDay(*date)) * 24;
}

}  // namespace ocultacoes::eventos::testing
