/*
 * Turns one command line and one elements file into a map, a table, a graze sheet or a limb
 * profile of an occultation's path. readOptions checks the arguments and picks an entry of
 * mapFormats; run then reads the event, computes the lines for each height, classifies the sites
 * and hands a single PathDocument to that entry's writer. The document holds plain pointers to
 * element sets that run owns, so it cannot outlive them. The sheet and the profile deal with one
 * limit, so for a planet or an asteroid they first reduce the document to one shadow with
 * shadowDocument. Problems that stop the work are thrown as companion::Failure with an exit
 * status; lesser ones go to stderr and the output is still written.
 */
#include "mapa/mapa_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "companion/cli.hpp"
#include "companion/coordinates.hpp"
#include "companion/csv_reader.hpp"
#include "companion/event_input.hpp"
#include "companion/format_table.hpp"
#include "companion/sites_csv.hpp"
#include "ephemeris/body_elements.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "ephemeris/limb_data.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "mapa/ephemeris_sky.hpp"
#include "mapa/graze_profile.hpp"
#include "mapa/graze_sheet.hpp"
#include "mapa/map_sites.hpp"
#include "mapa/path_writers.hpp"
#include "mapa/sheet_writers.hpp"
#include "mapa/svg_map.hpp"
#include "sky/angles.hpp"
#include "sky/calendar.hpp"
#include "sky/moon_orientation.hpp"
#include "sky/sky_geometry.hpp"

namespace ocultacoes::mapa {

namespace {

// The sites of the table at `path` ('-': standard input), each with what the
// core computes for it; a bad row is reported on stderr and counted.
// A disc's sites by its outer and inner sets (classifyDiscSite).
std::vector<MapSite> readSites(const std::string& path, const ElementSet& elements,
                               const ephemeris::DiscElements* disc, double minAltitudeDeg,
                               std::size_t& bad) {
  std::vector<MapSite> sites;
  companion::SitesCsvReader reader = companion::SitesCsvReader::open(path);
  while (std::optional<companion::SitesCsvReader::Row> row = reader.next()) {
    // A row without a site costs only itself: the loop goes on, and the count makes run return 1
    // at the end, after the output is written.
    if (!row->site) {
      ++bad;
      std::cerr << "ocultacoes-mapa: "
                << companion::lineMessage(reader.label(), row->line, row->error) << "\n";
      continue;
    }
    // For a disc, `elements` is not used: the outer and inner sets decide, and the site records
    // which shadow its nearer limit belongs to. For a star `disc` is null and the single set is
    // used.
    sites.push_back(disc ? classifyDiscSite(disc->outer, disc->inner, *row->site, minAltitudeDeg)
                         : classifySite(elements, *row->site, minAltitudeDeg));
  }
  return sites;
}

// What to say of a region no line crosses: where the path passes nearest
// its centre, and whether --centro's pair reads better the other way round.
std::string noLineInRegion(const std::vector<PathSegment>& segments, const GeoBox& area,
                           const std::string& centreText) {
  double lat = (area.south + area.north) / 2, lon = (area.west + area.east) / 2;
  std::string text = "nenhuma linha da faixa cruza a região pedida";
  // nearestVertex has no value when there are no vertices, and the message then stops at its first
  // clause. run asks for this text only when there are segments.
  if (std::optional<NearestVertex> n = nearestVertex(segments, lat, lon)) {
    text += fmt::format(
        "; a faixa passa mais perto em {:.4f},{:.4f} ({} {}), a {:.0f} km do "
        "centro da região",
        n->vertex.latitude, n->vertex.longitudeEast,
        n->line == LineKind::Central ? "linha" : "limite", lineName(n->line), n->distanceKm);
  }
  // The longitude is about to be tried as a latitude, so it must lie within 90 degrees. With
  // --regiao the centre text is empty and no swap is suggested.
  if (!centreText.empty() && std::fabs(lon) <= 90) {
    std::optional<NearestVertex> swapped = nearestVertex(segments, lon, lat);
    std::optional<NearestVertex> asGiven = nearestVertex(segments, lat, lon);
    // The swap is offered only when it brings the centre more than ten times nearer the path. If
    // the given centre is 3000 km away, a swapped one at 40 km is below 300 and is suggested; one
    // at 400 km is not.
    if (swapped && asGiven && swapped->distanceKm < asGiven->distanceKm / 10) {
      text +=
          fmt::format(" (--centro é latitude,longitude: quis dizer --centro {:g},{:g}?)", lon, lat);
    }
  }
  return text;
}

// The star of the heading, from the built-in catalogue when it knows the name.
SheetStar sheetStar(const std::string& name) {
  // These are the values the heading keeps when the catalogue does not know the star: the name as
  // given and a NaN magnitude, which stands for unknown.
  SheetStar star{name, {}, std::nan(""), {}, {}, std::nullopt};
  try {
    // "Alcyone (eta Tau)": the whole, else the name, else the designation.
    const ephemeris::StarCatalogue& catalogue = ephemeris::StarCatalogue::builtIn();
    const ephemeris::StarRecord* s = catalogue.find(name);
    std::size_t open = name.find(" (");
    // Testing `open` before name.back() also keeps back() from being called on an empty name,
    // since an empty name has no " (" in it.
    if (s == nullptr && open != std::string::npos && name.back() == ')') {
      s = catalogue.find(name.substr(0, open));
      if (s == nullptr) {
        // The offset skips the space and the parenthesis, and the length drops those two and the
        // closing one. For "Alcyone (eta Tau)", 17 characters with open = 7, it takes 7 characters
        // from position 9: "eta Tau".
        s = catalogue.find(name.substr(open + 2, name.size() - open - 3));
      }
    }
    if (s != nullptr) {
      star.identifiers = ephemeris::identifiersText(*s);
      star.magnitude = s->magnitude;
      star.spectralType = s->spectralType;
      star.colourBV = s->bMinusV;
      // The text grows by what the record has: the WDS designation, the discoverer, then
      // separation and position angle only when both are known, then the year when it is above
      // zero. A star flagged double without a WDS entry gets a bare "sim".
      if (!s->wds.empty()) {
        star.doubleStar = "WDS " + s->wds + (s->discoverer.empty() ? "" : " " + s->discoverer);
        if (s->wdsRhoArcsec && s->wdsThetaDeg) {
          star.doubleStar +=
              fmt::format(", {:.1f}″ em AP {:.0f}°", *s->wdsRhoArcsec, *s->wdsThetaDeg);
        }
        if (s->wdsYear > 0) {
          star.doubleStar += fmt::format(" ({})", s->wdsYear);
        }
      } else if (s->doubleStar) {
        star.doubleStar = "sim";
      }
    }
  } catch (const ephemeris::EphemerisError&) {
    // No catalogue: the heading has the name alone.
  }
  return star;
}

// The disc's shadow --limite names: Outer for a disc's file unless it says
// "-interno", None for a star's. Throws a usage Failure for a disc's limit
// asked of a star's file.
DiscLimit requestedDisc(const std::string& limitText, const PathDocument& document) {
  // Plain "norte" and "sul", and an empty text, have neither suffix, so they fall through to Outer
  // for a disc and None for a star.
  bool inner = limitText.ends_with("-interno");
  bool outer = limitText.ends_with("-externo");
  if ((inner || outer) && !hasDisc(document)) {
    throw companion::Failure("--limite " + limitText +
                                 ": limites externo e interno só no arquivo de um planeta ou "
                                 "asteroide (o título diz o corpo)",
                             2);
  }
  if (!hasDisc(document)) {
    return DiscLimit::None;
  }
  return inner ? DiscLimit::Inner : DiscLimit::Outer;
}

// The limit of the sheet: --limite, else the one nearest the stations, else
// the only one that shows in the region. A disc's limits are four: "norte"
// and "sul" are its outer ones, "norte-interno" and "sul-interno" (where the
// whole disc is covered) the inner.
DocumentLine sheetLimit(const std::string& limitText, const PathDocument& document) {
  // Asked before the name is looked at, so that an inner or outer limit requested of a star's file
  // fails here and does not pass as a plain north or south.
  DiscLimit disc = requestedDisc(limitText, document);
  // A prefix test, because "norte-interno" and "norte-externo" are northern limits too; `disc`
  // already holds which of the two shadows is meant. The names --limite accepts all start with
  // "norte" or "sul", so the code below runs only when the option was not given.
  if (limitText.starts_with("norte")) {
    return {LineKind::Northern, disc};
  }
  if (limitText.starts_with("sul")) {
    return {LineKind::Southern, disc};
  }
  // The limits of the document, each with the stations nearest it and
  // whether it shows in the region.
  struct Count {
    DocumentLine limit;
    int stations = 0;
    bool shows = false;
  };
  std::vector<Count> counts;
  for (const DocumentLine& l : documentLines(document)) {
    if (l.line != LineKind::Central) {
      counts.push_back({l});
    }
  }
  // The result of find_if is dereferenced without a check, so each pair of line and disc asked for
  // must be among the document's limits. The search is repeated on each call because the sort
  // below moves the entries.
  auto countOf = [&](LineKind line, DiscLimit d) -> Count& {
    return *std::find_if(counts.begin(), counts.end(),
                         [&](const Count& c) { return c.limit.line == line && c.limit.disc == d; });
  };
  for (const MapSite& m : document.sites) {
    // A site for which no limit was found has no vote.
    if (m.nearestLimit) {
      countOf(*m.nearestLimit, m.disc).stations += 1;
    }
  }
  std::sort(counts.begin(), counts.end(),
            [](const Count& a, const Count& b) { return a.stations > b.stations; });
  // Only a strict lead decides. Stations split 3 and 1 choose the first limit; 2 and 2, or no
  // stations at all, are a tie and go on to the region test. Reading counts[1] relies on the
  // document having at least two limits.
  if (counts[0].stations > counts[1].stations) {
    return counts[0].limit;
  }
  for (const PathSegment& s : document.segments) {
    // A limit shows when one of its segments with the star above the minimum altitude has a vertex
    // in the region. Without a region one vertex anywhere is enough, so both limits of a star
    // usually show and the choice is left to the user.
    bool shows =
        s.aboveMinimum &&
        std::any_of(s.vertices.begin(), s.vertices.end(), [&](const PathVertex& v) {
          return !document.region || boxHolds(*document.region, v.longitudeEast, v.latitude);
        });
    if (s.line != LineKind::Central && shows) {
      countOf(s.line, s.disc).shows = true;
    }
  }
  // Exactly one limit must show. With none or several there is no ground to prefer one, and the
  // error below asks for --limite.
  if (std::count_if(counts.begin(), counts.end(), [](const Count& c) { return c.shows; }) == 1) {
    return std::find_if(counts.begin(), counts.end(), [](const Count& c) { return c.shows; })
        ->limit;
  }
  throw companion::Failure(
      hasDisc(document)
          ? "a folha é de um limite: diga qual com --limite norte, sul, norte-interno ou "
            "sul-interno"
          : "a folha é de um limite: diga qual com --limite norte ou --limite sul",
      2);
}

// The document of one of a disc's shadows, for the sheet and the profile of
// one of its limits: that shadow's elements and lines (the central line
// left out), the sites classified against it. The document itself for a
// star's file (DiscLimit::None).
PathDocument shadowDocument(const PathDocument& document, DiscLimit disc, double minAltitudeDeg) {
  if (disc == DiscLimit::None) {
    return document;
  }
  PathDocument d = document;
  // The set is looked up in `document`, which keeps its own outer and inner pointers; only the
  // copy's are cleared on the next line. The copy points to the same element sets and does not own
  // them.
  d.elements = lineElements(document, disc);
  d.outer = d.inner = nullptr;
  d.segments.clear();
  for (const PathSegment& s : document.segments) {
    if (s.disc == disc) {
      d.segments.push_back(s);
    }
  }
  // The sites were classified against all four limits, so a site's nearest one may belong to the
  // other shadow. Classifying again gives the nearer of this shadow's two limits, with distance,
  // side and zone to match.
  for (MapSite& m : d.sites) {
    m = classifySite(*d.elements, m.site, minAltitudeDeg);
    // classifySite returns a site with disc None, so the mark has to be set after the assignment.
    m.disc = disc;
  }
  return d;
}

/// The graze profile of the limit nearest `latitude` at `longitude` (none
/// when no limit has a point at that longitude): the Moon's face asked of
/// the ephemeris at the graze's middle. Throws companion::Failure without
/// the event's date, ephemeris::EphemerisError without the ephemeris.
std::optional<GrazeProfile> documentProfile(const PathDocument& document, double latitude,
                                            double longitude, double heightMetres) {
  // Without the day, the hours of the elements cannot be turned into Julian dates, and the Moon's
  // place cannot be asked for.
  if (!document.day) {
    throw companion::Failure("a data do evento é necessária (--data ou a data do título)", 2);
  }
  ephemeris::Ephemeris eph;
  const double dayJd = sky::julianDay(*document.day);
  const ElementSet& e = *document.elements;
  // The function captures `eph`, `dayJd` and `e` by reference, so it must not be called after
  // documentProfile returns.
  GrazeSkyAt skyAt = [&](const companion::GeoSite& site, double ut) {
    // `ut` is in hours from 0 h UT of the event's day, and deltaT is in seconds. At ut = 6 the UT
    // date is dayJd + 0.25, and a deltaT of 86.4 s adds 0.001 day for TT. The Earth's rotation
    // takes the UT date; the Moon, the Sun, the obliquity and the nutation take TT.
    double jdUt = dayJd + ut / 24;
    double jdTt = jdUt + e.deltaT / 86400;
    ObserverSite obs = companion::toObserverSite(site);
    // The observer's vector from the Earth's centre, km, turned to the local sidereal time:
    // Greenwich's plus the east longitude. With 100 degrees at Greenwich and a site at -46.6 the
    // angle is 53.4 degrees.
    sky::Vec3 siteKm =
        ephemeris::kEarthRadiusKm * sky::siteVector(obs.rhoCosPhi, obs.rhoSinPhi,
                                                    eph.siderealTimeDeg(jdUt) + site.longitudeEast);
    sky::Vec3 moon = eph.moonKm(jdTt);
    // Seen from the site and not from the Earth's centre: the libration, the axis angle and the
    // distance all come from this vector, and the Moon is near enough for the difference to shift
    // the limb features of a graze.
    sky::Vec3 topo = moon - siteKm;
    sky::MoonOrientation face =
        sky::moonOrientation(topo, jdTt, eph.obliquityDeg(jdTt), eph.nutationLongitudeDeg(jdTt));
    return GrazeSky{face.librationLongitudeDeg, face.librationLatitudeDeg,
                    face.axisPositionAngleDeg, norm(topo),
                    sky::brightLimbPositionAngle(moon, eph.sunKm(jdTt), siteKm)};
  };
  std::vector<companion::GeoSite> stations;
  stations.reserve(document.sites.size());
  for (const MapSite& s : document.sites) {
    stations.push_back(s.site);
  }
  return grazeProfile(e, ephemeris::builtInLimbGrid(), skyAt, latitude, longitude, heightMetres,
                      stations);
}

/// Where the graze profile looks: --centro, the region's middle, the
/// stations' mean; none without any of them.
std::optional<std::pair<double, double>> profilePlace(const PathDocument& document,
                                                      const CommandOptions& options) {
  // The centre text comes before the region because --centro also sets options.area. `c.site` is
  // read without a test: readOptions has already parsed the same text and refused it when it gave
  // no site.
  if (!options.centreText.empty()) {
    companion::SiteParse c = companion::parseSiteText(options.centreText);
    return std::pair{c.site->latitude, c.site->longitudeEast};
  }
  if (options.area) {
    return std::pair{(options.area->south + options.area->north) / 2,
                     (options.area->west + options.area->east) / 2};
  }
  // Tested before the mean, which divides by the number of sites. The callers treat a missing
  // place differently: writeProfile stops, writeMap leaves the panel out, and writeSheet may still
  // have the middle of the graze.
  if (document.sites.empty()) {
    return std::nullopt;
  }
  double latitude = 0, longitude = 0;
  for (const MapSite& s : document.sites) {
    latitude += s.site.latitude / static_cast<double>(document.sites.size());
    longitude += s.site.longitudeEast / static_cast<double>(document.sites.size());
  }
  return std::pair{latitude, longitude};
}

/// The graze profile of the document, at profilePlace.
void writeProfile(std::ostream& out, const PathDocument& document, const CommandOptions& options) {
  std::optional<std::pair<double, double>> place = profilePlace(document, options);
  if (!place) {
    throw companion::Failure("--formato perfil: dê --centro, --regiao ou --locais", 2);
  }
  // For a star this is a plain copy. For a disc it is the outer shadow unless --limite names an
  // inner limit, and the sites passed to the profile are classified against that shadow.
  PathDocument shadow =
      shadowDocument(document, requestedDisc(options.limit, document), options.path.minAltitudeDeg);
  if (hasDisc(document)) {
    // The comparison is of addresses: the shadow's elements are the document's own inner set or
    // its outer one. The suffix goes on the copy's title, so the document's stays as it was.
    shadow.title += shadow.elements == document.inner
                        ? " — limite interno (disco todo coberto)"
                        : " — limite externo (parte do disco coberta)";
  }
  std::optional<GrazeProfile> profile;
  try {
    profile = documentProfile(shadow, place->first, place->second, options.path.heightMetres);
  } catch (const companion::Failure& e) {
    // Rethrown with the name of the format in front and the same exit status, so that a missing
    // date is still reported as a usage error.
    throw companion::Failure(std::string("--formato perfil: ") + e.what(), e.status);
  }
  if (!profile) {
    throw companion::Failure("--formato perfil: nenhum limite da faixa nessa longitude", 1);
  }
  out << grazeProfileSvg(*profile, shadow.title);
}

/// The map; a region's map of a star's graze, with the date known, carries
/// the graze profile at profilePlace (said on stderr when it cannot). A
/// disc's map has none: its profile is asked of --formato perfil with
/// --limite.
void writeMap(std::ostream& out, const PathDocument& document, const CommandOptions& options) {
  std::optional<GrazeProfile> profile;
  std::optional<std::pair<double, double>> place = profilePlace(document, options);
  // The day is tested first since documentProfile throws without it, and a map without a date is
  // an ordinary case that needs no warning.
  if (document.day && place && !hasDisc(document) && regionShowsLimit(document)) {
    try {
      // The profile is an extra on the map, so an exception from it, such as a missing ephemeris,
      // becomes a line on stderr and writeSvg still runs, with a null profile.
      profile = documentProfile(document, place->first, place->second, options.path.heightMetres);
    } catch (const std::exception& e) {
      std::cerr << "ocultacoes-mapa: o mapa sai sem o perfil do limbo: " << e.what() << "\n";
    }
  }
  writeSvg(out, document, profile ? &*profile : nullptr);
}

/// The graze expedition sheet of the document in one of its forms.
enum class SheetForm { Text, Csv, Json, Html };

// Writes the sheet in four steps whose order matters: choose the limit from the whole document,
// reduce the document to that limit's shadow, build the sheet, and only then the profile, whose
// place comes from the sheet. The four forms are then written from the same JSON records, so a
// field added to the records reaches each writer from one place.
void writeSheet(std::ostream& out, const PathDocument& whole, const CommandOptions& options,
                SheetForm form) {
  // The choice needs `whole`: the reduced document no longer has the other shadow's limits, and
  // its sites no longer tell which of the four is nearest.
  DocumentLine limit = sheetLimit(options.limit, whole);
  const PathDocument document = shadowDocument(whole, limit.disc, options.path.minAltitudeDeg);
  // The sheet uses the first height only. Its own step is 0.01 degree; options.path.stepDeg has
  // the default of the map's lines, so it counts only when --passo was given.
  SheetOptions sheetOptions{
      limit.line, options.heights.front(), options.stepGiven ? options.path.stepDeg : 0.01,
      options.stepIn == "latitude" ? SheetStep::Latitude : SheetStep::Longitude, options.area};
  // `sky` is built from `eph` and declared after it, so it is destroyed first. If the ephemeris
  // cannot be opened both stay empty, and if only the second emplace fails `eph` is set alone; the
  // code below therefore tests `sky`.
  std::optional<ephemeris::Ephemeris> eph;
  std::optional<EphemerisSky> sky;
  if (document.day) {
    try {
      eph.emplace();
      sky.emplace(*eph, *document.elements, *document.day);
    } catch (const ephemeris::EphemerisError& e) {
      std::cerr << "ocultacoes-mapa: sem efemérides, a folha sai sem o Sol e a Lua: " << e.what()
                << "\n";
    }
  } else {
    std::cerr << "ocultacoes-mapa: sem data (--data), a folha sai sem o Sol e a Lua\n";
  }
  SheetStar star = sheetStar(document.star);
  // A planet's or an asteroid's sheet: its magnitude and disc at T0.
  const ephemeris::BodyRecord* body = ephemeris::bodyOfTitle(document.title);
  // T0 is in hours from 0 h UT of the day: 18 h adds 0.75 to the Julian date. The body's computed
  // magnitude replaces whatever sheetStar found for the name.
  if (body != nullptr && eph && sky) {
    ephemeris::BodyLook look = ephemeris::bodyLook(
        *eph, *body, sky::julianDay(*document.day) + document.elements->T0 / 24);
    star.magnitude = look.magnitude;
    star.disc = sky::DiscLook{look.magnitude, look.diameterArcsec, look.illuminatedFraction};
  }
  GrazeSheet sheet = makeGrazeSheet(document, sheetOptions, sky ? &*sky : nullptr, star);
  // The graze profile when the Moon is known: at mid-graze on the sheet's
  // limit, else where the profile looks.
  std::optional<GrazeProfile> profile;
  std::optional<std::pair<double, double>> place = profilePlace(document, options);
  // The middle of the graze on the chosen limit takes precedence over --centro, the region and the
  // stations, so that the profile describes the same stretch as the table.
  if (sheet.heading.mid) {
    place = std::pair{sheet.heading.mid->latitude, sheet.heading.mid->longitude};
  }
  // A set `sky` implies that the day is known, so the missing-date failure of documentProfile
  // cannot arise here. A place without a limit at its longitude only costs the sheet its profile.
  if (sky && place) {
    profile = documentProfile(document, place->first, place->second, sheetOptions.heightMetres);
    if (!profile) {
      std::cerr << "ocultacoes-mapa: a folha sai sem o perfil do limbo: nenhum limite da faixa "
                   "nessa longitude\n";
    }
  }
  nlohmann::json records = sheetRecords(sheet, profile ? &*profile : nullptr);
  // Added after sheetRecords because the reduced document is a single shadow; the full name of the
  // limit, with inner or outer, comes from the choice made at the top.
  records["folha"]["limite"] = lineName(limit.line, limit.disc);
  switch (form) {
    case SheetForm::Json:
      return writeSheetJson(out, records);
    case SheetForm::Csv:
      return writeSheetCsv(out, records);
    case SheetForm::Html:
      // The HTML carries the drawing inline at the page's width; an empty string tells the writer
      // that there is no profile.
      return writeSheetHtml(out, records,
                            profile ? grazeProfileSvg(*profile, document.title,
                                                      "style=\"width: 100%; height: auto;\"")
                                    : std::string());
    case SheetForm::Text:
      return writeSheetText(out, records);
  }
}

}  // namespace

// The table behind --formato: each entry joins a name and its file extensions with a writer and
// the carriesSites flag. readOptions keeps a pointer to the chosen entry, so the entries must not
// move after the first call.
const std::vector<MapFormat>& mapFormats() {
  using Options = const CommandOptions&;
  // Static, so it is built once and lives until the program ends. CSV is the only entry with a
  // false flag, which makes run warn that sites given with --locais are left out. The sheet forms
  // and "perfil" list no extension.
  static const std::vector<MapFormat> formats = {
      {{"geojson", {".geojson", ".json"}},
       [](std::ostream& out, const PathDocument& d, Options) { writeGeoJson(out, d); },
       true},
      {{"kml", {".kml"}},
       [](std::ostream& out, const PathDocument& d, Options) { writeKml(out, d); },
       true},
      {{"svg", {".svg"}}, writeMap, true},
      {{"csv", {".csv"}},
       [](std::ostream& out, const PathDocument& d, Options) { writeCsv(out, d); },
       false},
      {{"gpx", {".gpx"}},
       [](std::ostream& out, const PathDocument& d, Options) { writeGpx(out, d); },
       true},
      {{"folha", {}},
       [](std::ostream& out, const PathDocument& d, Options o) {
         writeSheet(out, d, o, SheetForm::Text);
       },
       true},
      {{"folha-csv", {}},
       [](std::ostream& out, const PathDocument& d, Options o) {
         writeSheet(out, d, o, SheetForm::Csv);
       },
       true},
      {{"folha-json", {}},
       [](std::ostream& out, const PathDocument& d, Options o) {
         writeSheet(out, d, o, SheetForm::Json);
       },
       true},
      {{"folha-html", {}},
       [](std::ostream& out, const PathDocument& d, Options o) {
         writeSheet(out, d, o, SheetForm::Html);
       },
       true},
      {{"perfil", {}}, writeProfile, true},
  };
  return formats;
}

// Gives the checked options, or the exit status when parseCommandLine says to stop. The parser
// writes into local variables and fields of `options`; what depends on several of them, such as
// the region, the format and the heights, is worked out after the parse.
std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv) {
  auto app = companion::makeApp(
      "ocultacoes-mapa",
      "Calcula o limite norte, o limite sul e a linha central (m = 0) da faixa de uma ocultação\n"
      "sobre a Terra, a partir de um arquivo de elementos, e os escreve como GeoJSON, KML, CSV\n"
      "ou um mapa SVG, ou GPX para GPS e celulares. Cada vértice traz o TU e a altitude aparente "
      "da estrela.\n"
      "Graus decimais; longitudes positivas a LESTE (como em mapas, GPS e GeoJSON).\n"
      "TU em ISO 8601 quando a data é conhecida (--data, ou a data do título: AAAA-MM-DD ou\n"
      "2027 FEV 28); senão em horas desde 0 h TU do dia de T0, na mesma coluna ut.\n"
      "Com --regiao ou --centro/--raio o mapa mostra só essa região, com escala em km, costas\n"
      "e linhas mais finas, marcas de TU a cada minuto numa região de centenas de km e, com\n"
      "--locais, cada local colorido pelo que vê (ocultada, rasante: a até 5 km de um limite,\n"
      "não ocultada) e seus contatos numa tabela.\n"
      "--formato folha (folha-csv, folha-json, folha-html): a folha de expedição de uma rasante:\n"
      "o limite de --limite, ponto a ponto a cada --passo, com TU, Sol, Lua, tan z, AP, AA,\n"
      "Watts, AC e o desvio da linha por 100 m de altitude, e as estações de --locais.\n"
      "No arquivo de um planeta ou asteroide (ocultacoes-elementos Saturno 2036-12-09), dois\n"
      "pares de limites: os externos (norte-externo, sul-externo: alguma parte do disco\n"
      "coberta, entre C1 e C4) e os internos (norte-interno, sul-interno: o disco todo\n"
      "coberto, entre C2 e C3), e a linha central do centro do disco.\n\n"
      "Exemplos:\n"
      "  ocultacoes-mapa examples/ANT27FEB.DAT --data 2027-02-28 -o antares.svg\n"
      "  ocultacoes-mapa ELEMENTOS.DAT --formato csv --altitude 800 --passo 0.05\n"
      "  ocultacoes-mapa ELEMENTOS.DAT --centro -23.5,-46.6 --raio 150 --locais equipe.csv \\\n"
      "      --altitude 0,800 -o rasante.svg\n"
      "  ocultacoes-mapa ELEMENTOS.DAT --formato folha --limite sul --centro -8.1,-34.9 --raio 5 "
      "\\\n"
      "      --passo 0.005 --locais equipe.csv");
  // Created before the options are registered because their help texts print its default values,
  // which the parse later overwrites.
  CommandOptions options;
  std::string format;
  std::string regionText;
  std::string centreText;
  double radiusKm = 0;
  app.add_option("ELEMENTOS.DAT", options.elementsPath, "Arquivo de elementos da ocultação")
      ->required();
  app.add_option("-o,--saida", options.outputPath,
                 "Arquivo de saída ('-': saída padrão; padrão: " + options.outputPath + ")");
  companion::addFormatOption(
      app, format, companion::formatsOf(mapFormats()),
      "folha, folha-csv, folha-json e folha-html: a folha de expedição (texto, CSV, JSON, HTML); "
      "perfil: o perfil do limbo real ao longo do limite mais próximo de --centro (ou do centro "
      "de --regiao, ou da média dos --locais), em SVG, com a sequência de D e R de cada local e "
      "o histograma de eventos por faixa de 0,1 km (o mesmo perfil vai num painel do mapa SVG de "
      "uma região em que aparece um limite, e nas folhas, com a data)");
  // Both "--altitude 0,800" and "--altitude 0 --altitude 800" give the list 0, 800. expected(1)
  // limits each use to one argument; without it a list option could also swallow the elements file
  // that follows.
  app.add_option("--altitude", options.heights,
                 fmt::format("Altitude do observador acima do nível do mar, metros (padrão: {:g}); "
                             "várias\n(--altitude 0,800 ou repetida) dão um conjunto de linhas por "
                             "altitude\n(até {} diferentes; uma repetida conta uma vez)",
                             options.path.heightMetres, kMaxHeights))
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->delimiter(',')
      ->check(companion::finiteRange(-1000.0, 10000.0));
  // The pointer is kept to ask later whether the option was given: the value alone cannot tell a
  // typed step from the default, and the sheet has another default.
  auto* step = app.add_option("--passo", options.path.stepDeg,
                              fmt::format("Passo em longitude, graus (padrão: {:g}; na folha 0.01, "
                                          "em longitude ou\nlatitude, por --passo-em)",
                                          options.path.stepDeg))
                   ->check(companion::finiteRange(0.001, 10.0));
  app.add_option("--limite", options.limit,
                 "Folha e perfil: o limite, norte ou sul (padrão: o mais próximo das estações);\n"
                 "num planeta ou asteroide norte e sul são os limites externos (parte do disco\n"
                 "coberta), norte-interno e sul-interno os internos (disco todo coberto)")
      ->check(CLI::IsMember(
          {"norte", "sul", "norte-externo", "sul-externo", "norte-interno", "sul-interno"}));
  app.add_option("--passo-em", options.stepIn,
                 "Folha: o passo da tabela do limite em longitude ou latitude (padrão: " +
                     options.stepIn + ")")
      ->check(CLI::IsMember({"longitude", "latitude"}));
  app.add_option("--abertura", options.apertureMm,
                 fmt::format("Folha: abertura do telescópio, mm, para a estimativa de "
                             "visibilidade (padrão {:g})",
                             options.apertureMm))
      ->type_name("MM")
      ->check(companion::finiteRange(1.0, 10000.0));
  app.add_option("--alt-min", options.path.minAltitudeDeg,
                 fmt::format("Altitude aparente mínima da estrela, graus (padrão: {:g})",
                             options.path.minAltitudeDeg))
      ->check(companion::altitudeRange());
  app.add_flag("--tudo", options.path.includeBelow,
               "Inclui os trechos com a estrela abaixo de --alt-min, marcados como tais");
  app.add_option("--data", options.date, "Dia AAAA-MM-DD de cujas 0 h TU contam T0 e as horas");
  app.add_option("--estrela", options.star,
                 "Nome da estrela na legenda (padrão: tirado do título)");
  auto* region = app.add_option("--regiao", regionText,
                                "Só a região S,O,N,L (graus: sul, oeste, norte, leste)")
                     ->type_name("S,O,N,L");
  auto* centre = app.add_option("--centro", centreText,
                                "Centro da região, \"latitude,longitude\" (com --raio)")
                     ->type_name("LAT,LON");
  auto* radius = app.add_option("--raio", radiusKm, "Raio da região em torno de --centro, km")
                     ->check(companion::finiteRange(1.0, 20000.0));
  // `needs` works in one direction, so it is stated both ways: a centre without a radius and a
  // radius without a centre are both refused. The exclusion below leaves the region a single
  // source.
  centre->needs(radius);
  radius->needs(centre);
  region->excludes(centre);
  app.add_option("--locais", options.sitesPath,
                 "Arquivo CSV de locais (o de ocultacoes-locais): cada um no mapa, colorido pelo\n"
                 "que vê, com seus contatos (SVG, GeoJSON, KML)")
      ->type_name("ARQUIVO");
  app.add_flag("--sobrescrever", options.overwrite, "Substitui o arquivo de saída se já existir");
  // The variables have their parsed values only from here on. A value means that the program ends
  // now with that status.
  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
    return *stop;
  }
  options.format = &companion::chooseFormat(mapFormats(), format, options.outputPath);
  options.stepGiven = step->count() > 0;
  // Kept as text beside the box made from it: profilePlace parses it again, and noLineInRegion
  // uses it to know that the region came from --centro.
  options.centreText = centreText;
  if (!regionText.empty()) {
    std::string error;
    options.area = parseRegionText(regionText, error);
    if (!options.area) {
      throw companion::Failure("--regiao: " + error, companion::kExitUsage);
    }
  } else if (!centreText.empty()) {
    // The option check does not look inside the text, so a malformed pair is caught here; the
    // later parse in profilePlace relies on that.
    companion::SiteParse c = companion::parseSiteText(centreText);
    if (!c.site) {
      throw companion::Failure("--centro: " + c.error, companion::kExitUsage);
    }
    options.area = regionAround(c.site->latitude, c.site->longitudeEast, radiusKm);
  }
  companion::requireUtf8Name("--estrela", options.star);
  // Repeated heights are dropped before run, which would otherwise compute and draw the same lines
  // twice: 0,800,0 counts as two heights.
  options.heights = distinctHeights(options.heights);
  // The profile and the sheet work at a single height, the first. front() needs a list that is not
  // empty.
  options.path.heightMetres = options.heights.front();
  return options;
}

// Computes everything the writers need and writes it, and returns 1 when a row of the sites table
// was bad, else 0. `event` and `disc` stay alive to the end because the document points into both.
int run(const CommandOptions& options) {
  companion::EventInput event = companion::readEventInput(options.elementsPath, options.date);
  const std::optional<GeoBox>& area = options.area;
  PathDocument document{event.title,
                        options.star.empty() ? starFromTitle(event.title) : options.star,
                        event.day,
                        options.path,
                        {},
                        options.heights,
                        area,
                        {},
                        &event.elements};
  // A planet's or an asteroid's file: the two pairs of limits of its disc
  // (outer: any part covered; inner: the whole disc) and its centre's
  // central line; a star's: its three lines.
  const std::optional<ephemeris::DiscElements> disc =
      ephemeris::discElements(event.title, event.elements);
  // Set before the loop below, which asks documentLines and lineElements what this document
  // contains. For a star both pointers keep their initial state and the file has one set.
  if (disc) {
    document.outer = &disc->outer;
    document.inner = &disc->inner;
  }
  // One computation per height and line: two heights make 6 for a star's three lines and 10 for a
  // disc's five. Each line is computed from the set of its own shadow.
  for (double h : options.heights) {
    PathOptions o = options.path;
    o.heightMetres = h;
    for (const DocumentLine& line : documentLines(document)) {
      const ElementSet& elements = *lineElements(document, line.disc);
      std::vector<PathSegment> segments = computePathLines(elements, o, {line.line});
      for (PathSegment& s : segments) {
        // The marks go on before densifyInRegion, whose arguments carry no height except that of
        // the segments. Later sheetLimit and shadowDocument tell the shadows apart by `disc`.
        s.heightMetres = h;
        s.disc = line.disc;
      }
      // The step aims at some 600 vertices across the region: 1.2 degrees of width give about
      // 0.002. At 0.3 degree it would be 0.0005, and the floor of 0.001 applies.
      if (area) {
        densifyInRegion(elements, segments, *area, regionStepDeg(*area));
      }
      document.segments.insert(document.segments.end(), segments.begin(), segments.end());
    }
  }
  // A region no line crosses (a --centro given as longitude,latitude):
  // said, with where the path runs, instead of an empty map.
  if (area && !document.segments.empty()) {
    // Only vertices are tested, not the stretches between them. The finer vertices added above are
    // what lets a line across a small region be noticed, so this check has to come after them.
    bool crosses = false;
    for (const PathSegment& s : document.segments) {
      for (const PathVertex& v : s.vertices) {
        crosses = crosses || boxHolds(*area, v.longitudeEast, v.latitude);
      }
    }
    // Thrown before the sites are read and the output is opened, so an existing file is left as it
    // was.
    if (!crosses) {
      throw companion::Failure(noLineInRegion(document.segments, *area, options.centreText), 1);
    }
  }
  std::size_t badSites = 0;
  if (!options.sitesPath.empty()) {
    document.sites = readSites(options.sitesPath, event.elements, disc ? &*disc : nullptr,
                               options.path.minAltitudeDeg, badSites);
  }
  // Not a failure: the message tells why the result has no lines, and the output is still written.
  if (document.segments.empty()) {
    std::cerr << "ocultacoes-mapa: nenhuma linha da faixa sobre a Terra"
              << (options.path.includeBelow ? "" : " com a estrela acima de --alt-min") << "\n";
  }
  if (!options.format->carriesSites && !document.sites.empty()) {
    std::cerr << "ocultacoes-mapa: o CSV traz só os vértices das linhas; os locais vão no SVG, "
                 "no GeoJSON e no KML (ou use ocultacoes-locais)\n";
  }
  // Opened only after all the computing, so an error up to this point does not touch the output.
  companion::OutputTarget out =
      companion::OutputTarget::open(options.outputPath, options.overwrite);
  options.format->write(out.stream(), document, options);
  // Reached only when the writer returns. The profile and sheet writers can still throw, for a
  // missing place or limit, and then the output is not committed.
  out.commit();
  // The output is complete for the good rows; the status tells a script that some sites were
  // skipped.
  return badSites > 0 ? 1 : 0;
}

}  // namespace ocultacoes::mapa
