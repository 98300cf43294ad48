/*
 * Runs the built programs as child processes and turns what they print into values the tests can
 * compare. runEventos starts the search command, while programContacts drives the interactive
 * program with typed answers and picks the contacts out of its report. hoursFrom puts an ISO
 * instant on the scale of those contacts, hours from 0 h of a day, so the two can be subtracted.
 */
#include "eventos/command_runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "companion/iso_time.hpp"

namespace ocultacoes::eventos::testing {

namespace fs = std::filesystem;

std::string testCatalogue() {
  return std::string(OCULTACOES_SOURCE_DIR) + "/tests/eventos/data/catalogo.csv";
}

RunResult runEventos(const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<std::string> argv{OCULTACOES_EVENTOS_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ocultacoes::testing::runCommand(argv, {}, {.directory = directory});
}

std::vector<ProgramContact> programContacts(const std::string& datPath, double latitude,
                                            double longitudeWest, double heightMetres) {
  ScratchFolder scratch("eventos-program");
  const std::string folder = scratch.path();
  fs::path dat(datPath);
  fs::copy_file(dat, fs::path(folder) / dat.filename());
  std::string typed = dat.stem().string();
  std::ostringstream answers;
  // The default of six digits would cut -21.764212 to -21.7642.
  answers.precision(10);
  // One line per prompt, in the order the program asks; a changed prompt shifts the later answers.
  answers << typed << "\n0\nSitio\n"
          << latitude << "\n"
          << longitudeWest << "\n"
          << heightMetres << "\nN\n";
  RunResult run = ocultacoes::testing::runCommand({OCULTACOES_BINARY}, answers.str(),
                                                  {.directory = folder, .timeoutSeconds = 10});
  // "Imersao      0:33:41.2   88.59  219.28   45.89"; hours may be negative,
  // the minutes and seconds then count upward from the floor hour.
  std::regex line(R"((Imersao|Emersao)\s+(-?\d+):\s*(\d+):\s*(\d+\.\d)\s+(\d+\.\d+))");
  std::vector<ProgramContact> contacts;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    // Minutes and seconds are added even to negative hours: -1:30:00.0 is -1 + 0.5 = -0.5 h.
    double hours = std::stod(m[2]) + std::stod(m[3]) / 60 + std::stod(m[4]) / 3600;
    contacts.push_back({hours, std::stod(m[5])});
  }
  // Does not stop the caller, who must check the size before indexing.
  EXPECT_EQ(contacts.size(), 2u) << run.out;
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
