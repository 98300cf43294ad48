#pragma once

#include <string>
#include <vector>

namespace ocultacoes::testing {

/// A new empty folder under the system's temporary folder, removed with
/// everything in it at destruction. Its name holds `tag` and a part made
/// unique by the system, so that tests run side by side (in one process or
/// many) never share a file.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag = "ocultacoes-teste");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Writes `text` as the whole content of the file at `path`, byte for byte.
void writeText(const std::string& path, const std::string& text);

/// The whole content of a file, byte for byte; empty when it cannot be read.
std::string readText(const std::string& path);

/// Links in `folder` to only the `files` of `directory`: the ephemeris
/// files a test names, whatever else is installed beside them. The path of
/// the folder.
std::string folderWithOnly(const ScratchFolder& folder, const std::string& directory,
                           const std::vector<std::string>& files);

/// The folder of the sources.
std::string sourceDir();

}  // namespace ocultacoes::testing
