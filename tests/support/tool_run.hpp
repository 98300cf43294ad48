#pragma once

#include <map>
#include <string>
#include <vector>

namespace ocultacoes::testing {

/// What one run of a command gave.
struct ToolRun {
  std::string out;  // standard output
  std::string err;  // standard error
  int status;       // exit status, or 128 + signal
};

/// Runs `program` with `arguments` in `directory`, standard input empty.
/// `environment` sets (or, with an empty value, removes) variables for the run.
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& directory,
                const std::map<std::string, std::string>& environment = {});

/// A new empty folder under the system's temporary folder, removed with
/// everything in it at destruction.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readText(const std::string& path);

}  // namespace ocultacoes::testing
