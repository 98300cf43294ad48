// The streaming sites table reader and the CSV field helpers.

#include "companion/sites_csv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "companion/cli.hpp"

namespace ocultacoes::companion {
namespace {

// Exercises the streaming reader of the sites table and the helpers that split and quote CSV
// fields. Each row the reader gives carries the line it starts on and either a site or an error
// text, so a bad row does not end the table; a header it cannot understand and a read error are
// thrown as Failure instead. Most tests pass a whole text through readAll, which calls next()
// until it gives nothing. The tests of huge lines, refused headers and failing input hold the
// reader themselves to watch single calls, two of them on stream buffers defined here.
std::vector<SitesCsvReader::Row> readAll(const std::string& text) {
  std::istringstream in(text);
  SitesCsvReader reader(in);
  std::vector<SitesCsvReader::Row> rows;
  while (auto row = reader.next()) rows.push_back(std::move(*row));
  return rows;
}

TEST(SitesCsvReader, ReadsQuotedNamesBomCrLfAndBlankLines) {
  const std::string text =
      "\xEF\xBB\xBFnome,latitude,longitude,altitude\r\n"
      "São Paulo,-23.55,-46.63,760\r\n"
      "\r\n"
      "\"Observatório \"\"Central\"\", Lisboa\",38 43 20 N,9 8 21 W,50\r\n"
      "\"Linha\ncom quebra\",10,20,\r\n"
      "  Sem altitude  ,  1.5 ,  2.5\n"
      "\"Aspas\" , 0 , 46°38'10\"W , 0\n"
      "Última,0,0,0";  // no final line break
  const auto rows = readAll(text);
  ASSERT_EQ(rows.size(), 6u);
  // Blanks around unquoted fields are trimmed, and blanks between a closing quote and the comma
  // are accepted. The seconds sign in 46°38'10" is plain text, because a quote opens a quoted
  // field only at the field's start.
  const std::vector<std::string> names = {
      "São Paulo", "Observatório \"Central\", Lisboa", "Linha\ncom quebra", "Sem altitude", "Aspas",
      "Última"};
  const std::vector<std::size_t> lines = {2, 4, 5, 7, 8, 9};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(rows[i].site) << rows[i].error;
    EXPECT_EQ(rows[i].site->name, names[i]);
    EXPECT_EQ(rows[i].line, lines[i]);
  }
  // West is negative: 9 8 21 W is -(9 + 0.13333 + 0.00583), about -9.13917. The tolerance leaves
  // room for a different order of rounding in the sum.
  EXPECT_NEAR(rows[1].site->longitudeEast, -(9 + 8 / 60.0 + 21 / 3600.0), 1e-12);
  EXPECT_EQ(rows[1].site->heightMetres, 50);
  EXPECT_EQ(rows[2].site->heightMetres, 0);  // empty height field
  EXPECT_EQ(rows[3].site->latitude, 1.5);
}

TEST(SitesCsvReader, ReportsBadRowsWithLineNumbersAndGoesOn) {
  const std::string text =
      "nome,lat,lon,alt\n"
      "a,91,0,0\n"          // 2: latitude out of range
      ",1,2,3\n"            // 3: no name
      "b,nan,0,0\n"         // 4: NaN text
      "c,1\n"               // 5: too few fields
      "d,1,2,3,4\n"         // 6: too many
      "e,1\",2,3\n"         // 7: a seconds sign without minutes
      "\"f\"x,1,2,3\n"      // 8: text after the closing quote
      "g,1,2,alto\n"        // 9: bad height
      "h,1,200,0\n"         // 10: longitude out of range
      ",,,\n"               // 11: all fields empty
      "\xFF\xFE,1,2,3\n"    // 12: not UTF-8
      "ok,1,2,3\n"          // 13
      "\"sem fim,1,2,3\n";  // 14: unclosed quote to the end
  const auto rows = readAll(text);
  ASSERT_EQ(rows.size(), 13u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].line, i + 2);
    // The good row after eleven bad ones shows that an error leaves the reader placed at the start
    // of the next record.
    if (rows[i].line == 13) {
      EXPECT_TRUE(rows[i].site) << rows[i].error;
    } else {
      EXPECT_FALSE(rows[i].site) << "line " << rows[i].line;
      EXPECT_FALSE(rows[i].error.empty()) << "line " << rows[i].line;
    }
  }
  EXPECT_EQ(rows[0].error, "latitude fora do intervalo de -90 a 90 graus");
  EXPECT_EQ(rows[12].error, "aspas não fechadas");
}

TEST(SitesCsvReader, FirstRecordIsASiteWhenItReadsAsOne) {
  const auto rows = readAll("Lisboa,38.72,-9.14,50\nPorto,41.15,-8.61,90\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].line, 1u);
  // A table with only a header, like an empty input, is an empty table and not a Failure.
  EXPECT_TRUE(readAll("nome,latitude,longitude,altitude\n").empty());
  EXPECT_TRUE(readAll("").empty());
}

TEST(SitesCsvReader, SemicolonTablesWithDecimalCommas) {
  // Once the separator is a semicolon, a comma inside a number is the decimal sign: -22,9 reads as
  // -22.9 and 10,5 as 10.5. The comma in the quoted name stays as it is.
  const auto rows = readAll(
      "nome;latitude;longitude;altitude\r\n\"Rio, RJ\";-22,9;-43,2;10,5\r\nb;1,2,3;0;0\r\n");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows[0].site) << rows[0].error;
  EXPECT_EQ(rows[0].site->name, "Rio, RJ");
  EXPECT_EQ(rows[0].site->latitude, -22.9);
  EXPECT_EQ(rows[0].site->longitudeEast, -43.2);
  EXPECT_EQ(rows[0].site->heightMetres, 10.5);
  EXPECT_FALSE(rows[1].site);  // "1.2.3" is no angle
}

/// An input of `size` bytes of one unquoted field, produced on the fly, so
/// that the test shows the reader does not need the line in memory.
class LongLineBuffer : public std::streambuf {
 public:
  LongLineBuffer(std::string head, std::size_t size, std::string tail)
      : head_(std::move(head)), size_(size), tail_(std::move(tail)) {
    // One block is served again and again, so the long field costs 4096 bytes of memory whatever
    // its length.
    chunk_.assign(4096, 'x');
  }

 protected:
  // Hands out the head once, then the block until size_ bytes have gone, then the tail, then the
  // end. Ten megabytes take 10485760 / 4096 = 2560 blocks. Head and tail must not be empty, since
  // their first character is what the call returns.
  int_type underflow() override {
    if (stage_ == 0) {
      stage_ = 1;
      setg(head_.data(), head_.data(), head_.data() + head_.size());
      return traits_type::to_int_type(head_[0]);
    }
    if (stage_ == 1 && sent_ < size_) {
      // The last block is cut to what remains, so exactly size_ filler bytes are sent even when
      // size_ is no multiple of 4096.
      const std::size_t n = std::min(chunk_.size(), size_ - sent_);
      sent_ += n;
      setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
      return traits_type::to_int_type(chunk_[0]);
    }
    if (stage_ == 1) {
      stage_ = 2;
      setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
      return traits_type::to_int_type(tail_[0]);
    }
    return traits_type::eof();
  }

 private:
  // The stream's get area points straight into these strings, so they must not change or move
  // while it is being read.
  std::string head_, chunk_;
  std::size_t size_, sent_ = 0;
  std::string tail_;
  int stage_ = 0;
};

TEST(SitesCsvReader, RefusesATenMegabyteLineAndReadsTheNextRows) {
  constexpr std::size_t kTenMegabytes = 10u << 20;
  for (const char* opening :
       {"", "\""}) {  // unquoted, and quoted with the closing quote at the end
    SCOPED_TRACE(opening);
    // In the quoted case the tail closes the quote, so the record is well formed and its length is
    // the only reason to refuse it.
    const std::string tail = std::string(*opening ? "\"" : "") + ",1,2,3\nok,1,2,3\n";
    LongLineBuffer buffer("nome,lat,lon,alt\n" + std::string(opening), kTenMegabytes, tail);
    // The stream only borrows the buffer, which is therefore declared first and destroyed last.
    std::istream in(&buffer);
    SitesCsvReader reader(in);
    const auto bad = reader.next();
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->site);
    EXPECT_EQ(bad->line, 2u);
    EXPECT_NE(bad->error.find("longo demais"), std::string::npos) << bad->error;
    const auto good = reader.next();
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->site) << good->error;
    // The refused line must be skipped up to its own line break: stopping early would give further
    // rows made of filler, and going too far would lose this one.
    EXPECT_EQ(good->line, 3u);
    EXPECT_FALSE(reader.next());
  }
}

TEST(SitesCsvReader, ReadsColumnsByTheirHeaderNames) {
  // Any order, Portuguese or English names, case, accents and units ignored;
  // every line end, including CR alone (old spreadsheet exports).
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // PrintToString writes the line end as an escape, so a failure message shows which one was in
    // use.
    SCOPED_TRACE(testing::PrintToString(end));
    // Longitude comes first here, unlike the order used without a header, so reading by position
    // would swap the coordinates and put -47.88 into the latitude.
    const std::string text = std::string("Longitude (graus),LAT,Nome,Elevação,Fuso horário") + end +
                             "-47.88,-15.79,Brasília,1172, America/Sao_Paulo " + end +
                             "-46.6,-23.5,SP,760," + end;
    const auto rows = readAll(text);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[0].site) << rows[0].error;
    EXPECT_EQ(rows[0].site->name, "Brasília");
    EXPECT_EQ(rows[0].site->latitude, -15.79);
    EXPECT_EQ(rows[0].site->longitudeEast, -47.88);
    EXPECT_EQ(rows[0].site->heightMetres, 1172);
    EXPECT_EQ(rows[0].site->timeZone, "America/Sao_Paulo");
    EXPECT_EQ(rows[1].line, 3u);
    ASSERT_TRUE(rows[1].site) << rows[1].error;
    EXPECT_EQ(rows[1].site->timeZone, "");
  }
  const auto semicolons = readAll("nome;lon;lat;alt;fuso\r\nRio;-43,2;-22,9;10,5;-03:00\r\n");
  ASSERT_EQ(semicolons.size(), 1u);
  ASSERT_TRUE(semicolons[0].site) << semicolons[0].error;
  EXPECT_EQ(semicolons[0].site->longitudeEast, -43.2);
  EXPECT_EQ(semicolons[0].site->latitude, -22.9);
  EXPECT_EQ(semicolons[0].site->timeZone, "-03:00");
  // Without a header: nome, latitude, longitude, altitude, fuso; -0 is 0.
  const auto plain = readAll("D,-0,-0,-0,+01:00\n");
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_TRUE(plain[0].site) << plain[0].error;
  // The sign bit is tested because -0.0 == 0.0 holds, so an equality check would pass even if the
  // minus sign were kept.
  EXPECT_FALSE(std::signbit(plain[0].site->latitude));
  EXPECT_FALSE(std::signbit(plain[0].site->longitudeEast));
  EXPECT_FALSE(std::signbit(plain[0].site->heightMetres));
  EXPECT_EQ(plain[0].site->timeZone, "+01:00");
  // A zone no command can use makes the row bad in every command.
  const auto zones = readAll("nome,lat,lon,fuso\nA,1,2,Mars/Olympus\nB,1,2,utc\nC,1,2,+25:00\n");
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_FALSE(zones[0].site);
  // rfind with position 0 can match only at the very start, so this checks the beginning of the
  // message and leaves its ending free.
  EXPECT_EQ(zones[0].error.rfind("fuso inválido \"Mars/Olympus\"", 0), 0u) << zones[0].error;
  EXPECT_TRUE(zones[1].site) << zones[1].error;
  EXPECT_FALSE(zones[2].site);
}

TEST(SitesCsvReader, RefusesAHeaderItDoesNotUnderstand) {
  // In order: unknown coordinate names, a column given twice, no name column, and text after a
  // closing quote.
  for (const char* header : {"nome,x,y,altitude", "nome,latitude,latitude,longitude",
                             "latitude,longitude,altitude", "\"nome\"x,latitude,longitude"}) {
    SCOPED_TRACE(header);
    std::istringstream in(std::string(header) + "\nA,1,2,3\n");
    SitesCsvReader reader(in, "t.csv");
    try {
      // The header is judged at the first next(); a throw from the constructor would escape the
      // try block and fail the test.
      reader.next();
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()).rfind("t.csv:1: cabeçalho não entendido", 0), 0u)
          << failure.what();
    }
  }
}

TEST(SitesCsvReader, AStrayQuoteCostsItsOwnRowOnly) {
  std::string text = "nome,latitude,longitude\nS0,1,1\n\"Sitio com aspa,-15.79,-47.88\n";
  for (int i = 1; i <= 2000; ++i) text += "S" + std::to_string(i) + ",1,1\n";
  text += "\"Outra aspa,1,1\nS2001,1,1\n\"Quoted\",1,1\n\"ultima,1,1";
  const auto rows = readAll(text);
  std::size_t good = 0;
  std::vector<std::size_t> bad;
  for (const auto& row : rows) {
    if (row.site) {
      ++good;
    } else {
      bad.push_back(row.line);
      EXPECT_EQ(row.error, "aspas não fechadas");
    }
  }
  // S0, S1 to S2000, S2001 and Quoted make 1 + 2000 + 1 + 1 = 2003.
  EXPECT_EQ(good, 2003u);
  EXPECT_EQ(bad, (std::vector<std::size_t>{3, 2004, 2007}));
  ASSERT_TRUE(rows.back().site == std::nullopt);
  EXPECT_EQ(rows[rows.size() - 2].site->name, "Quoted");
  EXPECT_EQ(rows[rows.size() - 2].line, 2006u);
}

/// A stream buffer that fails as a file's does on a read error: it throws
/// from underflow after `good` bytes.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string good) : good_(std::move(good)) {
    // With the get area set here, underflow is first called when the good bytes are used up. The
    // pointers must be taken from the member, since the parameter has been moved from.
    setg(good_.data(), good_.data(), good_.data() + good_.size());
  }

 protected:
  int_type underflow() override {
    throw std::ios_base::failure("basic_filebuf::underflow error reading the file");
  }

 private:
  std::string good_;
};

// An istream's own read functions catch what the buffer throws and set badbit, so a loop that only
// asks whether reading stopped would take the failure for the end of the table.
TEST(SitesCsvReader, AReadErrorIsAnErrorNotTheEndOfTheTable) {
  FailingBuffer buffer("nome,latitude,longitude\nA,1,2\nB,3,4\n");
  std::istream in(&buffer);
  SitesCsvReader reader(in, "s.csv");
  std::size_t rows = 0;
  try {
    while (reader.next()) ++rows;
    ADD_FAILURE() << "no error";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()).rfind("s.csv: erro de leitura", 0), 0u) << failure.what();
  }
  // Both complete rows are delivered before the error is thrown.
  EXPECT_EQ(rows, 2u);
}

TEST(SplitCsvRecord, SplitsAndFlagsMalformedRecords) {
  bool ok = false;
  EXPECT_EQ(splitCsvRecord("a,\"b,c\",,\"d\"\"e\"\r\n", &ok),
            (std::vector<std::string>{"a", "b,c", "", "d\"e"}));
  EXPECT_TRUE(ok);
  // An empty record has one empty field, not zero fields.
  EXPECT_EQ(splitCsvRecord("", &ok), (std::vector<std::string>{""}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(splitCsvRecord("\"x\ny\",z", &ok), (std::vector<std::string>{"x\ny", "z"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(splitCsvRecord("46°38'10\"W,x", &ok), (std::vector<std::string>{"46°38'10\"W", "x"}));
  EXPECT_TRUE(ok);
  // An unclosed quote, text after the closing quote, and a line break outside quotes. A break
  // inside quotes is allowed, as above.
  for (const char* bad : {"\"open", "\"a\"b", "a\nb"}) {
    splitCsvRecord(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST(CsvField, QuotesOnlyWhenNeededAndRoundTrips) {
  EXPECT_EQ(csvField("São Paulo"), "São Paulo");
  EXPECT_EQ(csvField(""), "");
  EXPECT_EQ(csvField("a,b"), "\"a,b\"");
  EXPECT_EQ(csvField("diz \"oi\""), "\"diz \"\"oi\"\"\"");
  // A blank at the edge forces quotes, because the table reader trims unquoted fields.
  EXPECT_EQ(csvField(" espaço"), "\" espaço\"");
  const std::vector<std::string> fields = {"a,b", "\"", "x\r\ny", " t ", "plain"};
  std::string record;
  for (const std::string& f : fields) {
    // The comma depends on the record having text already, so the first field of the list must not
    // be empty.
    if (!record.empty()) {
      record += ',';
    }
    record += csvField(f);
  }
  bool ok = false;
  // A lone quote is the hardest case: it is doubled and then enclosed, giving four quotes that
  // must read back as one.
  EXPECT_EQ(splitCsvRecord(record, &ok), fields);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace ocultacoes::companion
