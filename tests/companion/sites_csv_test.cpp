// The streaming sites table reader and the CSV field helpers.

#include "companion/sites_csv.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace ocultacoes::companion {
namespace {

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
  const std::vector<std::string> names = {"São Paulo", "Observatório \"Central\", Lisboa", "Linha\ncom quebra",
                                          "Sem altitude", "Aspas", "Última"};
  const std::vector<std::size_t> lines = {2, 4, 5, 7, 8, 9};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(rows[i].site) << rows[i].error;
    EXPECT_EQ(rows[i].site->name, names[i]);
    EXPECT_EQ(rows[i].line, lines[i]);
  }
  EXPECT_NEAR(rows[1].site->longitudeEast, -(9 + 8 / 60.0 + 21 / 3600.0), 1e-12);
  EXPECT_EQ(rows[1].site->heightMetres, 50);
  EXPECT_EQ(rows[2].site->heightMetres, 0);  // empty height field
  EXPECT_EQ(rows[3].site->latitude, 1.5);
}

TEST(SitesCsvReader, ReportsBadRowsWithLineNumbersAndGoesOn) {
  const std::string text =
      "nome,lat,lon,alt\n"
      "a,91,0,0\n"           // 2: latitude out of range
      ",1,2,3\n"             // 3: no name
      "b,nan,0,0\n"          // 4: NaN text
      "c,1\n"                // 5: too few fields
      "d,1,2,3,4\n"          // 6: too many
      "e,1\",2,3\n"          // 7: a seconds sign without minutes
      "\"f\"x,1,2,3\n"       // 8: text after the closing quote
      "g,1,2,alto\n"         // 9: bad height
      "h,1,200,0\n"          // 10: longitude out of range
      ",,,\n"                // 11: all fields empty
      "\xFF\xFE,1,2,3\n"     // 12: not UTF-8
      "ok,1,2,3\n"           // 13
      "\"sem fim,1,2,3\n";   // 14: unclosed quote to the end
  const auto rows = readAll(text);
  ASSERT_EQ(rows.size(), 13u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].line, i + 2);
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
  EXPECT_TRUE(readAll("nome,latitude,longitude,altitude\n").empty());
  EXPECT_TRUE(readAll("").empty());
}

TEST(SitesCsvReader, SemicolonTablesWithDecimalCommas) {
  const auto rows = readAll("nome;latitude;longitude;altitude\r\n\"Rio, RJ\";-22,9;-43,2;10,5\r\nb;1,2,3;0;0\r\n");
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
    chunk_.assign(4096, 'x');
  }

 protected:
  int_type underflow() override {
    if (stage_ == 0) {
      stage_ = 1;
      setg(head_.data(), head_.data(), head_.data() + head_.size());
      return traits_type::to_int_type(head_[0]);
    }
    if (stage_ == 1 && sent_ < size_) {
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
  std::string head_, chunk_;
  std::size_t size_, sent_ = 0;
  std::string tail_;
  int stage_ = 0;
};

TEST(SitesCsvReader, RefusesATenMegabyteLineAndReadsTheNextRows) {
  constexpr std::size_t kTenMegabytes = 10u << 20;
  for (const char* opening : {"", "\""}) {  // unquoted, and quoted with the closing quote at the end
    SCOPED_TRACE(opening);
    const std::string tail = std::string(*opening ? "\"" : "") + ",1,2,3\nok,1,2,3\n";
    LongLineBuffer buffer("nome,lat,lon,alt\n" + std::string(opening), kTenMegabytes, tail);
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
    EXPECT_EQ(good->line, 3u);
    EXPECT_FALSE(reader.next());
  }
}

TEST(SplitCsvRecord, SplitsAndFlagsMalformedRecords) {
  bool ok = false;
  EXPECT_EQ(splitCsvRecord("a,\"b,c\",,\"d\"\"e\"\r\n", &ok), (std::vector<std::string>{"a", "b,c", "", "d\"e"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(splitCsvRecord("", &ok), (std::vector<std::string>{""}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(splitCsvRecord("\"x\ny\",z", &ok), (std::vector<std::string>{"x\ny", "z"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(splitCsvRecord("46°38'10\"W,x", &ok), (std::vector<std::string>{"46°38'10\"W", "x"}));
  EXPECT_TRUE(ok);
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
  EXPECT_EQ(csvField(" espaço"), "\" espaço\"");
  const std::vector<std::string> fields = {"a,b", "\"", "x\r\ny", " t ", "plain"};
  std::string record;
  for (const std::string& f : fields) {
    if (!record.empty()) {
      record += ',';
    }
    record += csvField(f);
  }
  bool ok = false;
  EXPECT_EQ(splitCsvRecord(record, &ok), fields);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace ocultacoes::companion
