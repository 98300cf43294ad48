#include "ephemeris/data_path.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace ocultacoes::ephemeris {

std::string dataFilePath(const std::string& file, const std::string& installedDir,
                         const std::string& sourceDir) {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    places.push_back(program.parent_path().parent_path() / "share" / "ocultacoes" / file);
  }
  places.push_back(std::filesystem::path(installedDir) / file);
  places.push_back(std::filesystem::path(sourceDir) / file);
  for (const std::filesystem::path& place : places) {
    if (std::filesystem::is_regular_file(place, error)) return place.string();
  }
  return {};
}

}  // namespace ocultacoes::ephemeris
