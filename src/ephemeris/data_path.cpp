#include "ephemeris/data_path.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace ocultacoes::ephemeris {

std::string dataFilePath(const std::string& file, const std::string& installedDir,
                         const std::string& sourceDir, std::string* skipped) {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    places.push_back(program.parent_path().parent_path() / "share" / "ocultacoes" / file);
  }
  places.push_back(std::filesystem::path(installedDir) / file);
  places.push_back(std::filesystem::path(sourceDir) / file);
  for (const std::filesystem::path& place : places) {
    // What the name leads to, links followed.
    std::filesystem::file_status status = std::filesystem::status(place, error);
    if (std::filesystem::is_regular_file(status)) return place.string();
    if (skipped == nullptr || !skipped->empty() || !std::filesystem::exists(status)) continue;
    const char* what =
        std::filesystem::is_directory(status) ? "é uma pasta"
        : std::filesystem::is_fifo(status)    ? "é um FIFO"
        : std::filesystem::is_character_file(status) || std::filesystem::is_block_file(status)
            ? "é um dispositivo"
            : "não é um arquivo comum";
    *skipped = place.string() + " ignorado: " + what;
  }
  return {};
}

}  // namespace ocultacoes::ephemeris
