#include "companion/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <streambuf>
#include <utility>
#include <vector>

#include "companion/cli.hpp"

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

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---------------------------------------------------------------------------
// Temporaries removed on every signal whose default action ends the
// process and that can be caught. The handler may only make
// async-signal-safe calls, so each live temporary is kept as a folder
// descriptor and a name in fixed storage; a slot's name is written before
// the slot is marked in use, and unmarked before the name is reused.

constexpr std::size_t kSlots = 16;
constexpr std::size_t kSlotName = 256;
struct TemporarySlot {
  std::atomic<int> dirfd{-1};  // -1: the slot is free
  char name[kSlotName] = {};
};
TemporarySlot gSlots[kSlots];
constexpr int kCleanedSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,  SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,  SIGXFSZ, SIGPIPE,
                                   SIGPOLL, SIGPWR,    SIGSYS,  SIGTRAP,  SIGABRT, SIGBUS,
                                   SIGFPE,  SIGILL,    SIGSEGV, SIGSTKFLT};

/// Every signal the handler takes: the list above and the real-time
/// signals, whose default action also ends the process.
std::vector<int> cleanedSignals() {
  std::vector<int> signals(std::begin(kCleanedSignals), std::end(kCleanedSignals));
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

extern "C" void removeTemporariesAndReraise(int signal) {
  const int saved = errno;
  for (TemporarySlot& slot : gSlots) {
    const int dirfd = slot.dirfd.exchange(-1);
    if (dirfd >= 0) ::unlinkat(dirfd, slot.name, 0);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  errno = saved;
  ::raise(signal);
}

void installSignalHandlers() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  const std::vector<int> signals = cleanedSignals();
  for (int signal : signals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0) continue;
    // A signal ignored by whoever started us (nohup) stays ignored, and a
    // handler of the program's own is left alone.
    if (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO) != 0) continue;
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndReraise;
    sigemptyset(&action.sa_mask);
    for (int other : signals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

/// The slot now holding `name` in the folder `dirfd`, or -1 when every slot
/// is taken (the temporary is then only removed by the destructor).
int registerTemporary(int dirfd, const std::string& name) {
  if (name.size() >= kSlotName) return -1;
  installSignalHandlers();
  for (std::size_t i = 0; i < kSlots; ++i) {
    TemporarySlot& slot = gSlots[i];
    if (slot.dirfd.load() != -1) continue;
    // Claim it with an impossible descriptor, fill the name, then publish.
    int expected = -1;
    if (!slot.dirfd.compare_exchange_strong(expected, -2)) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.dirfd.store(dirfd);
    return static_cast<int>(i);
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot >= 0) gSlots[slot].dirfd.store(-1);
}

/// A stream buffer over a file descriptor that remembers the first error.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(64 * 1024) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* p = pbase();
    while (p < pptr() && error_ == 0) {
      const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
      } else if (n == 0) {
        error_ = EIO;
      } else {
        p += n;
      }
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
  }

  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

/// A random name for the temporary of `base`: ".BASE.tmp-XXXXXX", the base
/// cut so that the name stays within a folder entry's 255 bytes.
std::string temporaryName(const std::string& base, std::mt19937_64& random) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = "." + base.substr(0, 200) + ".tmp-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

/// How the publication of a temporary file under its final name went.
enum class Publication {
  Published,  // the final name is our file; the temporary name is left to remove
  Moved,      // the final name is our file, renamed there: no temporary name left
  Absent,     // nothing under the final name to replace: published as a new file
  Exists,     // a file is under the final name, and was not replaced
  Swapped,    // the temporary name held something else than our file: nothing published
  Replaced,   // our file was published, and something else was under its name at once
  Failed,     // a system error, in Names::error
};

/// The temporary file of an output and its final name, in one folder.
struct Names {
  int dirfd;
  int fd;                 // our file, written through this descriptor
  const char* temporary;  // its name in the folder
  const char* base;       // the final name in the folder
  struct stat ours;       // our file's identity (device, inode)
  int error = 0;          // the system error of Publication::Failed
};

bool stillOurs(const Names& names, const char* name) {
  struct stat now {};
  return ::fstatat(names.dirfd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, names.ours);
}

/// Whether our file has no name left: someone removed or swapped its temporary name.
bool nameTaken(const Names& names) {
  struct stat now {};
  return ::fstat(names.fd, &now) == 0 && now.st_nlink == 0;
}

Publication failedWith(Names& names, int error) {
  names.error = error;
  return Publication::Failed;
}

/// Publishes our file under a final name that holds nothing, never
/// replacing what appears there meanwhile.
///
/// Notes:
/// 1. The first way is a hard link of the descriptor's own file, through
///    /proc: it links our file whatever its temporary name holds now. It
///    fails with ENOENT both where /proc is missing and where our file lost
///    its name; only the first falls back to the name.
/// 2. A link or a rename by name takes whatever the name holds at that
///    instant, so the final name is checked afterwards; a link made of
///    something else is taken back while both names still hold it.
/// 3. A file system without hard links gets a rename that never replaces,
///    or where even that is missing, a rename after a last check.
Publication linkNew(Names& names) {
  const std::string self = "/proc/self/fd/" + std::to_string(names.fd);
  if (::linkat(AT_FDCWD, self.c_str(), names.dirfd, names.base, AT_SYMLINK_FOLLOW) == 0) {
    return stillOurs(names, names.base) ? Publication::Published : Publication::Replaced;
  }
  if (errno == EEXIST) {
    return Publication::Exists;
  }
  if (nameTaken(names)) {
    return Publication::Swapped;
  }
  if (::linkat(names.dirfd, names.temporary, names.dirfd, names.base, 0) == 0) {
    if (stillOurs(names, names.base)) {
      return Publication::Published;
    }
    struct stat linked {};
    struct stat source {};
    if (::fstatat(names.dirfd, names.base, &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstatat(names.dirfd, names.temporary, &source, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(linked, source)) {
      ::unlinkat(names.dirfd, names.base, 0);
    }
    return Publication::Swapped;
  }
  const int linkError = errno;
  if (linkError == EEXIST) {
    return Publication::Exists;
  }
  if (linkError == ENOENT || nameTaken(names)) {
    return Publication::Swapped;
  }
  if (::renameat2(names.dirfd, names.temporary, names.dirfd, names.base, RENAME_NOREPLACE) != 0) {
    const int renameError = errno;
    if (renameError == EEXIST) {
      return Publication::Exists;
    }
    if (renameError == ENOENT) {
      return Publication::Swapped;
    }
    if (renameError != EINVAL && renameError != ENOSYS) {
      return failedWith(names, renameError);
    }
    struct stat info {};
    if (::fstatat(names.dirfd, names.base, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      return Publication::Exists;
    }
    if (::renameat(names.dirfd, names.temporary, names.dirfd, names.base) != 0) {
      return errno == ENOENT ? Publication::Swapped : failedWith(names, errno);
    }
  }
  return stillOurs(names, names.base) ? Publication::Moved : Publication::Swapped;
}

/// Puts our file under a final name that holds a file, in one step that
/// exchanges the two names: if the final name then holds something else
/// than our file (the temporary was swapped), the names are exchanged back
/// and the old file is there again. Absent when the final name holds
/// nothing; a plain rename where the file system cannot exchange names.
Publication replaceExisting(Names& names) {
  if (::renameat2(names.dirfd, names.temporary, names.dirfd, names.base, RENAME_EXCHANGE) == 0) {
    if (stillOurs(names, names.base)) {  // the old file is left
      return Publication::Published;
    }
    ::renameat2(names.dirfd, names.temporary, names.dirfd, names.base, RENAME_EXCHANGE);
    return Publication::Swapped;
  }
  const int error = errno;
  if (error == ENOENT) {
    return nameTaken(names) ? Publication::Swapped : Publication::Absent;
  }
  if (error != EINVAL && error != ENOSYS) {
    return failedWith(names, error);
  }
  if (::renameat(names.dirfd, names.temporary, names.dirfd, names.base) != 0) {
    return errno == ENOENT ? Publication::Swapped : failedWith(names, errno);
  }
  return stillOurs(names, names.base) ? Publication::Moved : Publication::Swapped;
}

}  // namespace

/// The open output: a temporary file in a folder, or a device written in place.
struct OutputTarget::Sink {
  int dirfd = -1;
  int fd = -1;
  bool inPlace = false;
  std::string temporary;  // name in the folder, "" once published or removed
  std::string base;       // the final name in the folder
  int slot = -1;
  DescriptorBuffer buffer{-1};
  std::ostream out{nullptr};

  explicit Sink(int descriptor) : fd(descriptor), buffer(descriptor) { out.rdbuf(&buffer); }
  ~Sink() {
    removeTemporary();
    if (fd >= 0) ::close(fd);
    if (dirfd >= 0) ::close(dirfd);
  }
  void removeTemporary() noexcept {
    if (temporary.empty()) return;
    forgetTemporary(slot);
    slot = -1;
    ::unlinkat(dirfd, temporary.c_str(), 0);
    temporary.clear();
  }
  void published() noexcept {
    forgetTemporary(slot);
    slot = -1;
    temporary.clear();
  }
};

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
  std::string message =
      "-o " + outputPath + ": nenhum formato tem a extensão " + extension + "; use ";
  if (formats.size() > 1) message += "--formato " + names + ", ou ";
  throw Failure(message + "um nome terminado em " + extensions, kExitUsage);
}

OutputTarget::OutputTarget() = default;

OutputTarget OutputTarget::open(const std::string& pathOrDash, bool overwrite) {
  OutputTarget target;
  if (pathOrDash.empty() || pathOrDash == "-") return target;
  target.path_ = pathOrDash;
  target.overwrite_ = overwrite;
  const std::string base = baseNameOf(pathOrDash);
  if (base.empty() || base == "." || base == "..") throw Failure(pathOrDash + " é uma pasta");

  const std::string folder = folderOf(pathOrDash);
  const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) fail("não foi possível criar um arquivo temporário para", pathOrDash, errno);
  struct FolderGuard {
    int fd;
    ~FolderGuard() {
      if (fd >= 0) ::close(fd);
    }
  } guard{dirfd};

  struct stat entry {};
  bool exists = false;
  if (::fstatat(dirfd, base.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    exists = true;
    struct stat reached {};
    const bool link = S_ISLNK(entry.st_mode);
    const bool reaches = !link || ::fstatat(dirfd, base.c_str(), &reached, 0) == 0;
    if (!link) reached = entry;
    if (reaches && S_ISDIR(reached.st_mode)) throw Failure(pathOrDash + " é uma pasta");
    struct stat standardOutput {};
    if (link && reaches && ::fstat(STDOUT_FILENO, &standardOutput) == 0 &&
        sameFile(reached, standardOutput)) {
      target.path_.clear();  // /dev/stdout and the like: the file standard output writes
      return target;
    }
    if (reaches && S_ISBLK(reached.st_mode)) {
      // A disk or a partition: written in place it would lose its first
      // blocks (the partition table), whatever --sobrescrever says.
      throw Failure(pathOrDash + " é um dispositivo de blocos (um disco); não será escrito");
    }
    if (reaches && !S_ISREG(reached.st_mode)) {
      // A character device or pipe (or a link to one): written in place, as
      // "-" is.
      const int fd = ::openat(dirfd, base.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) fail("não foi possível abrir", pathOrDash, errno);
      struct stat opened {};
      if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode) ||
          S_ISBLK(opened.st_mode)) {
        ::close(fd);
        throw Failure(pathOrDash + " mudou enquanto era aberto; não será escrito");
      }
      target.sink_ = std::make_unique<Sink>(fd);
      target.sink_->inPlace = true;
      return target;
    }
    if (link) {
      throw Failure(pathOrDash + " é uma ligação simbólica" + (reaches ? "" : " sem destino") +
                    "; não será substituída nem seguida");
    }
    if (!overwrite) throw Failure(pathOrDash + " já existe; use --sobrescrever");
  } else if (errno != ENOENT) {
    fail("não foi possível examinar", pathOrDash, errno);
  }

  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                         static_cast<std::uint64_t>(::getpid()));
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporaryName(base, random);
    fd = ::openat(dirfd, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) fail("não foi possível criar um arquivo temporário para", pathOrDash, errno);
  target.sink_ = std::make_unique<Sink>(fd);
  Sink& sink = *target.sink_;
  sink.dirfd = std::exchange(guard.fd, -1);
  sink.temporary = temporary;
  sink.base = base;
  sink.slot = registerTemporary(sink.dirfd, temporary);
  if (exists) {
    // The replacement keeps what the old file had: owner and group where
    // allowed (root, or a group of one's own), then the permission bits.
    // Failing both leaves the new file one's own, as a new file would be.
    if (::fchown(fd, entry.st_uid, entry.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), entry.st_gid) != 0) {
    }
    ::fchmod(fd, entry.st_mode & 0777);
  } else {
    ::fchmod(fd, 0666 & ~currentUmask());
  }
  return target;
}

OutputTarget::OutputTarget(OutputTarget&& other) noexcept
    : path_(std::move(other.path_)),
      overwrite_(other.overwrite_),
      committed_(other.committed_),
      sink_(std::move(other.sink_)) {}

OutputTarget& OutputTarget::operator=(OutputTarget&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    overwrite_ = other.overwrite_;
    committed_ = other.committed_;
    sink_ = std::move(other.sink_);
  }
  return *this;
}

OutputTarget::~OutputTarget() {
  discard();
}

void OutputTarget::discard() noexcept {
  sink_.reset();
}

std::ostream& OutputTarget::stream() {
  return sink_ ? sink_->out : std::cout;
}

void OutputTarget::commit() {
  if (committed_) return;
  if (!sink_) {
    std::cout.flush();
    if (!std::cout) throw Failure("erro ao escrever na saída padrão");
    committed_ = true;
    return;
  }
  Sink& sink = *sink_;
  sink.out.flush();
  if (!sink.out || sink.buffer.error() != 0) {
    const int error = sink.buffer.error();
    discard();
    if (error == 0 || error == ENOSPC)
      throw Failure("erro ao escrever " + path_ + " (disco cheio?)");
    fail("erro ao escrever", path_, error);
  }
  if (sink.inPlace) {
    committed_ = true;
    sink_.reset();
    return;
  }
  if (::fsync(sink.fd) != 0) {
    const int error = errno;
    discard();
    fail("erro ao gravar no disco", path_, error);
  }
  struct stat ours {};
  ::fstat(sink.fd, &ours);
  Names names{sink.dirfd, sink.fd, sink.temporary.c_str(), sink.base.c_str(), ours};
  // Whatever is under the temporary name now must still be our file: a
  // name swapped for a link is refused instead of being published.
  Publication outcome =
      stillOurs(names, names.temporary) ? Publication::Absent : Publication::Swapped;
  for (int attempt = 0; attempt < 3 && outcome == Publication::Absent; ++attempt) {
    if (overwrite_) {
      outcome = replaceExisting(names);
    }
    if (outcome == Publication::Absent) {
      outcome = linkNew(names);
    }
    // A file that appeared between the two steps is replaced in turn.
    if (outcome == Publication::Exists && overwrite_ && attempt < 2) {
      outcome = Publication::Absent;
    }
  }
  switch (outcome) {
    case Publication::Published:
      sink.removeTemporary();  // the second name of our file, or the old file
      break;
    case Publication::Moved:
      sink.published();
      break;
    case Publication::Exists:
      discard();
      throw Failure(path_ + " já existe; use --sobrescrever");
    case Publication::Swapped:
    case Publication::Absent: {
      // A folder removed meanwhile has no links left: nothing was swapped.
      struct stat folder {};
      const bool removed = ::fstat(sink.dirfd, &folder) == 0 && folder.st_nlink == 0;
      sink.published();  // the temporary name is not ours any more: leave it alone
      discard();
      if (removed) {
        throw Failure("a pasta de " + path_ + " foi removida; nada foi escrito");
      }
      throw Failure("o arquivo temporário de " + path_ +
                    " foi trocado por outro; nada foi escrito");
    }
    case Publication::Replaced:
      discard();
      throw Failure("o arquivo temporário de " + path_ +
                    " foi trocado por outro durante a publicação");
    case Publication::Failed: {
      const int error = names.error;
      discard();
      fail("não foi possível escrever", path_, error);
    }
  }
  committed_ = true;
  // Folders on some file systems cannot be synced; that is not a failure.
  ::fsync(sink.dirfd);
  sink_.reset();
}

void writeFileAtomically(const std::string& path, std::string_view content, bool overwrite) {
  OutputTarget target = OutputTarget::open(path, overwrite);
  target.stream().write(content.data(), static_cast<std::streamsize>(content.size()));
  target.commit();
}

}  // namespace ocultacoes::companion
