/*
 * Turns the text of a user's star catalogue into star records. The whole-file reader takes records
 * one at a time: the first that is not a comment fixes which position holds which value, and those
 * after it are parsed by these positions. The parsers report a bad header or record as a
 * Portuguese reason and leave the line number to the reader, which throws at the first failure.
 * The overloads taking a text line only split it and hand the fields to the overloads taking a
 * vector, so both ways in obey the same rules.
 */
#include "eventos/catalogue_csv.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "companion/cli.hpp"
#include "companion/coordinates.hpp"
#include "companion/csv_reader.hpp"
#include "elements/text_fields.hpp"
#include "ephemeris/star_motion.hpp"

namespace ocultacoes::eventos {

namespace {

/// A finite decimal number and nothing else (no exponent).
std::optional<double> number(std::string_view text) {
  return parseFiniteNumber(trimBlanks(text), std::chars_format::fixed);
}

// The characters are taken as unsigned because isalpha is undefined for negative values, which
// bytes of UTF-8 text can give where char is signed.
bool hasLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isalpha(c) != 0; });
}

/// Right ascension in degrees, as every command reads it (companion::parseRightAscension).
std::optional<double> rightAscension(std::string_view text) {
  return companion::parseRightAscension(text).degrees;
}

/// Declination: decimal degrees or d:m:s, -90..90, no hemisphere letter.
std::optional<double> declination(std::string_view text) {
  text = trimBlanks(text);
  // Letters are refused before parseAngle sees the text, so that "11S" is an error and is not read
  // as a southern angle.
  if (hasLetter(text)) {
    return std::nullopt;
  }
  return companion::parseAngle(text, companion::AngleKind::Latitude).degrees;
}

}  // namespace

std::optional<CatalogueColumns> parseCatalogueHeader(std::string_view line, std::string& error) {
  bool ok = true;
  std::vector<std::string> fields = companion::splitCsvRecord(line, &ok);
  if (!ok) {
    error = "cabeçalho com aspas mal fechadas";
    return std::nullopt;
  }
  return parseCatalogueHeader(fields, error);
}

std::optional<CatalogueColumns> parseCatalogueHeader(const std::vector<std::string>& fields,
                                                     std::string& error) {
  CatalogueColumns c;
  struct Named {
    const char* name;
    // A pointer to the member to fill, so that several spellings can share one column: "ar" and
    // "ra" both set the same position.
    int CatalogueColumns::*column;
  };
  // The documented names first, then the obvious English ones.
  const Named names[] = {{"nome", &CatalogueColumns::name},
                         {"ar", &CatalogueColumns::ra},
                         {"dec", &CatalogueColumns::dec},
                         {"mp_ar", &CatalogueColumns::pmRa},
                         {"mp_dec", &CatalogueColumns::pmDec},
                         {"paralaxe", &CatalogueColumns::parallax},
                         {"vr", &CatalogueColumns::radialVelocity},
                         {"magnitude", &CatalogueColumns::magnitude},
                         {"name", &CatalogueColumns::name},
                         {"ra", &CatalogueColumns::ra},
                         {"declinacao", &CatalogueColumns::dec},
                         {"pmra", &CatalogueColumns::pmRa},
                         {"pm_ra", &CatalogueColumns::pmRa},
                         {"pmdec", &CatalogueColumns::pmDec},
                         {"pm_dec", &CatalogueColumns::pmDec},
                         {"parallax", &CatalogueColumns::parallax},
                         {"plx", &CatalogueColumns::parallax},
                         {"rv", &CatalogueColumns::radialVelocity},
                         {"radial_velocity", &CatalogueColumns::radialVelocity},
                         {"mag", &CatalogueColumns::magnitude},
                         {"vmag", &CatalogueColumns::magnitude}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string key = companion::headerKey(trimBlanks(fields[i]));
    for (const Named& n : names) {
      if (key == n.name) {
        // A position already set means a repeat, even under another spelling: in "nome,ar,ra" the
        // second field sets ra to 1, and the third finds it set and is refused. Names that match
        // nothing are passed over without an error.
        if (c.*n.column >= 0) {
          error = "coluna repetida no cabeçalho: " + key;
          return std::nullopt;
        }
        c.*n.column = static_cast<int>(i);
      }
    }
  }
  // The Portuguese name only finds the member to test, and any spelling may have set it, so
  // "name,ra,dec,mag" passes. The first column missing in this order is the one reported.
  for (const char* required : {"nome", "ar", "dec", "magnitude"}) {
    for (const Named& n : names) {
      if (std::string_view(n.name) == required && c.*n.column < 0) {
        error = std::string("falta a coluna \"") + required +
                "\" no cabeçalho (nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude)";
        return std::nullopt;
      }
    }
  }
  return c;
}

CatalogueLine parseCatalogueLine(std::string_view line, const CatalogueColumns& columns) {
  bool ok = true;
  std::vector<std::string> fields = companion::splitCsvRecord(line, &ok);
  if (!ok) {
    CatalogueLine out;
    out.error = "aspas mal fechadas";
    return out;
  }
  return parseCatalogueLine(fields, columns);
}

CatalogueLine parseCatalogueLine(const std::vector<std::string>& fields,
                                 const CatalogueColumns& columns) {
  CatalogueLine out;
  // Gives an empty text for a column the header did not name (-1). The view points into the
  // caller's fields, so what must outlive them is copied into a string.
  auto field = [&](int column) -> std::string_view {
    if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) {
      return {};
    }
    return trimBlanks(fields[static_cast<std::size_t>(column)]);
  };
  // A record must reach the furthest column named in the header, optional ones included, though
  // their text may be empty. With "nome,ar,dec,magnitude,nota" the furthest is 3: four fields are
  // enough, three are refused with 4 expected, and extra ones do no harm.
  int widest = std::max({columns.name, columns.ra, columns.dec, columns.pmRa, columns.pmDec,
                         columns.parallax, columns.radialVelocity, columns.magnitude});
  if (static_cast<int>(fields.size()) <= widest) {
    out.error = "esperados " + std::to_string(widest + 1) + " campos, encontrados " +
                std::to_string(fields.size());
    return out;
  }
  ephemeris::StarRecord star;
  star.name = std::string(field(columns.name));
  if (star.name.empty()) {
    out.error = "nome vazio";
    return out;
  }
  if (!companion::isUtf8(star.name)) {
    out.error = "nome não é UTF-8 válido";
    return out;
  }
  std::optional<double> ra = rightAscension(field(columns.ra));
  if (!ra) {
    out.error = "ascensão reta inválida: \"" + std::string(field(columns.ra)) +
                "\" (graus decimais 0..360 ou horas h:m:s)";
    return out;
  }
  std::optional<double> dec = declination(field(columns.dec));
  if (!dec) {
    out.error = "declinação inválida: \"" + std::string(field(columns.dec)) +
                "\" (graus decimais ou g:m:s, -90..90)";
    return out;
  }
  star.raDeg = *ra;
  star.decDeg = *dec;
  struct Optional {
    int column;
    double ephemeris::StarRecord::*value;
    const char* what;
  };
  // The values that are plain numbers, read in this order by one loop; magnitude shares the table
  // although it is required.
  const Optional optional[] = {
      {columns.pmRa, &ephemeris::StarRecord::pmRaMasPerYear, "movimento próprio em AR (mas/ano)"},
      {columns.pmDec, &ephemeris::StarRecord::pmDecMasPerYear,
       "movimento próprio em declinação (mas/ano)"},
      {columns.parallax, &ephemeris::StarRecord::parallaxMas, "paralaxe (mas)"},
      {columns.radialVelocity, &ephemeris::StarRecord::radialVelocityKmS,
       "velocidade radial (km/s)"},
      {columns.magnitude, &ephemeris::StarRecord::magnitude, "magnitude"}};
  for (const Optional& o : optional) {
    std::string_view text = field(o.column);
    // An empty optional value leaves the record's default in place. An empty magnitude goes on to
    // number() and is refused there.
    if (text.empty() && o.column != columns.magnitude) {
      continue;
    }
    std::optional<double> v = number(text);
    if (!v) {
      out.error = "valor inválido de " + std::string(o.what) + ": \"" + std::string(text) + "\"";
      return out;
    }
    star.*o.value = *v;
  }
  // Tested ahead of impossibleStarMotion, which refuses it as well, so that the message quotes the
  // text as written in the catalogue.
  if (star.parallaxMas < 0) {
    out.error = "paralaxe negativa: \"" + std::string(field(columns.parallax)) + "\"";
    return out;
  }
  // Runs once all the values are in, since the proper motion is judged from both of its components
  // together.
  if (std::string impossible = ephemeris::impossibleStarMotion(
          star.parallaxMas, star.pmRaMasPerYear, star.pmDecMasPerYear, star.radialVelocityKmS);
      !impossible.empty()) {
    out.error = impossible;
    return out;
  }
  // The star is set only here, after every test, so a line without a star has its reason in error.
  out.star = std::move(star);
  return out;
}

std::vector<ephemeris::StarRecord> readCatalogueCsv(std::istream& in, std::string_view label) {
  std::vector<ephemeris::StarRecord> stars;
  // Empty until the header has been read, which is how the loop tells the header from the data.
  std::optional<CatalogueColumns> columns;
  companion::CsvRecordReader records(in, std::string(label));
  // The lambda below reads this by reference, so it must be set for each record before anything
  // can fail.
  std::size_t number = 0;
  auto fail = [&](const std::string& reason) {
    throw companion::Failure(companion::lineMessage(label, number, reason));
  };
  while (std::optional<companion::CsvRecordReader::Record> record = records.next()) {
    number = record->line;
    if (!record->error.empty()) {
      fail(record->error);
    }
    std::vector<std::string>& fields = record->fields;
    // Tested before the header is looked for, so comments may also stand above it. It looks at the
    // first field whichever column that is, so a star whose name starts with "#" in the first
    // column is skipped too.
    if (!fields.empty() && trimBlanks(fields[0]).substr(0, 1) == "#") {
      continue;  // a comment line
    }
    if (!columns) {
      std::string error;
      columns = parseCatalogueHeader(fields, error);
      if (!columns) {
        fail(error);
      }
      continue;
    }
    if (records.decimalCommas()) {
      // Tables of spreadsheets set to Portuguese: decimal commas in every number.
      for (std::size_t i = 0; i < fields.size(); ++i) {
        // The name keeps its commas, as they are part of the text. The other fields must be
        // changed before parsing, because number() takes only a decimal point: "3,14" has to reach
        // it as "3.14".
        if (static_cast<int>(i) != columns->name) {
          fields[i] = companion::decimalPoint(std::move(fields[i]));
        }
      }
    }
    CatalogueLine parsed = parseCatalogueLine(fields, *columns);
    if (!parsed.star) {
      fail(parsed.error);
    }
    // The parser knows nothing of lines, so the star's place in the file is added here.
    parsed.star->line = number;
    stars.push_back(std::move(*parsed.star));
  }
  // Input that is empty or holds only comments ends here. This test comes before the one for
  // stars, since without a header there are no stars either and the missing header is the more
  // useful reason.
  if (!columns) {
    throw companion::Failure(std::string(label) + ": catálogo vazio (falta o cabeçalho)");
  }
  if (stars.empty()) {
    throw companion::Failure(std::string(label) + ": catálogo sem estrelas");
  }
  return stars;
}

}  // namespace ocultacoes::eventos
