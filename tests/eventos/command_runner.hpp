#pragma once

#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/process.hpp"

namespace ocultacoes::eventos::testing {

using ocultacoes::testing::readText;
using ocultacoes::testing::RunResult;
using ocultacoes::testing::ScratchFolder;
using ocultacoes::testing::writeText;

/// Runs the built ocultacoes-eventos with `arguments`, in `directory` when
/// given, standard input empty.
RunResult runEventos(const std::vector<std::string>& arguments, const std::string& directory = {});

/// The test catalogue in the sources.
std::string testCatalogue();

/// One contact line of the interactive program's local report.
struct ProgramContact {
  double utHours;        // from 0 h of the day of T0
  double positionAngle;  // degrees
};

/// The immersion and emersion of the interactive program's report for a
/// site, run on the elements file `datPath` (the file is copied into a
/// fresh folder and typed by name). Latitude and longitude in decimal
/// degrees (longitude positive WEST, as the program asks for it). Fails
/// the test when the report has no contact table.
std::vector<ProgramContact> programContacts(const std::string& datPath, double latitude,
                                            double longitudeWest, double heightMetres);

/// Hours of an ISO UT instant "YYYY-MM-DDTHH:MM:SS.sZ" from 0 h UT of the
/// date `day` ("YYYY-MM-DD").
double hoursFrom(const std::string& day, const std::string& isoUt);

}  // namespace ocultacoes::eventos::testing
