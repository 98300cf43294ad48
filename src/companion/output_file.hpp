#pragma once

#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ocultacoes::companion {

/// Where a command writes its output: standard output ("-" or an empty
/// path), or a file written through a temporary file in the same folder,
/// flushed to disk and renamed into place by commit(), so that a failure
/// never leaves half a file under the final name.
///
///   OutputTarget out = OutputTarget::open(path, overwrite);
///   out.stream() << ...;
///   out.commit();
///
/// Notes:
/// 1. open() refuses (Failure) an existing path unless `overwrite`; with
///    `overwrite` it still refuses folders and anything that is not a plain
///    file (devices, pipes), which a rename would replace.
/// 2. Without overwrite the final step is a hard link, which fails if the
///    name appeared meanwhile; where links are not possible, a rename after
///    a last check.
/// 3. The destructor without commit() removes the temporary file.
/// 4. The new file gets the permissions 0666 less the umask, as a plainly
///    created file would.
class OutputTarget {
 public:
  static OutputTarget open(const std::string& pathOrDash, bool overwrite);

  OutputTarget(OutputTarget&&) noexcept;
  OutputTarget& operator=(OutputTarget&&) noexcept;
  ~OutputTarget();

  std::ostream& stream();
  /// Flushes, syncs and renames into place; Failure on any write error.
  void commit();
  bool isStandardOutput() const { return path_.empty(); }
  /// The final path ("" for standard output).
  const std::string& path() const { return path_; }

 private:
  OutputTarget() = default;
  void discard() noexcept;

  std::string path_;
  std::string temporary_;
  bool overwrite_ = false;
  bool committed_ = false;
  std::unique_ptr<std::ofstream> file_;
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

/// A Portuguese description of a system error number (strerror follows the
/// locale, and the commands speak Portuguese whatever it is).
std::string systemErrorText(int errorNumber);

}  // namespace ocultacoes::companion
