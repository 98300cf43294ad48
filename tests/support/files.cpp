#include "support/files.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ocultacoes::testing {

ScratchFolder::ScratchFolder(const std::string& tag) {
  // mkdtemp makes the name unique among all processes; the tag only tells
  // whose folder it was. The name is kept short: it shows in messages and
  // tables the tests compare.
  std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern);
  }
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string folderWithOnly(const ScratchFolder& folder, const std::string& directory,
                           const std::vector<std::string>& files) {
  for (const std::string& name : files) {
    std::filesystem::create_symlink(std::filesystem::path(directory) / name,
                                    std::filesystem::path(folder.path()) / name);
  }
  return folder.path();
}

std::string sourceDir() {
  return OCULTACOES_SOURCE_DIR;
}

}  // namespace ocultacoes::testing
