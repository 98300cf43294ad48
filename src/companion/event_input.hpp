#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "companion/iso_time.hpp"
#include "elements/element_set.hpp"

namespace ocultacoes::companion {

/// An event as a companion command takes it: the elements file, its title
/// and the day from whose 0 h UT the hours count.
struct EventInput {
  ElementSet elements;
  std::string title;                // without leading blanks, valid UTF-8
  std::optional<CalendarDate> day;  // --data, else an ISO date in the title
};

/// The text as valid UTF-8: valid sequences kept, any other byte taken as
/// Latin-1 (as older elements files are written) and encoded.
std::string utf8Text(std::string_view text);

/// The elements file's name for a star's event, the same in every command:
/// "ASELLUSAUSTRALIS-2027-04-15.DAT" (the star's letters and digits in upper
/// case, at most 64, else "ESTRELA"; the day of T0). The interactive program
/// opens it when the name is typed without ".DAT", in any case: it
/// upper-cases what is typed and appends ".DAT", and every character is one
/// its prompt takes. Two stars of one night get two names.
std::string elementsFileName(std::string_view starName, const CalendarDate& day);

/// Reads the elements file at `path` (opened as given) and settles the day:
/// `dateOption` ("YYYY-MM-DD", may be empty), else the date of the title
/// (dateInTitle), else none. Throws companion::Failure with a Portuguese message when
/// the file cannot be read (status 1) or the date is not a date (status 2).
/// An elements file of at most 64 KiB is read; a larger one is refused
/// unread, as are a title past 254 bytes (the numbers after it would be read
/// out of place) and elements no lunar occultation has (a shadow radius
/// that is not positive, a negative cone factor, a star's direction that
/// moves, ...: the message names the number and the range).
EventInput readEventInput(const std::string& path, const std::string& dateOption);

/// The same from the file's bytes; `label` begins every message.
EventInput eventInputFromText(std::string_view data, const std::string& label,
                              std::optional<CalendarDate> day);

}  // namespace ocultacoes::companion
