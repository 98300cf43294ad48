/*
 * Writes one PathDocument to a stream as GeoJSON, CSV, KML or GPX, each format by a function of
 * its own that needs no other to have run. Each walks the document's segments and their vertices
 * in stored order, except that KML first groups the segments by line. They share the rule for
 * time, which is dated text when the document has a day and hours otherwise, and the line names,
 * which serve as labels and as KML style ids. GeoJSON is built whole in memory and dumped once,
 * while the others write as they go. Sites go to every format but CSV.
 */
#include "mapa/path_writers.hpp"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "companion/json_number.hpp"
#include "mapa/site_features.hpp"

namespace ocultacoes::mapa {
namespace {

// Six decimals of a degree are about 0.1 m of latitude, and seven of an hour are 0.36 ms. The CSV,
// KML and GPX coordinates have their digits in their own format strings, so a change here reaches
// only the GeoJSON ones.
constexpr int kCoordinateDecimals = 6;
constexpr int kAltitudeDecimals = 4;
constexpr int kHourDecimals = 7;

// A JSON string when the document has a day, a number when it has none. The day belongs to the
// document, so one output never mixes the two.
nlohmann::json timeValue(const PathDocument& document, double ut) {
  if (document.day) {
    return utText(document, ut);
  }
  return companion::roundTo(ut, kHourDecimals);
}

/// The star's altitude as written, degrees: a crossing of --alt-min solved to
/// a hair below zero is 0.0000, not -0.0000.
double shownAltitude(double altitude) {
  // Rounding comes first because it is what makes the negative zero: -0.00003 becomes -0.0, and
  // -0.0 + 0.0 is +0.0. Added before the rounding, the zero would change nothing. Other values
  // pass unaltered.
  return companion::roundTo(altitude, kAltitudeDecimals) + 0.0;
}

// The first two digits must stay the opacity, since writeKml replaces them to fade a line below
// the minimum altitude.
std::string_view kmlColour(LineKind line, DiscLimit disc) {
  // aabbggrr; a disc's inner limits in lighter shades of its outer ones
  if (disc == DiscLimit::Inner) {
    // A disc has no inner central line, so what is not northern here is southern.
    return line == LineKind::Northern ? "ff3c8dfd" : "ffd6ae6b";
  }
  switch (line) {
    case LineKind::Northern:
      return "ff1c19d7";
    case LineKind::Southern:
      return "ffb67b2c";
    // Central leaves the switch for the return below it, which also gives the function a result on
    // every path.
    case LineKind::Central:
      break;
  }
  return "ff41961a";
}

// KML wants longitude before latitude. The height is 0 and tessellate makes the line follow the
// ground, so the observer height is not in the coordinates.
void writeLineString(std::ostream& out, const PathSegment& s) {
  out << "<LineString><tessellate>1</tessellate><coordinates>\n";
  for (const PathVertex& v : s.vertices) {
    fmt::print(out, "{:.6f},{:.6f},0\n", v.longitudeEast, v.latitude);
  }
  out << "</coordinates></LineString>\n";
}

}  // namespace

void writeGeoJson(std::ostream& out, const PathDocument& document) {
  nlohmann::json features = nlohmann::json::array();
  for (const PathSegment& s : document.segments) {
    // Three parallel arrays filled in one pass: entry i of each belongs to vertex i. A vertex
    // skipped in one of them would shift the times against the positions.
    nlohmann::json coordinates = nlohmann::json::array();
    nlohmann::json times = nlohmann::json::array();
    nlohmann::json altitudes = nlohmann::json::array();
    for (const PathVertex& v : s.vertices) {
      // A braced pair of numbers becomes a JSON array, [longitude, latitude]; only pairs that
      // begin with a string can be taken for an object's member.
      coordinates.push_back({companion::roundTo(v.longitudeEast, kCoordinateDecimals),
                             companion::roundTo(v.latitude, kCoordinateDecimals)});
      times.push_back(timeValue(document, v.ut));
      altitudes.push_back(shownAltitude(v.apparentAlt));
    }
    features.push_back({{"type", "Feature"},
                        {"geometry", {{"type", "LineString"}, {"coordinates", coordinates}}},
                        {"properties",
                         {{"linha", lineName(s.line, s.disc)},
                          {"trecho", s.number},
                          {"acima_alt_min", s.aboveMinimum},
                          {"times", times},
                          {"altitudes", altitudes},
                          {"altitude_m", s.heightMetres}}}});
  }
  for (nlohmann::json& site : siteFeatures(document)) {
    features.push_back(std::move(site));
  }
  nlohmann::json meta = {
      {"titulo", document.title},
      {"estrela", document.star},
      {"data", document.day ? nlohmann::json(companion::formatIsoDate(*document.day))
                            : nlohmann::json(nullptr)},
      {"ut", utConvention(document)},
      {"altitude_m", document.options.heightMetres},
      {"altitudes_m", documentHeights(document)},
      {"passo_graus", document.options.stepDeg},
      {"alt_min_graus", document.options.minAltitudeDeg}};
  // The member is absent, not null, when the document has no disc.
  if (hasDisc(document)) {
    // What the two pairs of limits of a disc mean.
    meta["limites_do_disco"] = {{"externo", "parte do disco coberta (entre C1 e C4)"},
                                {"interno", "disco todo coberto (entre C2 e C3)"}};
  }
  nlohmann::json collection = {
      {"type", "FeatureCollection"}, {"ocultacao", meta}, {"features", features}};
  // -1 puts the collection on one line and false keeps accents as UTF-8. The replace handler swaps
  // invalid bytes for U+FFFD, where the default would throw and lose the whole output.
  out << collection.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void writeCsv(std::ostream& out, const PathDocument& document) {
  // ut: hours from 0 h of T0's day without a date
  out << "linha,longitude,latitude,ut,alt_estrela,trecho,altitude_m\n";
  for (const PathSegment& s : document.segments) {
    for (const PathVertex& v : s.vertices) {
      // Fields go out unquoted, so a line name or time text with a comma would shift the columns
      // after it.
      fmt::print(out, "{},{:.6f},{:.6f},{},{:.4f},{},{:g}\n", lineName(s.line, s.disc),
                 v.longitudeEast, v.latitude, utText(document, v.ut), shownAltitude(v.apparentAlt),
                 s.number, s.heightMetres);
    }
  }
}

void writeKml(std::ostream& out, const PathDocument& document) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
         "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
         "<Document>\n";
  fmt::print(out, "<name>{}</name>\n", xmlEscape(document.title));
  // The sentence is formatted first and escaped as a whole, so a star name with & or an angle
  // bracket cannot break the XML.
  fmt::print(
      out, "<description>{}</description>\n",
      xmlEscape(fmt::format(
          "{}: {}. Altitude do observador {} m; altitude mínima da estrela {} graus; "
          "TU: {}.",
          subjectLabel(document), document.star.empty() ? "-" : document.star,
          document.options.heightMetres, document.options.minAltitudeDeg, utConvention(document))));
  // This list drives both the styles and the folders, so each styleUrl finds its style. A segment
  // whose line is not in it would not be drawn.
  const std::vector<DocumentLine> lines = documentLines(document);
  for (const DocumentLine& l : lines) {
    std::string colour(kmlColour(l.line, l.disc));
    // Two styles per line. Below the minimum altitude the id gains "-abaixo", the width is 1 and
    // the opacity is halved: ff1c19d7 becomes 801c19d7. The placemarks build the same ids from
    // aboveMinimum.
    for (bool above : {true, false}) {
      fmt::print(out,
                 "<Style id=\"{}{}\"><LineStyle><color>{}</color><width>{}</width></LineStyle>"
                 "<IconStyle><scale>0</scale></IconStyle></Style>\n",
                 lineName(l.line, l.disc), above ? "" : "-abaixo",
                 above ? colour : "80" + colour.substr(2),
                 above ? (l.line == LineKind::Central ? 2 : 3) : 1);
    }
  }
  out << "<Schema name=\"vertices\" id=\"vertices\"><gx:SimpleArrayField name=\"alt_estrela\" "
         "type=\"float\">"
         "<displayName>altitude da estrela (graus)</displayName></gx:SimpleArrayField></Schema>\n";
  std::size_t heights = documentHeights(document).size();
  for (const DocumentLine& l : lines) {
    // The folder opens at the first matching segment and closes only if it was opened, so a line
    // without segments leaves no empty folder.
    bool any = false;
    for (const PathSegment& s : document.segments) {
      if (s.line != l.line || s.disc != l.disc) {
        continue;
      }
      if (!any) {
        fmt::print(out, "<Folder><name>{}</name>\n", lineTitle(l.line, l.disc));
        any = true;
      }
      fmt::print(out, "<Placemark><name>{} {}{}{}</name><styleUrl>#{}{}</styleUrl>\n",
                 lineTitle(l.line, l.disc), s.number,
                 heights > 1 ? fmt::format(" ({:g} m)", s.heightMetres) : std::string(),
                 s.aboveMinimum ? "" : " (abaixo da altitude mínima)", lineName(l.line, l.disc),
                 s.aboveMinimum ? "" : "-abaixo");
      if (document.day) {
        // The track for the readers of gx:Track, the same vertices as a
        // plain LineString for the others.
        out << "<MultiGeometry>\n<gx:Track><altitudeMode>clampToGround</altitudeMode>\n";
        // In a gx:Track the times, the positions and the values are three separate lists matched
        // by position, hence three loops over the same vertices in the same order.
        for (const PathVertex& v : s.vertices) {
          fmt::print(out, "<when>{}</when>\n", utText(document, v.ut));
        }
        for (const PathVertex& v : s.vertices) {
          fmt::print(out, "<gx:coord>{:.6f} {:.6f} 0</gx:coord>\n", v.longitudeEast, v.latitude);
        }
        out << "<ExtendedData><SchemaData schemaUrl=\"#vertices\"><gx:SimpleArrayData "
               "name=\"alt_estrela\">\n";
        for (const PathVertex& v : s.vertices) {
          fmt::print(out, "<gx:value>{:.4f}</gx:value>\n", shownAltitude(v.apparentAlt));
        }
        out << "</gx:SimpleArrayData></SchemaData></ExtendedData></gx:Track>\n";
        writeLineString(out, s);
        out << "</MultiGeometry>\n";
      } else {
        // A when element needs a date, so without a day there is no track, and the hours go out as
        // one list parted by spaces, in vertex order.
        out << "<ExtendedData><Data name=\"ut\"><value>";
        for (std::size_t i = 0; i < s.vertices.size(); ++i) {
          fmt::print(out, "{}{}", i ? " " : "", utText(document, s.vertices[i].ut));
        }
        out << "</value></Data><Data name=\"alt_estrela\"><value>";
        for (std::size_t i = 0; i < s.vertices.size(); ++i) {
          fmt::print(out, "{}{:.4f}", i ? " " : "", shownAltitude(s.vertices[i].apparentAlt));
        }
        out << "</value></Data></ExtendedData>\n";
        writeLineString(out, s);
      }
      out << "</Placemark>\n";
    }
    if (any) {
      out << "</Folder>\n";
    }
  }
  writeKmlSites(out, document);
  out << "</Document>\n</kml>\n";
}

void writeGpx(std::ostream& out, const PathDocument& document) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"ocultacoes-mapa\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  fmt::print(out, "<metadata><name>{}</name><desc>{}</desc></metadata>\n",
             xmlEscape(utf8Text(document.title)),
             xmlEscape(fmt::format("{}: {}. TU: {}.", subjectLabel(document),
                                   document.star.empty() ? "-" : utf8Text(document.star),
                                   utConvention(document))));
  // GPX 1.1 wants the waypoints before the tracks.
  for (const MapSite& m : document.sites) {
    const companion::SiteResult& r = m.result;
    // The immersion if there are contacts, else the maximum, else NaN. The isfinite test below
    // then leaves the time out, so utText is not called with NaN.
    double when = r.hasContacts ? r.local.immersion.ut : r.hasMaximum ? r.local.maximum.ut : NAN;
    fmt::print(out, "<wpt lat=\"{:.7f}\" lon=\"{:.7f}\"><ele>{:g}</ele>", m.site.latitude,
               m.site.longitudeEast, m.site.heightMetres);
    if (document.day && std::isfinite(when)) {
      fmt::print(out, "<time>{}</time>", utText(document, when));
    }
    // The GPX schema fixes the order of a point's children: ele, time, name, desc, type.
    fmt::print(out, "<name>{}</name><desc>{}</desc><type>{}</type></wpt>\n",
               xmlEscape(utf8Text(m.site.name)), xmlEscape(siteSummary(document, m)),
               zoneName(m.zone));
  }
  std::size_t heights = documentHeights(document).size();
  for (const PathSegment& s : document.segments) {
    // One track per segment, not one track with many trkseg, because the name, the number and the
    // type belong to the track.
    fmt::print(out, "<trk><name>{} {}{}{}</name><type>{}</type><trkseg>\n",
               lineTitle(s.line, s.disc), s.number,
               heights > 1 ? fmt::format(" ({:g} m)", s.heightMetres) : std::string(),
               s.aboveMinimum ? "" : " (abaixo da altitude mínima)", lineName(s.line, s.disc));
    for (const PathVertex& v : s.vertices) {
      fmt::print(out, "<trkpt lat=\"{:.7f}\" lon=\"{:.7f}\"><ele>{:g}</ele>", v.latitude,
                 v.longitudeEast, s.heightMetres);
      if (document.day) {
        fmt::print(out, "<time>{}</time>", utText(document, v.ut));
      }
      out << "</trkpt>\n";
    }
    out << "</trkseg></trk>\n";
  }
  out << "</gpx>\n";
}

}  // namespace ocultacoes::mapa
