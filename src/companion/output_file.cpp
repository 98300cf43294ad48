#include "companion/output_file.hpp"

#include "companion/cli.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ocultacoes::companion {

namespace {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int errorNumber) {
  throw Failure(what + " " + path + ": " + systemErrorText(errorNumber));
}

/// fsync of a file or folder by name; the error number, or 0.
int syncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Folders on some file systems cannot be synced; that is not a failure.
  return (result == EINVAL || result == EBADF) && (flags & O_DIRECTORY) ? 0 : result;
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

bool hasExtension(std::string_view path, std::string_view extension) {
  if (path.size() < extension.size()) return false;
  const std::string_view tail = path.substr(path.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) !=
        std::tolower(static_cast<unsigned char>(extension[i])))
      return false;
  }
  return true;
}

std::string outputFormat(std::string_view chosen, const std::string& outputPath,
                         const std::vector<OutputFormat>& formats) {
  if (!chosen.empty()) return std::string(chosen);
  if (outputPath.empty() || outputPath == "-") return std::string(formats.front().name);
  const std::string extension = std::filesystem::path(outputPath).extension().string();
  if (extension.empty() || extension == ".") return std::string(formats.front().name);
  std::string names;
  std::string extensions;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    const char* separator = i == 0 ? "" : i + 1 == formats.size() ? " ou " : ", ";
    names += separator + std::string(formats[i].name);
    for (std::string_view known : formats[i].extensions) {
      if (hasExtension(extension, known)) return std::string(formats[i].name);
      extensions += (extensions.empty() ? "" : ", ") + std::string(known);
    }
  }
  std::string message = "-o " + outputPath + ": nenhum formato tem a extensão " + extension + "; use ";
  if (formats.size() > 1) message += "--formato " + names + ", ou ";
  throw Failure(message + "um nome terminado em " + extensions, kExitUsage);
}

std::string systemErrorText(int errorNumber) {
  switch (errorNumber) {
    case ENOENT: return "arquivo ou pasta não existe";
    case ENOTDIR: return "um componente do caminho não é uma pasta";
    case EACCES: case EPERM: return "permissão negada";
    case EEXIST: return "já existe";
    case EISDIR: return "é uma pasta";
    case ENOSPC: return "não há espaço no disco";
    case EDQUOT: return "cota de disco excedida";
    case EROFS: return "sistema de arquivos somente de leitura";
    case ENAMETOOLONG: return "nome longo demais";
    case EIO: return "erro de entrada e saída";
    case EMFILE: case ENFILE: return "arquivos abertos demais";
    case ELOOP: return "ligações simbólicas demais";
    case EXDEV: return "pastas em sistemas de arquivos diferentes";
    case EPIPE: return "a saída foi fechada";
    default: return "erro do sistema " + std::to_string(errorNumber);
  }
}

OutputTarget OutputTarget::open(const std::string& pathOrDash, bool overwrite) {
  OutputTarget target;
  if (pathOrDash.empty() || pathOrDash == "-") return target;
  target.path_ = pathOrDash;
  target.overwrite_ = overwrite;

  struct stat info {};
  if (::lstat(pathOrDash.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw Failure(pathOrDash + " é uma pasta");
    if (!overwrite) throw Failure(pathOrDash + " já existe; use --sobrescrever");
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
      throw Failure(pathOrDash + " não é um arquivo comum; não será substituído");
  } else if (errno != ENOENT) {
    fail("não foi possível examinar", pathOrDash, errno);
  }

  std::string pattern = folderOf(pathOrDash) + "/." + baseNameOf(pathOrDash) + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) fail("não foi possível criar um arquivo temporário para", pathOrDash, errno);
  target.temporary_ = name.data();
  ::fchmod(fd, 0666 & ~currentUmask());
  ::close(fd);
  target.file_ = std::make_unique<std::ofstream>(target.temporary_, std::ios::binary | std::ios::trunc);
  if (!*target.file_) {
    const int error = errno;
    target.discard();
    fail("não foi possível abrir", target.temporary_, error);
  }
  return target;
}

OutputTarget::OutputTarget(OutputTarget&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      overwrite_(other.overwrite_),
      committed_(other.committed_),
      file_(std::move(other.file_)) {}

OutputTarget& OutputTarget::operator=(OutputTarget&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    temporary_ = std::exchange(other.temporary_, {});
    overwrite_ = other.overwrite_;
    committed_ = other.committed_;
    file_ = std::move(other.file_);
  }
  return *this;
}

OutputTarget::~OutputTarget() { discard(); }

void OutputTarget::discard() noexcept {
  file_.reset();
  if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::ostream& OutputTarget::stream() { return file_ ? static_cast<std::ostream&>(*file_) : std::cout; }

void OutputTarget::commit() {
  if (committed_) return;
  if (!file_) {
    std::cout.flush();
    if (!std::cout) throw Failure("erro ao escrever na saída padrão");
    committed_ = true;
    return;
  }
  file_->flush();
  const bool written = static_cast<bool>(*file_);
  file_->close();
  if (!written || file_->fail()) {
    discard();
    throw Failure("erro ao escrever " + path_ + " (disco cheio?)");
  }
  file_.reset();
  if (const int error = syncPath(temporary_, O_WRONLY)) {
    discard();
    fail("erro ao gravar no disco", path_, error);
  }
  if (overwrite_) {
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      const int error = errno;
      discard();
      fail("não foi possível escrever", path_, error);
    }
  } else if (::link(temporary_.c_str(), path_.c_str()) == 0) {
    ::unlink(temporary_.c_str());
  } else {
    const int error = errno;
    if (error == EEXIST) {
      discard();
      throw Failure(path_ + " já existe; use --sobrescrever");
    }
    // No hard links here (some file systems): check once more and rename.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0) {
      discard();
      throw Failure(path_ + " já existe; use --sobrescrever");
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      const int renameError = errno;
      discard();
      fail("não foi possível escrever", path_, renameError);
    }
  }
  committed_ = true;
  temporary_.clear();
  syncPath(folderOf(path_), O_RDONLY | O_DIRECTORY);
}

void writeFileAtomically(const std::string& path, std::string_view content, bool overwrite) {
  OutputTarget target = OutputTarget::open(path, overwrite);
  target.stream().write(content.data(), static_cast<std::streamsize>(content.size()));
  target.commit();
}

}  // namespace ocultacoes::companion
