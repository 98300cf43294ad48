#include "elements/element_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

#include "elements/parse_number.hpp"

namespace ocultacoes {
namespace {

constexpr int kCtrlZ = 0x1A;
constexpr int kEnd = -1;
constexpr std::size_t kMaxFieldLength = 255;
constexpr std::size_t kMaxTitleLength = kMaxElementTitleBytes;
static_assert(kMaxTitleLength == kMaxFieldLength - 1);

/// How a field ended, which decides what else is consumed after it.
enum class Delimiter { Comma, Space, Cr, Lf, ClosingQuote, None };

/// One byte of look-ahead over a source; the data end for good at the first
/// Ctrl-Z, and nothing after it is read.
class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source) {}

  int peek() {
    if (!ahead_) {
      int c = ended_ ? kEnd : source_.next();
      if (c == kCtrlZ || c == kEnd) {
        ended_ = true;
        c = kEnd;
      }
      ahead_ = c;
    }
    return *ahead_;
  }

  int get() {
    int c = peek();
    ahead_.reset();
    return c;
  }

  void skipSpaces() {
    while (peek() == ' ') {
      get();
    }
  }

  void consume(Delimiter delimiter) {
    switch (delimiter) {
      case Delimiter::Comma:
      case Delimiter::None:
        return;
      case Delimiter::Space:
      case Delimiter::ClosingQuote:
        while (peek() == ' ' || peek() == '\t') {
          get();
        }
        if (peek() == ',') {
          get();
        } else if (peek() == '\r') {
          get();
          consume(Delimiter::Cr);
        } else if (peek() == '\n') {
          get();
          consume(Delimiter::Lf);
        }
        return;
      case Delimiter::Cr:
        while (peek() == '\n') {
          get();
        }
        return;
      case Delimiter::Lf:
        if (peek() == '\r' || peek() == '\n') {
          get();
          while (peek() == '\n') {
            get();
          }
        }
        return;
    }
  }

 private:
  ByteSource& source_;
  std::optional<int> ahead_;
  bool ended_ = false;
};

std::optional<Delimiter> lineDelimiter(int c) {
  switch (c) {
    case ',':
      return Delimiter::Comma;
    case '\r':
      return Delimiter::Cr;
    case '\n':
      return Delimiter::Lf;
    default:
      return std::nullopt;
  }
}

/// The title: quoted, or up to a comma or line end; none when the data end
/// inside it.
std::optional<std::string> readTitle(Reader& reader) {
  reader.skipSpaces();
  if (reader.peek() == kEnd) {
    return std::nullopt;
  }
  std::string title;
  Delimiter delimiter = Delimiter::None;
  bool quoted = reader.peek() == '"';
  if (quoted) {
    reader.get();
  }
  while (title.size() < kMaxFieldLength) {
    int c = reader.peek();
    if (c == kEnd) {
      return std::nullopt;
    }
    if (quoted && c == '"') {
      reader.get();
      delimiter = Delimiter::ClosingQuote;
      break;
    }
    if (!quoted) {
      if (std::optional<Delimiter> d = lineDelimiter(c)) {
        reader.get();
        delimiter = *d;
        break;
      }
    }
    title += static_cast<char>(reader.get());
  }
  reader.consume(delimiter);
  return title;
}

/// One number field; none when the data end before it begins.
std::optional<double> readNumber(Reader& reader) {
  reader.skipSpaces();
  if (reader.peek() == kEnd) {
    return std::nullopt;
  }
  std::string text;
  Delimiter delimiter = Delimiter::None;
  while (text.size() < kMaxFieldLength) {
    int c = reader.peek();
    if (c == kEnd) {
      break;
    }
    if (c == ' ') {
      reader.get();
      delimiter = Delimiter::Space;
      break;
    }
    if (std::optional<Delimiter> d = lineDelimiter(c)) {
      reader.get();
      delimiter = *d;
      break;
    }
    text += static_cast<char>(reader.get());
  }
  reader.consume(delimiter);
  return parseNumber(text).value;
}

class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view data) : data_(data) {}
  int next() override {
    return pos_ < data_.size() ? static_cast<unsigned char>(data_[pos_++]) : kEnd;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

/// Buffered reads from an open file descriptor, which it closes.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  int next() override {
    if (pos_ == size_) {
      if (failed_) {
        return kEnd;
      }
      ssize_t got = 0;
      do {
        got = ::read(fd_, buffer_, sizeof buffer_);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) {
        // A read error ends the data like the end of the file does.
        failed_ = true;
        return kEnd;
      }
      pos_ = 0;
      size_ = static_cast<std::size_t>(got);
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
  }

 private:
  int fd_;
  char buffer_[65536];
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  bool failed_ = false;
};

char asciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiUpper(a[i]) != asciiUpper(b[i])) {
      return false;
    }
  }
  return true;
}

/// The one entry of `directory` whose name matches `name` without regard to
/// case, if there is exactly one.
std::optional<std::string> uniqueCaseMatch(const std::string& directory, std::string_view name) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> found;
  int matches = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (equalIgnoringCase(entry->d_name, name)) {
      ++matches;
      found = entry->d_name;
    }
  }
  ::closedir(dir);
  return matches == 1 ? found : std::nullopt;
}

int errorForErrno(int error) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kErrorAccessDenied;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyFiles;
    default:
      return kErrorCannotOpen;
  }
}

/// The path to open for `name`: the name itself when it exists, otherwise
/// the path found by matching each component without regard to case. On
/// failure, the error number of the first component that cannot be found.
struct Resolution {
  std::string path;
  int error = 0;
};

Resolution resolveIgnoringCase(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0) {
    return {name, 0};
  }
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) {
      slash = name.size();
    }
    components.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  std::string path;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    bool last = i + 1 == components.size();
    if (component.empty()) {
      // A leading slash, or a doubled one.
      if (path.empty() || path.back() != '/') {
        path += '/';
      }
      continue;
    }
    std::string candidate = path + component;
    if (::stat(candidate.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        return {candidate, errorForErrno(errno)};
      }
      std::optional<std::string> match = uniqueCaseMatch(path, component);
      if (!match) {
        return {candidate, last ? kErrorFileNotFound : kErrorPathNotFound};
      }
      candidate = path + *match;
      if (::stat(candidate.c_str(), &info) != 0) {
        return {candidate, last ? kErrorFileNotFound : kErrorPathNotFound};
      }
    }
    if (!last && !S_ISDIR(info.st_mode)) {
      return {candidate, kErrorPathNotFound};
    }
    path = last ? candidate : candidate + "/";
  }
  return {path, 0};
}

/// What the reader makes of a file it can open: the elements, or error 62.
ElementFileResult readOpened(int fd, std::string name) {
  std::optional<ElementSet> elements;
  {
    FileSource source(fd);
    elements = parseElements(source);
  }
  if (!elements) {
    return {std::nullopt, ElementFileError::DataEnded, kErrorDataEnded, std::move(name)};
  }
  return {std::move(elements), ElementFileError::None, 0, std::move(name)};
}

ElementFileResult failure(int errorNumber, std::string name) {
  ElementFileError error = ElementFileError::CannotOpen;
  switch (errorNumber) {
    case kErrorFileNotFound:
      error = ElementFileError::FileNotFound;
      break;
    case kErrorPathNotFound:
      error = ElementFileError::PathNotFound;
      break;
    case kErrorAccessDenied:
      error = ElementFileError::AccessDenied;
      break;
    case kErrorTooManyFiles:
      error = ElementFileError::TooManyFiles;
      break;
    case kErrorDataEnded:
      error = ElementFileError::DataEnded;
      break;
    default:
      break;
  }
  return {std::nullopt, error, errorNumber, std::move(name)};
}

/// Opens `path` for reading, refusing a directory; the error number of the
/// cause on failure, reported under `name`.
ElementFileResult openAndRead(const std::string& path, std::string name) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return failure(errorForErrno(errno), std::move(name));
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return failure(kErrorAccessDenied, std::move(name));
  }
  return readOpened(fd, std::move(name));
}

/// A title the reader takes back as it is, written bare.
bool titleFitsBare(std::string_view title) {
  if (title.empty()) {
    return true;
  }
  if (title.front() == ' ' || title.front() == '"') {
    return false;
  }
  return title.find_first_of(",\r\n\x1a") == std::string_view::npos;
}

/// A title the reader takes back as it is, written in double quotes.
bool titleFitsQuoted(std::string_view title) {
  return title.find_first_of("\"\r\n\x1a") == std::string_view::npos;
}

/// The decimal exponent the reader allows at most and at least: exponent
/// less the digits after the point.
constexpr int kMaxDecimalExponent = 306;
/// The most mantissa digits the reader takes, leading zeros included.
constexpr long kMaxMantissaDigits = 18;

/// The shortest digits D and exponent E with value = D 10^E (D an integer,
/// sign included in D), from the shortest round-trip scientific form.
struct ShortestDecimal {
  std::string digits;  // sign and digits, no point
  int exponent;
};

ShortestDecimal shortestDecimal(double value) {
  std::array<char, 64> buffer{};
  std::to_chars_result r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::scientific);
  std::string_view text(buffer.data(), static_cast<std::size_t>(r.ptr - buffer.data()));
  std::size_t e = text.find('e');
  int exponent = 0;
  std::string_view power = text.substr(e + 1);
  if (!power.empty() && power.front() == '+') {
    power.remove_prefix(1);
  }
  std::from_chars(power.data(), power.data() + power.size(), exponent);
  ShortestDecimal d{{}, exponent};
  for (char c : text.substr(0, e)) {
    if (c == '.') {
      continue;
    }
    d.digits += c;
  }
  std::size_t point = text.find('.');
  if (point != std::string_view::npos && point < e) {
    d.exponent -= static_cast<int>(e - point - 1);
  }
  return d;
}

/// The form of `value` the reader takes back to it: the shortest
/// round-trip form, or its digits with zeros put after them when its
/// exponent lies above the reader's 306; "0" when the reader cannot hold it.
std::string numberText(double value) {
  if (!elementValueWritable(value)) {
    return "0";
  }
  ShortestDecimal d = shortestDecimal(value);
  if (d.exponent > kMaxDecimalExponent) {
    // Such a value has at most a few digits (it is above 1e306), so the
    // zeros keep the mantissa within the reader's 18 digits.
    return d.digits + std::string(static_cast<std::size_t>(d.exponent - kMaxDecimalExponent), '0') +
           "E" + std::to_string(kMaxDecimalExponent);
  }
  // The shortest form, unless as plain digits it has more of them than the
  // reader's 18 (leading zeros count): then the scientific one.
  std::array<char, 64> buffer{};
  std::to_chars_result r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), r.ptr);
  if (text.find('e') == std::string::npos) {
    auto digits =
        std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits > kMaxMantissaDigits) {
      r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                        std::chars_format::scientific);
      text.assign(buffer.data(), r.ptr);
    }
  }
  return text;
}

}  // namespace

std::optional<ElementSet> parseElements(ByteSource& source) {
  Reader reader(source);
  std::optional<std::string> title = readTitle(reader);
  if (!title) {
    return std::nullopt;
  }
  ElementSet elements{};
  elements.title = std::move(*title);
  double* fields[] = {&elements.T0, &elements.deltaT, &elements.L0,  &elements.cone, &elements.x0,
                      &elements.x1, &elements.x2,     &elements.y0,  &elements.y1,   &elements.y2,
                      &elements.d0, &elements.d1,     &elements.mu0, &elements.mu1};
  for (double* field : fields) {
    std::optional<double> value = readNumber(reader);
    if (!value) {
      return std::nullopt;
    }
    *field = *value;
  }
  return elements;
}

std::optional<ElementSet> parseElements(std::string_view data) {
  TextSource source(data);
  return parseElements(source);
}

std::string elementFileName(std::string_view typed) {
  std::string name(typed);
  name += ".DAT";
  for (char& c : name) {
    c = asciiUpper(c);
  }
  if (name.size() > kMaxFieldLength) {
    name.resize(kMaxFieldLength);
  }
  return name;
}

int elementFileErrorNumber(ElementFileError error) {
  switch (error) {
    case ElementFileError::None:
      return 0;
    case ElementFileError::FileNotFound:
      return kErrorFileNotFound;
    case ElementFileError::PathNotFound:
      return kErrorPathNotFound;
    case ElementFileError::AccessDenied:
      return kErrorAccessDenied;
    case ElementFileError::TooManyFiles:
      return kErrorTooManyFiles;
    case ElementFileError::CannotOpen:
      return kErrorCannotOpen;
    case ElementFileError::DataEnded:
      return kErrorDataEnded;
  }
  return kErrorCannotOpen;
}

ElementFileResult readElementFile(std::string_view typed) {
  std::string name = elementFileName(typed);
  Resolution resolution = resolveIgnoringCase(name);
  if (resolution.error != 0) {
    return failure(resolution.error, std::move(name));
  }
  return openAndRead(resolution.path, std::move(name));
}

ElementFileResult readElementPath(const std::string& path) {
  return openAndRead(path, path);
}

bool elementValueWritable(double value) {
  if (!std::isfinite(value)) {
    return false;
  }
  if (value == 0) {
    return true;
  }
  // The reader refuses a decimal exponent below -306: with the shortest
  // digits written as an integer D and the exponent E, value = D 10^E,
  // E must be at least -306.
  return shortestDecimal(value).exponent >= -kMaxDecimalExponent;
}

bool elementTitleWritable(std::string_view title) {
  return title.size() <= kMaxTitleLength && (titleFitsBare(title) || titleFitsQuoted(title));
}

std::string formatElementFile(const ElementSet& e) {
  std::string title = e.title.substr(0, kMaxTitleLength);
  std::string text;
  if (titleFitsBare(title)) {
    text = title;
  } else {
    // Inside the quotes nothing may end the field but the closing quote.
    for (char& c : title) {
      if (c == '"') {
        c = '\'';
      } else if (c == '\r' || c == '\n' || c == kCtrlZ) {
        c = ' ';
      }
    }
    text = '"' + title + '"';
  }
  text += "\r\n";
  const double values[] = {e.T0, e.deltaT, e.L0, e.cone, e.x0, e.x1,  e.x2,
                           e.y0, e.y1,     e.y2, e.d0,   e.d1, e.mu0, e.mu1};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    text += numberText(values[i]);
    text += (i % 4 == 3 || i + 1 == std::size(values)) ? "\r\n" : ", ";
  }
  return text;
}

}  // namespace ocultacoes
