// ocultacoes-locais with its standard error on a terminal: the progress bar
// is drawn there, and a bad row's message does not run into it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/map_checks.hpp"

namespace ocultacoes::testing {
namespace {

struct TerminalRun {
  int status = -1;
  std::string terminal;  // all that was written on the terminal
};

/// The command with standard error on a new pseudo-terminal and standard
/// output on /dev/null, or on the same terminal when `outputToo`.
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, bool outputToo = false) {
  TerminalRun run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
  const char* slaveName = ::ptsname(master);
  const int slave = slaveName ? ::open(slaveName, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) return run;
  const pid_t pid = startProcess(arguments, {}, -1, outputToo ? slave : -1, slave);
  ::close(slave);
  run.terminal = readToEnd(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = exitStatus(status);
  return run;
}

/// A table of 5000 good sites, then a bad one (line 5002): enough good
/// rows for the bar to be drawn before it.
std::filesystem::path writeSites(const ScratchFolder& folder) {
  const std::filesystem::path sites = folder.file("locais.csv");
  std::ofstream out(sites);
  out << "nome,latitude,longitude,altitude\n";
  for (int i = 0; i < 5000; ++i) out << "L" << i << ",-15.8,-47.9,1172\n";
  out << "Ruim,91,0,0\n";
  return sites;
}

TEST(LocaisTerminal, ABadRowIsToldOnALineOfItsOwnUnderTheBar) {
  ScratchFolder scratch("locais-terminal");
  const std::filesystem::path sites = writeSites(scratch);
  TerminalRun run = runOnTerminal(
      {OCULTACOES_LOCAIS, sourcePath("examples/ELN26JAN.DAT"), sites.string(), "-o", "-"});
  EXPECT_EQ(run.status, 1);
  const std::string message = "ocultacoes-locais: " + sites.string() + ":5002: latitude";
  const std::size_t at = run.terminal.find(message);
  ASSERT_NE(at, std::string::npos) << run.terminal;
  ASSERT_NE(run.terminal.find("locais "), std::string::npos) << run.terminal;  // the bar was drawn
  // The bar's line is erased (carriage return, erase to the end) first.
  EXPECT_EQ(run.terminal.substr(at - 4, 4), "\r\x1b[K") << run.terminal.substr(0, at);
}

TEST(LocaisTerminal, NoBarWhenTheRowsGoToTheSameTerminal) {
  // The rows written on the terminal would land on the bar's line.
  ScratchFolder scratch("locais-terminal");
  const std::filesystem::path sites = writeSites(scratch);
  TerminalRun run = runOnTerminal({OCULTACOES_LOCAIS, sourcePath("examples/ELN26JAN.DAT"),
                                   sites.string(), "--formato", "tabela"},
                                  true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.terminal.find("\x1b[K"), std::string::npos);
  EXPECT_NE(run.terminal.find("L4999 "), std::string::npos);
}

}  // namespace
}  // namespace ocultacoes::testing
