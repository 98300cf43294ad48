// The layers of the sources, as their includes show them: the core never
// reaches the console or the dialogue, the console reaches only the core's
// number conversion, the sky's mathematics only the core, and the folders'
// include graph has no circle; and pi and the degree factor are written
// only where their constants are kept.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace ocultacoes {
namespace {

namespace fs = std::filesystem;

/// Folder of every quoted include, per folder of src/: folder -> folder ->
/// the first file that makes that edge.
using Graph = std::map<std::string, std::map<std::string, std::string>>;

Graph includeGraph() {
  Graph graph;
  const fs::path src = fs::path(OCULTACOES_SOURCE_DIR) / "src";
  const std::regex include(R"re(^\s*#\s*include\s*"([^"/]+)/[^"]+")re");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) {
      continue;
    }
    fs::path relative = fs::relative(entry.path(), src);
    if (relative.begin() == relative.end() || std::next(relative.begin()) == relative.end()) {
      continue;  // main.cpp, at the top: the program itself
    }
    std::string folder = relative.begin()->string();
    graph[folder];
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (std::regex_search(line, match, include) && match[1] != folder) {
        graph[folder].emplace(match[1], relative.string());
      }
    }
  }
  return graph;
}

const std::set<std::string> kCore = {"elements", "geometry", "local", "limits", "sexagesimal"};

TEST(IncludeGraph, CoreIncludesOnlyTheCore) {
  for (const auto& [folder, edges] : includeGraph()) {
    if (kCore.count(folder) == 0) {
      continue;
    }
    for (const auto& [target, file] : edges) {
      EXPECT_EQ(kCore.count(target), 1U) << file << " includes from " << target << "/";
    }
  }
}

TEST(IncludeGraph, ConsoleIncludesOnlyTheNumberConversion) {
  Graph graph = includeGraph();
  for (const auto& [target, file] : graph["console"]) {
    EXPECT_EQ(target, "elements") << file << " includes from " << target << "/";
  }
  const fs::path console = fs::path(OCULTACOES_SOURCE_DIR) / "src/console";
  for (const fs::directory_entry& entry : fs::directory_iterator(console)) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.find("#include \"elements/") != std::string::npos) {
        EXPECT_NE(line.find("elements/parse_number.hpp"), std::string::npos)
            << entry.path().filename().string() << ": " << line;
      }
    }
  }
}

TEST(IncludeGraph, SkyIncludesOnlyTheCore) {
  Graph graph = includeGraph();
  for (const auto& [target, file] : graph["sky"]) {
    EXPECT_EQ(kCore.count(target), 1U) << file << " includes from " << target << "/";
  }
}

// Pi as a number, the library's pi macros, pi made as acos(-1) or from
// atan(1), and a factor between degrees and radians (or arcseconds) made of
// pi by hand: each only in the core's constants (its rounded pi, kept on
// purpose) and in sky/ (the full one).
TEST(Constants, PiAndTheDegreeFactorOnlyWhereTheyAreKept) {
  const std::regex written(
      R"re(3\.14159|\bM_PI|numbers::pi|acos\(\s*-1|atan\(\s*1(\.0*)?\s*\)|0\.017453|57\.29577|)re"
      R"re(\bkPi\s*/\s*180|/\s*kPi\b)re");
  const fs::path src = fs::path(OCULTACOES_SOURCE_DIR) / "src";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    std::string relative = fs::relative(entry.path(), src).generic_string();
    std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp") ||
        relative == "geometry/constants.hpp" || relative.rfind("sky/", 0) == 0) {
      continue;
    }
    std::ifstream in(entry.path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::string code = line.substr(0, line.find("//"));
      EXPECT_FALSE(std::regex_search(code, written)) << relative << ":" << number << ": " << line;
    }
  }
}

TEST(IncludeGraph, NoFolderReachesTheInteractiveProgramButItself) {
  for (const auto& [folder, edges] : includeGraph()) {
    if (folder == "dialogue") {
      continue;
    }
    EXPECT_EQ(edges.count("dialogue"), 0U)
        << folder << "/ includes the dialogue: " << edges.find("dialogue")->second;
  }
}

TEST(IncludeGraph, NoCommandIncludesAnother) {
  // What two commands share lives below them (companion, ephemeris, core).
  const std::set<std::string> commands = {"elementos", "eventos", "mapa", "locais", "reducao"};
  for (const auto& [folder, edges] : includeGraph()) {
    if (commands.count(folder) == 0) {
      continue;
    }
    for (const auto& [target, file] : edges) {
      EXPECT_EQ(commands.count(target), 0U) << file << " includes from " << target << "/";
    }
  }
}

TEST(IncludeGraph, HasNoCircle) {
  Graph graph = includeGraph();
  // Depth-first search; a folder met again while still on the path closes
  // a circle, which is reported with the files that make it.
  std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    for (const auto& [target, file] : graph[folder]) {
      if (state[target] == 1) {
        std::string circle;
        for (const std::string& step : path) {
          circle += step + " -> ";
        }
        ADD_FAILURE() << "circle: " << circle << target << " (" << file << ")";
      } else if (state[target] == 0) {
        visit(target);
      }
    }
    path.pop_back();
    state[folder] = 2;
  };
  for (const auto& entry : graph) {
    if (state[entry.first] == 0) {
      visit(entry.first);
    }
  }
}

}  // namespace
}  // namespace ocultacoes
