#pragma once

#include <string>

namespace ocultacoes::ephemeris {

/// Where a data file of the suite is read from: share/ocultacoes beside the
/// running program's bin folder (an installed copy), else `installedDir`
/// (the folder this build was configured to install into), else
/// `sourceDir` (the source tree's copy). Empty when none holds the file.
std::string dataFilePath(const std::string& file, const std::string& installedDir,
                         const std::string& sourceDir);

}  // namespace ocultacoes::ephemeris
