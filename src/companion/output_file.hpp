#pragma once

#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sky/system_error.hpp"

namespace ocultacoes::companion {

/// Where a command writes its output: standard output ("-" or an empty
/// path), a device or pipe written in place, or a file written through a
/// temporary file in the same folder, flushed to disk and published under
/// the final name by commit(), so that a failure never leaves half a file
/// under the final name.
///
///   OutputTarget out = OutputTarget::open(path, overwrite);
///   out.stream() << ...;
///   out.commit();
///
/// Notes:
/// 1. The folder is opened once; the temporary file is created in it
///    (O_EXCL, never following a link) and written only through the one
///    descriptor created, so that nobody who can write in the folder can
///    send the output elsewhere by swapping names. It is published
///    relative to the folder's descriptor.
/// 2. An existing character device or pipe (or a link to one: /dev/null,
///    a terminal, a FIFO) is written in place, as "-" is; a link to the
///    file standard output already writes is standard output.
/// 3. open() refuses (Failure) a folder, a block device (a disk, always),
///    a symbolic link to a file or to nothing (it is never replaced nor
///    followed into a swap), and an existing regular file unless
///    `overwrite`.
/// 4. Without overwrite the final step is a hard link of the descriptor's
///    own file, which fails if the name appeared meanwhile; where links are
///    not possible, a rename that never replaces. With overwrite the old
///    file and the temporary exchange names, and are exchanged back if the
///    temporary name no longer held our file. Success means the final name
///    holds our file: a temporary name swapped at any step is refused.
/// 5. A regular file replaced keeps its permissions (and owner and group
///    where the user may give them); a new file gets 0666 less the umask.
///    Other hard links to the old file keep the old contents.
/// 6. The destructor without commit() removes the temporary file, and so
///    does every catchable signal whose default ends the program (SIGINT,
///    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ ...), before the
///    signal ends it. A signal a caller ignores or handles is left alone.
class OutputTarget {
 public:
  static OutputTarget open(const std::string& pathOrDash, bool overwrite);

  OutputTarget(OutputTarget&&) noexcept;
  OutputTarget& operator=(OutputTarget&&) noexcept;
  ~OutputTarget();

  std::ostream& stream();
  /// Flushes, syncs and publishes; Failure on any write error.
  void commit();
  bool isStandardOutput() const { return path_.empty(); }
  /// The final path ("" for standard output).
  const std::string& path() const { return path_; }

  struct Sink;

 private:
  OutputTarget();
  void discard() noexcept;

  std::string path_;
  bool overwrite_ = false;
  bool committed_ = false;
  std::unique_ptr<Sink> sink_;
};

/// Whether `path` ends with `extension` (".kml"), in any case of letters:
/// the format a command takes from its output file's name.
bool hasExtension(std::string_view path, std::string_view extension);

/// A format a command writes, and the extensions of the file names that
/// choose it.
struct OutputFormat {
  std::string_view name;                     // as --formato takes it
  std::vector<std::string_view> extensions;  // ".csv", in lower case
};

/// The format of a command's output, one rule for every command: `chosen`
/// (--formato) when given; else the format whose extension ends the
/// output's file name, in any case; else the first of `formats`, for
/// standard output ("-" or empty) and a name without an extension.
/// Throws Failure (usage status) for an extension no format has (`-o
/// x.png`), naming --formato when `formats` has more than one: the file
/// would hold one format under the name of another.
std::string outputFormat(std::string_view chosen, const std::string& outputPath,
                         const std::vector<OutputFormat>& formats);

/// Writes `content` to `path` ("-": standard output) as OutputTarget does.
void writeFileAtomically(const std::string& path, std::string_view content, bool overwrite);

/// The Portuguese text of a system error number, shared with the layers below.
using sky::systemErrorText;

}  // namespace ocultacoes::companion
