#pragma once

#include <iosfwd>

#include "mapa/path_document.hpp"

namespace ocultacoes::mapa {

/// GeoJSON (RFC 7946): a FeatureCollection with one LineString Feature per
/// segment, positions [longitude, latitude] in degrees rounded to 1e-6;
/// properties linha ("norte", "sul", "central"), trecho (the segment's
/// number within its line), acima_alt_min (false for the parts marked as
/// below the minimum altitude), times (the UT of each vertex) and altitudes
/// (the star's apparent altitude at each vertex, degrees, rounded to 1e-4)
/// and altitude_m (the observer height of the line); then a Point Feature
/// per site of --locais (siteProperties). The collection's member
/// "ocultacao" gives the title, the star, the date, the observer height(s),
/// the step, the minimum altitude and how UT is written.
void writeGeoJson(std::ostream& out, const PathDocument& document);

/// KML 2.2: one Placemark per segment in a Folder per line, styled per line;
/// when the date is known a MultiGeometry of a gx:Track (a when per vertex,
/// clamped to the ground) and the same vertices as a LineString (for the
/// readers without gx:Track), else the LineString alone; the UT and the
/// star's altitude (alt_estrela) of each vertex in its ExtendedData; then a
/// Folder of the sites of --locais as Points.
void writeKml(std::ostream& out, const PathDocument& document);

/// CSV with a header row: linha,longitude,latitude,ut,alt_estrela,trecho,
/// altitude_m; one row per vertex, longitude east and latitude in degrees to
/// 1e-6, ut as ISO 8601 (or, without a date, hours from 0 h of the day of T0
/// in the same column), alt_estrela the star's apparent altitude in degrees,
/// altitude_m the observer height of the line.
void writeCsv(std::ostream& out, const PathDocument& document);

/// GPX 1.1: a waypoint per site of --locais (its predicted time, the
/// immersion or else the closest approach, as the point's time; what it sees
/// in the description, its zone as the type), then a track per segment, each
/// point with the observer height as its elevation and, when the date is
/// known, the UT of the line there as its time.
void writeGpx(std::ostream& out, const PathDocument& document);

}  // namespace ocultacoes::mapa
