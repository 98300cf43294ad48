#pragma once

#include <string>
#include <string_view>

#include "companion/coordinates.hpp"

namespace ocultacoes::eventos {

/// The UID of an event (RFC 5545, 3.8.4.7): the star, the immersion
/// "20270301T211405Z" and, for a site of a table, its place and its row
/// (from 0), so that two observers at one place get an event each.
std::string icsUid(std::string_view star, std::string_view start, int siteIndex,
                   const companion::GeoSite* site);

/// A TEXT value escaped for iCalendar (RFC 5545, 3.3.11): backslash,
/// semicolon and comma get a backslash, a line break becomes "\n", and the
/// other controls but TAB (CR, C0, DEL), which TEXT may not hold, are dropped.
std::string icsEscape(std::string_view text);

/// One content line, folded so that no physical line exceeds 75 octets
/// (RFC 5545, 3.1): a CR LF and one blank start each continuation, and a
/// UTF-8 sequence is never cut (a sequence is at most four octets, however
/// many continuation bytes follow). The result ends with CR LF.
std::string icsFold(std::string_view contentLine);

/// A UTC DATE-TIME "20270301T211405Z" of a Julian day (UT), whole seconds:
/// rounded down, or up when `roundUp`.
std::string icsDateTime(double julianDayUt, bool roundUp = false);

}  // namespace ocultacoes::eventos
