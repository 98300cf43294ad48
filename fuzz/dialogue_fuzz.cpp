// The whole dialogue: an arbitrary elements file and an arbitrary stream of
// answers, driven through the in-memory console. The input is the bytes of
// the elements file, the separator "\n--ANSWERS--\n", then the answers that
// follow the file name (which the target types itself: the absolute path of
// the file it has written). Without the separator every byte is the file
// and the input ends at the first question after it.
//
// Findings: a crash or sanitizer report, an exception other than the
// program's own stop, "nan" or "inf" (in any case) on a line other than the
// event title, and a hang (libFuzzer's -timeout). A huge number of points in
// a limit table is a long but finite task the user asked for: the console
// stops the run after kMaxLines lines so that each input stays quick.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/memory_console.hpp"
#include "dialogue/program.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/texts.hpp"
#include "elements/element_file.hpp"

namespace {

constexpr std::string_view kSeparator = "\n--ANSWERS--\n";
constexpr int kMaxLines = 400;

struct LineBudgetSpent {};

void finding(const char* what, std::string_view line) {
  std::fprintf(stderr, "dialogue: %s: [%.*s]\n", what, static_cast<int>(line.size()), line.data());
  std::abort();
}

bool holdsNonFiniteWord(std::string_view line) {
  std::string lower(line);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

/// The in-memory console, with every written line checked and counted.
class CheckedConsole final : public ocultacoes::Console {
 public:
  CheckedConsole(std::string input, std::string title)
      : inner_(std::move(input)), title_(std::move(title)) {}

  void clearScreen() override { inner_.clearScreen(); }
  void writeLine(std::string_view text) override {
    if (++lines_ > kMaxLines) {
      throw LineBudgetSpent{};
    }
    if (text != title_ && holdsNonFiniteWord(text)) {
      finding("a line with nan or inf", text);
    }
    inner_.writeLine(text);
  }
  std::optional<std::string> readAnswer(std::string_view prompt) override {
    return inner_.readAnswer(prompt);
  }

 private:
  ocultacoes::MemoryConsole inner_;
  std::string title_;
  int lines_ = 0;
};

/// A folder of this process, named in upper case so that the upper-cased
/// typed name finds it; the elements file is written there for each input,
/// and both are removed when the process ends normally.
const std::string& workFolder() {
  // Never destroyed, so that the clean-up at exit can still read it.
  static const std::string* folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    auto* path = new std::string(base + "/OCULTACOES_FUZZ_" + std::to_string(::getpid()));
    ::mkdir(path->c_str(), 0700);
    std::atexit([] {
      std::remove((workFolder() + "/E.DAT").c_str());
      ::rmdir(workFolder().c_str());
    });
    return path;
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t cut = bytes.find(kSeparator);
  std::string_view file = bytes.substr(0, cut);
  std::string_view answers =
      cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + kSeparator.size());

  const std::string path = workFolder() + "/E.DAT";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  std::optional<ocultacoes::ElementSet> elements = ocultacoes::parseElements(file);
  std::string title =
      elements ? std::string(ocultacoes::texts::kTitlePrefix) + elements->title : std::string();

  std::string typed = workFolder() + "/E\n";
  CheckedConsole console(typed + std::string(answers), title);
  try {
    int status = 0;
    try {
      ocultacoes::runProgram(console);
    } catch (const ocultacoes::ProgramStop& stop) {
      status = ocultacoes::endWithStop(console, stop);
    }
    if (status < 0 || status > 255) {
      finding("an exit status out of range", std::to_string(status));
    }
  } catch (const LineBudgetSpent&) {
  }
  return 0;
}
