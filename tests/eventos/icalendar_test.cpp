#include "eventos/icalendar.hpp"

#include <gtest/gtest.h>

#include "companion/iso_time.hpp"

namespace ocultacoes::eventos {
namespace {

TEST(ICalendar, EscapesTextValues) {
  EXPECT_EQ(icsEscape("a,b;c\\d\ne\r\n"), "a\\,b\\;c\\\\d\\ne\\n");
  // Controls are not TEXT (RFC 5545, 3.3.11): only TAB stays.
  EXPECT_EQ(icsEscape("Ctl\x01\x07\x1b[31mX\tY\x7f"), "Ctl[31mX\tY");
}

TEST(ICalendar, FoldsAtSeventyFiveOctetsWithoutCuttingACharacter) {
  EXPECT_EQ(icsFold("SUMMARY:x"), "SUMMARY:x\r\n");
  std::string ascii(160, 'a');
  std::string folded = icsFold(ascii);
  EXPECT_EQ(folded, ascii.substr(0, 75) + "\r\n " + ascii.substr(75, 74) + "\r\n " +
                        ascii.substr(149) + "\r\n");
  // Two-octet characters from octet 74 on: the first that does not fit in
  // 75 octets moves whole to the next line.
  std::string accented = std::string(74, 'a') + "ção";
  EXPECT_EQ(icsFold(accented), std::string(74, 'a') + "\r\n \xC3\xA7\xC3\xA3o\r\n");
  // A lead byte and 200 continuation bytes are no one character: no
  // physical line passes 75 octets whatever the bytes.
  const std::string folded200 = icsFold("SUMMARY:A\xC3" + std::string(200, '\x80'));
  for (std::size_t start = 0, end; (end = folded200.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    EXPECT_LE(end - start, 75u);
  }
}

TEST(ICalendar, DateTimesInWholeSecondsRoundedEachWay) {
  double jd = companion::julianDay({2027, 3, 1}, 21 + 14 / 60.0 + 5.3 / 3600);
  EXPECT_EQ(icsDateTime(jd), "20270301T211405Z");
  // The flag rounds up: 5.3 s becomes 06, where the default gives 05.
  EXPECT_EQ(icsDateTime(jd, true), "20270301T211406Z");
  double whole = companion::julianDay({2027, 3, 1}, 21 + 14 / 60.0 + 5.0 / 3600);
  // A whole second must stay put, although a Julian day held in a double may land slightly past
  // it.
  EXPECT_EQ(icsDateTime(whole, true), "20270301T211405Z");
  double late = companion::julianDay({2027, 12, 31}, 23 + 59 / 60.0 + 59.6 / 3600);
  // Rounding up carries through minute, hour, day, month and year.
  EXPECT_EQ(icsDateTime(late, true), "20280101T000000Z");
}

}  // namespace
}  // namespace ocultacoes::eventos
