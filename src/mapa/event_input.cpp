/*
 * Turns an elements file and an optional date into the event the map works from: elements, title
 * and day. The date option is parsed before the file is touched, so a malformed one fails first. A
 * date given there wins over one found in the title; with neither, day stays empty.
 */
#include "mapa/event_input.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "companion/cli.hpp"
#include "companion/output_file.hpp"
#include "elements/element_file.hpp"
#include "mapa/path_document.hpp"

namespace ocultacoes::mapa {

EventInput readEventInput(const std::string& path, const std::string& dateOption) {
  std::optional<companion::CalendarDate> day;
  if (!dateOption.empty()) {
    day = companion::parseIsoDate(dateOption);
    if (!day) {
      throw companion::Failure("--data: \"" + dateOption + "\" não é uma data AAAA-MM-DD", 2);
    }
  }
  std::error_code ignored;
  // A directory is refused before the open, which on some platforms would succeed for it. With the
  // error_code overload a failed query does not throw, and a missing path goes on to the open's
  // own error.
  if (std::filesystem::is_directory(path, ignored)) {
    throw companion::Failure(path + ": é uma pasta, não um arquivo de elementos");
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw companion::Failure(path + ": " + companion::systemErrorText(errno));
  }
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) {
    throw companion::Failure(path + ": erro de leitura");
  }
  std::optional<ElementSet> elements = parseElements(data.str());
  if (!elements) {
    throw companion::Failure(path + ": os elementos terminam antes do fim (arquivo incompleto)");
  }
  std::string title = elements->title;
  // For a title of spaces only, find_first_not_of gives npos and the erase empties the string.
  title.erase(0, title.find_first_not_of(' '));
  title = utf8Text(title);
  if (!day) {
    day = companion::isoDateInText(title);
  }
  return {*elements, title, day};
}

}  // namespace ocultacoes::mapa
