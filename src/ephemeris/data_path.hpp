#pragma once

#include <string>

namespace ocultacoes::ephemeris {

/// Where a data file of the suite is read from: share/ocultacoes beside the
/// running program's bin folder (an installed copy), else `installedDir`
/// (the folder this build was configured to install into), else
/// `sourceDir` (the source tree's copy). Empty when none holds the file.
/// When `skipped` is given, the first of those places that holds something
/// other than a file (a folder, a FIFO, a link to a device) is said there:
/// "PATH ignorado: é uma pasta".
std::string dataFilePath(const std::string& file, const std::string& installedDir,
                         const std::string& sourceDir, std::string* skipped = nullptr);

/// The whole content of the data file at `path`, byte for byte. Throws
/// EphemerisError "WHAT PATH ilegível: REASON" when it cannot be opened or
/// read, the reason the system's (permission, too many open files, a
/// folder), so that an installed file is never taken for a missing one.
std::string readDataFile(const std::string& path, const std::string& what);

}  // namespace ocultacoes::ephemeris
