#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ephemeris/star_catalogue.hpp"

namespace ocultacoes::eventos {

/// The columns of a user catalogue, by their header names:
///   nome       the star's name (required)
///   ar         ICRS right ascension at J2000.0: decimal degrees, or hours,
///              minutes and seconds ("10:08:22.311", "10 08 22.311") (required)
///   dec        ICRS declination: decimal degrees or "+11:58:01.95" (required)
///   mp_ar      proper motion in right ascension times cos(dec), mas/year (0)
///   mp_dec     proper motion in declination, mas/year (0)
///   paralaxe   parallax, mas (0)
///   vr         radial velocity, km/s (0)
///   magnitude  visual magnitude (required)
/// The header row names them in any order; other columns are ignored.
struct CatalogueColumns {
  int name = -1, ra = -1, dec = -1, pmRa = -1, pmDec = -1, parallax = -1, radialVelocity = -1,
      magnitude = -1;
};

/// One line of a catalogue read.
struct CatalogueLine {
  std::optional<ephemeris::StarRecord> star;
  std::string error;  // Portuguese reason when there is no star
};

/// The column positions from a header record, or the reason it is not one.
/// Names as companion::headerKey compares them; the English name, ra, pmra
/// (pm_ra), pmdec (pm_dec), parallax (plx), rv (radial_velocity) and mag
/// (vmag) are read too.
std::optional<CatalogueColumns> parseCatalogueHeader(std::string_view line, std::string& error);
std::optional<CatalogueColumns> parseCatalogueHeader(const std::vector<std::string>& fields,
                                                     std::string& error);

/// One data record by those columns. Motions no star has (see
/// ephemeris::impossibleStarMotion) are refused.
CatalogueLine parseCatalogueLine(std::string_view line, const CatalogueColumns& columns);
CatalogueLine parseCatalogueLine(const std::vector<std::string>& fields,
                                 const CatalogueColumns& columns);

/// A whole catalogue: a header, then one star a record, read as
/// companion::CsvRecordReader reads (BOM, any line end, quotes, ';' with
/// decimal commas, records bounded to 64 KiB); blank records and records
/// starting with '#' are skipped. Throws companion::Failure naming `label` and the line
/// number at the first bad line: a catalogue is read whole or not at all.
std::vector<ephemeris::StarRecord> readCatalogueCsv(std::istream& in, std::string_view label);

}  // namespace ocultacoes::eventos
