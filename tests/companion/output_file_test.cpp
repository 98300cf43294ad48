// Atomic output files: refusal, overwrite, and no temporary file left behind.

#include "companion/output_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "companion/cli.hpp"
#include "support/files.hpp"

// The folder's other writer at the exact instant of a publication: this
// program's own linkat, renameat and renameat2, which the output code calls,
// run a case's scripted step before or after each call reaches the kernel,
// and can play a system without /proc links, without hard links or without
// the exchange of two names.
namespace {
struct Intrusion {
  bool armed = false;
  int calls = 0;                          // linkat and rename calls since armed, from 1
  std::function<void(int, bool)> strike;  // (call, after it) -> the other writer's step
  bool noProcLinks = false;               // a link through /proc fails as without /proc
  bool noHardLinks = false;               // every link fails as on a file system without them
  bool noExchange = false;                // RENAME_EXCHANGE is refused as unsupported
};
Intrusion gIntrusion;

template <class Call>
int intercepted(Call call) {
  if (!gIntrusion.armed) return call();
  const int n = ++gIntrusion.calls;
  if (gIntrusion.strike) gIntrusion.strike(n, false);
  const int result = call();
  const int error = errno;
  if (gIntrusion.strike) gIntrusion.strike(n, true);
  errno = error;
  return result;
}

int refused(int error) {
  errno = error;
  return -1;
}
}  // namespace

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                      int flags) noexcept {
  return intercepted([&] {
    if (gIntrusion.armed && gIntrusion.noHardLinks) return refused(EPERM);
    if (gIntrusion.armed && gIntrusion.noProcLinks && std::strncmp(from, "/proc/", 6) == 0)
      return refused(ENOENT);
    return static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
  });
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) noexcept {
  return intercepted([&] {
    if (gIntrusion.armed && gIntrusion.noExchange && (flags & RENAME_EXCHANGE) != 0)
      return refused(EINVAL);
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
  });
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  return renameat2(fromFolder, from, toFolder, to, 0);
}

namespace ocultacoes::companion {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  static std::string contents(const std::string& p) { return testing::readText(p); }
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }

  // Must stay above folder_: members are initialised in declaration order, and folder_ takes its
  // value from scratch_.path().
  testing::ScratchFolder scratch_{"companion-output"};
  fs::path folder_ = scratch_.path();
};

TEST_F(OutputFileTest, WritesRefusesAndOverwrites) {
  const std::string target = path("SAIDA.csv");
  writeFileAtomically(target, "primeiro\n", false);
  EXPECT_EQ(contents(target), "primeiro\n");
  try {
    writeFileAtomically(target, "segundo\n", false);
    // Reached only when the second write does not throw. FAIL() then returns from the test, so the
    // later checks do not run on a file already overwritten.
    FAIL() << "overwrote without permission";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), target + " já existe; use --sobrescrever");
    EXPECT_EQ(failure.status, 1);
  }
  EXPECT_EQ(contents(target), "primeiro\n");
  writeFileAtomically(target, "segundo\n", true);
  EXPECT_EQ(contents(target), "segundo\n");
  EXPECT_EQ(entries(), 1u);  // no temporary file left
  const auto permissions = fs::status(target).permissions();
  EXPECT_NE(permissions & fs::perms::owner_read, fs::perms::none);
}

TEST_F(OutputFileTest, NothingUnderTheFinalNameUntilCommit) {
  const std::string target = path("novo.json");
  {
    // The inner scope makes the destructor run before the last two checks, which therefore look at
    // the folder after an abandoned write.
    OutputTarget out = OutputTarget::open(target, false);
    out.stream() << "meio arquivo";
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(entries(), 1u);  // the temporary file, in the same folder
    // Left without commit, as when the computation throws.
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, ANameThatAppearsBeforeCommitIsNotReplaced) {
  const std::string target = path("corrida.txt");
  OutputTarget out = OutputTarget::open(target, false);
  out.stream() << "nosso";
  // The name is taken after open() found it free, so the refusal has to come from commit(). The
  // unnamed ofstream is destroyed at the end of the statement, which puts its text on disk before
  // commit() runs.
  std::ofstream(target) << "de outro";
  EXPECT_THROW(out.commit(), Failure);
  EXPECT_EQ(contents(target), "de outro");
  // out is still in scope here, so the failed commit itself must have removed the temporary file;
  // the one entry is the other writer's.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, RefusesFoldersAndMissingFolders) {
  // Asked for with overwrite true, to show that the permission covers files and does not extend to
  // folders.
  EXPECT_THROW(OutputTarget::open(folder_.string(), true), Failure);
  EXPECT_THROW(OutputTarget::open(path("nao/existe.csv"), false), Failure);
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, DashIsStandardOutput) {
  OutputTarget out = OutputTarget::open("-", false);
  EXPECT_TRUE(out.isStandardOutput());
  // Compares addresses: stream() must hand out std::cout itself, not another stream over the same
  // descriptor.
  EXPECT_EQ(&out.stream(), &std::cout);
  EXPECT_TRUE(OutputTarget::open("", false).isStandardOutput());
  EXPECT_EQ(entries(), 0u);
}

TEST_F(OutputFileTest, DevicesPipesAndStandardOutputLinksAreWrittenInPlace) {
  // A device, with or without --sobrescrever, is written as "-" is.
  for (bool overwrite : {false, true}) {
    OutputTarget out = OutputTarget::open("/dev/null", overwrite);
    EXPECT_FALSE(out.isStandardOutput());
    out.stream() << "descartado\n";
    EXPECT_NO_THROW(out.commit());
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A pipe: the reader gets the bytes; the pipe stays a pipe.
  const std::string fifo = path("cano");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    OutputTarget out = OutputTarget::open(fifo, false);
    out.stream() << "pelo cano";
    out.commit();
  }
  char got[32] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 9);
  ::close(reader);
  EXPECT_EQ(std::string(got), "pelo cano");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(entries(), 1u);

  // A block device (a disk) is refused with or without --sobrescrever, and
  // so is a link to one; it is never opened.
  const std::string disk = path("disco");
  if (::mknod(disk.c_str(), S_IFBLK | 0600, ::makedev(7, 0)) == 0) {
    fs::create_symlink(disk, path("disco-ligado"));
    for (const std::string& name : {disk, path("disco-ligado")}) {
      for (bool overwrite : {false, true}) {
        try {
          OutputTarget::open(name, overwrite);
          ADD_FAILURE() << name << " was opened for writing";
        } catch (const Failure& failure) {
          EXPECT_EQ(std::string(failure.what()),
                    name + " é um dispositivo de blocos (um disco); não será escrito");
        }
      }
    }
    fs::remove(path("disco-ligado"));
    fs::remove(disk);
  }

  // A link to what standard output writes (as /dev/stdout is) is standard
  // output, never a file put in place of the link.
  const std::string link = path("saida-padrao");
  fs::create_symlink("/proc/self/fd/1", link);
  for (const std::string& name : {link, std::string("/dev/stdout")}) {
    if (!fs::is_symlink(name)) continue;
    EXPECT_TRUE(OutputTarget::open(name, true).isStandardOutput()) << name;
    EXPECT_TRUE(fs::is_symlink(name)) << name;
  }
}

TEST_F(OutputFileTest, LinksToFilesOrToNothingAreNeitherReplacedNorFollowed) {
  const std::string real = path("real.csv");
  std::ofstream(real) << "original";
  fs::create_symlink(real, path("ligacao.csv"));
  fs::create_symlink(path("nada"), path("pendente.csv"));
  for (const char* name : {"ligacao.csv", "pendente.csv"}) {
    for (bool overwrite : {false, true}) {
      try {
        writeFileAtomically(path(name), "novo", overwrite);
        ADD_FAILURE() << name << " written";
      } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("ligação simbólica"), std::string::npos)
            << failure.what();
      }
    }
    EXPECT_TRUE(fs::is_symlink(path(name)));
  }
  EXPECT_EQ(contents(real), "original");
  EXPECT_FALSE(fs::exists(path("nada")));
  EXPECT_EQ(entries(), 3u);
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissionsAndOwner) {
  const std::string target = path("privado.csv");
  std::ofstream(target) << "velho";
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode that was
  // not carried over shows up.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // Giving a file to another user takes root's rights, so ownership is checked only when the test
  // runs as root.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  }
  writeFileAtomically(target, "novo", true);
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and keeps the permission, setuid, setgid and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_EQ(contents(target), "novo");
  // A new file still gets 0666 less the umask.
  const mode_t mask = ::umask(022);
  writeFileAtomically(path("novo.csv"), "x", false);
  ::umask(mask);
  ASSERT_EQ(::stat(path("novo.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// Someone who can write in the output folder swaps every temporary name
// for a link to a file outside it, as fast as the names appear: the
// output may fail, but never lands in that file.
TEST_F(OutputFileTest, SwappingTheTemporaryForALinkNeverRedirectsTheOutput) {
  // A sibling of the watched folder, not a child: creating it raises no event there, and the test
  // has to delete it by itself at the end.
  const fs::path outside = folder_.string() + "-vitima";
  std::ofstream(outside) << "PRECIOSO";
  const int watch = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // The watch is in place before the first open(), so the creation of the first temporary file is
  // already reported.
  ASSERT_GE(::inotify_add_watch(watch, folder_.c_str(), IN_CREATE), 0);
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread attacker([&] {
    // The buffer is read through inotify_event pointers, so it needs that type's alignment. One
    // read may return several events.
    alignas(inotify_event) char events[8192];
    while (!stop) {
      pollfd p{watch, POLLIN, 0};
      // The 20 ms limit lets the loop look at stop again even when no name appears; without it
      // join() could wait for good.
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(watch, events, sizeof events);
      for (char* e = events; n > 0 && e < events + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(e);
        if (event->len > 0 && std::strstr(event->name, ".tmp-") != nullptr) {
          const std::string name = (folder_ / event->name).string();
          // Counts a swap only if both calls succeed; once the temporary has been renamed or
          // removed, unlink fails. The new link carries the same name, so it raises an event of
          // its own and is swapped again while it stands.
          if (::unlink(name.c_str()) == 0 && ::symlink(outside.c_str(), name.c_str()) == 0) ++swaps;
        }
        // Events vary in size: the name that follows the header takes len bytes, padding included.
        e += sizeof(inotify_event) + event->len;
      }
    }
  });
  int written = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string target = path("saida.csv");
    try {
      // Odd rounds allow overwriting and even ones do not, so both modes of commit() meet the
      // swaps.
      OutputTarget out = OutputTarget::open(target, i % 2 == 1);
      // Gives the other thread time to act between the creation of the temporary file and the
      // commit.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      out.stream() << "SAIDA " << i << "\n";
      out.commit();
      // A commit that returns normally promises a regular file with this round's text, "SAIDA 7"
      // and a line break for i = 7. A Failure is an accepted outcome too.
      EXPECT_EQ(contents(target), "SAIDA " + std::to_string(i) + "\n");
      EXPECT_FALSE(fs::is_symlink(target));
      ++written;
    } catch (const Failure&) {
    }
    // Clears the name for the next round, which may refuse an existing file. If the round failed
    // and nothing is there, remove() just returns false.
    fs::remove(target);
  }
  stop = true;
  // Joined before the descriptor is closed and before the outside file is read, so no swap is
  // still under way.
  attacker.join();
  ::close(watch);
  EXPECT_EQ(contents(outside.string()), "PRECIOSO") << swaps << " swaps, " << written << " written";
  // Without a single swap the check above would pass and prove nothing.
  EXPECT_GT(swaps.load(), 0);
  fs::remove(outside);
}

// The other writer strikes at one chosen instant of the publication: the
// output is published only when the final name holds our file, is never
// written through the link, and a refused output leaves the old file (or
// nothing) under the final name.
TEST_F(OutputFileTest, ATemporarySwappedAtAnyStepOfThePublicationIsRefused) {
  enum class Act { Swap, Remove, Plant };  // the temporary name: for a link, gone, a link again
  struct Step {
    int call;    // the linkat or rename call, from 1
    bool after;  // after the call returns, else just before it
    Act act;
  };
  enum class Start { New, Replacing, ReplacingNothing };  // the final name: none, "velho", none
  enum class System { Full, NoProcLinks, NoHardLinks, NoExchange };
  enum class Final { Ours, Old, Nothing, NotOurs };
  struct Case {
    const char* what;
    Start start;
    System system;
    std::vector<Step> steps;
    Final final;
  };
  const Case cases[] = {
      {"swapped before the first link",
       Start::New,
       System::Full,
       {{1, false, Act::Swap}},
       Final::Nothing},
      {"removed before the first link, a link planted after the second",
       Start::New,
       System::Full,
       {{1, false, Act::Remove}, {2, true, Act::Plant}},
       Final::Nothing},
      {"without /proc", Start::New, System::NoProcLinks, {}, Final::Ours},
      {"without /proc, swapped before the link by name",
       Start::New,
       System::NoProcLinks,
       {{2, false, Act::Swap}},
       Final::Nothing},
      {"without hard links", Start::New, System::NoHardLinks, {}, Final::Ours},
      {"without hard links, swapped before the rename",
       Start::New,
       System::NoHardLinks,
       {{3, false, Act::Swap}},
       Final::NotOurs},
      {"replacing", Start::Replacing, System::Full, {}, Final::Ours},
      {"replacing, swapped before the exchange",
       Start::Replacing,
       System::Full,
       {{1, false, Act::Swap}},
       Final::Old},
      {"replacing without the exchange", Start::Replacing, System::NoExchange, {}, Final::Ours},
      {"replacing nothing", Start::ReplacingNothing, System::Full, {}, Final::Ours},
  };
  const std::string outside = folder_.string() + "-vitima";
  const std::string target = path("saida.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(outside) << "PRECIOSO";
    if (c.start == Start::Replacing) std::ofstream(target) << "velho";
    OutputTarget out = OutputTarget::open(target, c.start != Start::New);
    out.stream() << "novo";
    std::string temporary;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().filename().string().find(".tmp-") != std::string::npos)
        temporary = entry.path().string();
    }
    ASSERT_FALSE(temporary.empty());
    gIntrusion = Intrusion{true,
                           0,
                           nullptr,
                           c.system == System::NoProcLinks,
                           c.system == System::NoHardLinks,
                           c.system == System::NoExchange};
    gIntrusion.strike = [&](int call, bool after) {
      for (const Step& step : c.steps) {
        if (step.call != call || step.after != after) continue;
        if (step.act != Act::Plant) ::unlink(temporary.c_str());
        if (step.act != Act::Remove) ::symlink(outside.c_str(), temporary.c_str());
      }
    };
    bool published = true;
    try {
      out.commit();
    } catch (const Failure& failure) {
      published = false;
      EXPECT_NE(std::string(failure.what()).find("foi trocado por outro"), std::string::npos)
          << failure.what();
    }
    gIntrusion = Intrusion{};
    EXPECT_EQ(published, c.final == Final::Ours);
    EXPECT_EQ(contents(outside), "PRECIOSO");
    const bool regular = fs::is_regular_file(fs::symlink_status(target));
    switch (c.final) {
      case Final::Ours:
        EXPECT_TRUE(regular);
        EXPECT_EQ(contents(target), "novo");
        EXPECT_EQ(entries(), 1u);  // no temporary, no old file left
        break;
      case Final::Old:
        EXPECT_TRUE(regular);
        EXPECT_EQ(contents(target), "velho");
        break;
      case Final::Nothing:
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        break;
      case Final::NotOurs:
        EXPECT_FALSE(regular && contents(target) == "novo");
        break;
    }
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove(entry.path());
  }
  fs::remove(outside);
}

// A signal whose default ends the program, in the middle of a write,
// removes the temporary file and still ends the program by that signal; the
// old file stays whole. SIGXFSZ comes from the kernel itself when the file
// passes the size limit.
TEST_F(OutputFileTest, ASignalMidWriteLeavesNoTemporaryAndTheOldFileWhole) {
  const std::string target = path("velho.csv");
  std::ofstream(target) << "velho";
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                     SIGRTMIN + 3, SIGXFSZ}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      OutputTarget out = OutputTarget::open(target, true);
      OutputTarget other = OutputTarget::open(path("outro.csv"), false);
      if (signal == SIGXFSZ) {
        const rlimit small{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &small);
        for (int i = 0; i < 100000; ++i) out.stream() << "linha nova " << i << "\n";
        out.commit();
        ::_exit(0);
      }
      for (int i = 0; i < 100000; ++i) out.stream() << "linha nova " << i << "\n";
      ::kill(::getpid(), signal);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "signal " << signal << ", status " << status;
    EXPECT_EQ(entries(), 1u) << "signal " << signal;
    EXPECT_EQ(contents(target), "velho");
  }
}

// An output folder removed while the output is written is said to be
// removed, not taken for a swapped temporary.
TEST_F(OutputFileTest, AFolderRemovedBeforeCommitIsSaidToBeRemoved) {
  const std::string target = path("pasta/saida.csv");
  fs::create_directory(path("pasta"));
  OutputTarget out = OutputTarget::open(target, false);
  out.stream() << "SAIDA\n";
  fs::remove_all(path("pasta"));
  try {
    out.commit();
    FAIL() << "published into a removed folder";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "a pasta de " + target + " foi removida; nada foi escrito");
  }
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
}  // namespace ocultacoes::companion
