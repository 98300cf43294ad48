#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "elements/element_set.hpp"

namespace ocultacoes {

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
/// The title comes back with its five leading blanks.
std::optional<ElementSet> parseElements(ByteSource& source);
std::optional<ElementSet> parseElements(std::string_view data);

/// The name of the file for a typed name: ".DAT" appended, the letters a-z
/// turned to upper case, cut to 255 characters.
std::string elementFileName(std::string_view typed);

/// Opens the elements file for the typed name and reads it. On failure it
/// ends the program through `stopWithError` with the error number of the
/// cause (53, 76, 75, 67, 51 or 62).
///
/// Notes:
/// 1. Names are upper-cased, as the file format requires. On a file system
///    that tells case apart, the upper-cased path is opened when it exists;
///    otherwise each component of the path is matched without regard to case
///    when exactly one entry of its directory matches it.
ElementSet readElementFile(std::string_view typed);

}  // namespace ocultacoes
