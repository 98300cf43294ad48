/*
 * Looks for a data file in up to three places, in order of preference, and reads a file whole into
 * memory. The search looks only at what kind of thing each path leads to and doesn't open it. A
 * file that is found but can't be read therefore fails in the reader, and the search doesn't pass
 * on to another copy.
 */
#include "ephemeris/data_path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ephemeris/ephemeris_error.hpp"
#include "sky/system_error.hpp"

namespace ocultacoes::ephemeris {

std::string dataFilePath(const std::string& file, const std::string& installedDir,
                         const std::string& sourceDir, std::string* skipped) {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // For /opt/x/bin/prog the first parent_path gives /opt/x/bin and the second /opt/x. If the
    // link can't be read, this place is left out.
    places.push_back(program.parent_path().parent_path() / "share" / "ocultacoes" / file);
  }
  places.push_back(std::filesystem::path(installedDir) / file);
  places.push_back(std::filesystem::path(sourceDir) / file);
  for (const std::filesystem::path& place : places) {
    // What the name leads to, links followed.
    std::filesystem::file_status status = std::filesystem::status(place, error);
    if (std::filesystem::is_regular_file(status)) return place.string();
    // Text already in *skipped, even from before the call, is kept, so only the first obstacle is
    // told.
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

std::string readDataFile(const std::string& path, const std::string& what) {
  const auto unreadable = [&](int error) {
    return EphemerisError(what + " " + path + " ilegível: " + sky::systemErrorText(error));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw unreadable(errno);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw unreadable(errno);
  }
  std::string bytes;
  // The size is only a hint to save reallocations; the loop below reads until read returns 0.
  bytes.reserve(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) {
      break;
    }
    if (n < 0) {
      // A signal arrived before any byte was read, so the read is simply repeated.
      if (errno == EINTR) {
        continue;
      }
      throw unreadable(errno);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace ocultacoes::ephemeris
