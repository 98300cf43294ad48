#include "eventos/command_runner.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "companion/iso_time.hpp"
#include "support/run_program.hpp"

namespace ocultacoes::eventos::testing {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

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
  std::string scratch = freshFolder("run");
  fs::path outPath = fs::path(scratch) / "out";
  fs::path errPath = fs::path(scratch) / "err";
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    std::vector<char*> argv;
    std::string name = "ocultacoes-eventos";
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    ::execv(OCULTACOES_EVENTOS_BINARY, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  CommandResult result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                       slurp(outPath), slurp(errPath)};
  fs::remove_all(scratch);
  return result;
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
