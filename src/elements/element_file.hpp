#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "elements/element_set.hpp"

namespace ocultacoes {

/// The longest title an elements file gives back whole, bytes: a field of
/// 255 characters ends without its delimiter, which then begins the next
/// number.
inline constexpr std::size_t kMaxElementTitleBytes = 254;

/// Why an elements file could not be read.
enum class ElementFileError {
  None,          // it was read
  FileNotFound,  // 53: no such file
  PathNotFound,  // 76: a folder on the way is missing, or is a file
  AccessDenied,  // 75: permission refused, or a folder named as the file
  TooManyFiles,  // 67: the process or the system has too many files open
  CannotOpen,    // 51: any other failure to open it
  DataEnded,     // 62: the data end before the title or a number is complete
};

/// Error numbers of the elements file.
inline constexpr int kErrorFileNotFound = 53;
inline constexpr int kErrorPathNotFound = 76;
inline constexpr int kErrorAccessDenied = 75;
inline constexpr int kErrorTooManyFiles = 67;
inline constexpr int kErrorCannotOpen = 51;
inline constexpr int kErrorDataEnded = 62;

/// A sequential source of the bytes of an elements file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// The next byte, or -1 at the end of the data.
  virtual int next() = 0;
};

/// Reads the title and the fourteen numbers from `source`. The data end at
/// the end of the source or at the first Ctrl-Z byte. Returns no value when
/// they end before the title or one of the numbers is complete (error 62).
/// The title comes back as it stands in the file, without its quotes.
std::optional<ElementSet> parseElements(ByteSource& source);
std::optional<ElementSet> parseElements(std::string_view data);

/// The name of the file for a typed name: ".DAT" appended, the letters a-z
/// turned to upper case, cut to 255 characters.
std::string elementFileName(std::string_view typed);

/// The outcome of reading an elements file.
struct ElementFileResult {
  std::optional<ElementSet> elements;  // the elements, when read
  ElementFileError error;              // None when read
  int errorNumber;                     // 0 when read, else 53, 76, 75, 67, 51 or 62
  std::string fileName;                // the name opened or tried
};

/// The error number of a cause: 53, 76, 75, 67, 51 or 62 (0 for None).
int elementFileErrorNumber(ElementFileError error);

/// Opens the elements file for the typed name and reads it.
///
/// Notes:
/// 1. Names are upper-cased, as the file format requires. On a file system
///    that tells case apart, the upper-cased path is opened when it exists;
///    otherwise each component of the path is matched without regard to case
///    when exactly one entry of its directory matches it.
/// 2. `fileName` is the upper-cased name with ".DAT", as typed otherwise.
ElementFileResult readElementFile(std::string_view typed);

/// Opens the file at `path` exactly as given (no suffix, no change of case)
/// and reads it.
ElementFileResult readElementPath(const std::string& path);

/// The text of an elements file holding `elements`, which `parseElements`
/// reads back to the same record bit for bit: the title on the first line,
/// in double quotes when it needs them (a comma, a line end, leading blanks
/// or a leading quote in it), then the fourteen numbers four to a line in
/// their shortest round-trip form, lines ended by CR LF.
///
/// Notes:
/// 1. A title the reader cannot give back is written as near as it can be:
///    a title with both a double quote and a comma or line end has its
///    double quotes turned into single ones; line ends and Ctrl-Z bytes in
///    a quoted title become blanks; a title is cut to 254 bytes (a field of
///    255 ends without its delimiter, which would begin the next field).
/// 2. A number the reader cannot hold (not finite, or so small that its
///    decimal exponent lies beyond -306) is written as 0, which is what the
///    reader makes of it anyway. `elementValueWritable` tells them apart.
std::string formatElementFile(const ElementSet& elements);

/// True when `formatElementFile` writes `value` so that it reads back
/// exactly.
bool elementValueWritable(double value);

/// True when `formatElementFile` writes `title` so that it reads back
/// exactly.
bool elementTitleWritable(std::string_view title);

}  // namespace ocultacoes
