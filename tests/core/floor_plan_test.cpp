// The floor plan of src/: every folder stands on a floor, and a file includes
// only headers of its own floor or of floors below it. The parts of the
// desktop program (src/*/desktop/) stand on top of the core they drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace pelvaro::core {
namespace {

namespace fs = std::filesystem;

// Lowest first. Subsystems share a floor: one reaches another through its
// public header.
const std::map<std::string, int, std::less<>> kFloors = {
    {"platform", 0},  {"json", 0},      {"db", 1},         {"queries", 2},     {"catalog", 3},
    {"inventory", 3}, {"sales", 3},     {"customers", 3},  {"hardware", 3},    {"fiscal", 3},
    {"accounting", 3}, {"invoicing", 3}, {"sync", 3},      {"ledger", 3},      {"http_api", 4},    {"shell", 4},
    {"updater", 4},   {"core", 5},      {"desktop", 6},
};

// "desktop" for the desktop program's parts, else the first folder below src/.
std::string folder_of(const fs::path& relative) {
  const std::string text = relative.generic_string();
  if (text.find("/desktop/") != std::string::npos) return "desktop";
  return text.substr(0, text.find('/'));
}

TEST(FloorPlanTest, NoFileIncludesAFolderAboveIt) {
  const fs::path src = fs::path(PELVARO_SOURCE_DIR) / "src";
  const std::regex include_line(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<std::string> faults;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
    ++files;
    const fs::path relative = fs::relative(entry.path(), src);
    const std::string from = folder_of(relative);
    const auto from_floor = kFloors.find(from);
    if (from_floor == kFloors.end()) {
      faults.push_back(relative.generic_string() + ": folder `" + from + "` has no floor");
      continue;
    }
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include_line)) continue;
      const fs::path header = m[1].str();
      if (!fs::exists(src / header)) continue;  // a header beside the file or from a library
      const std::string to = folder_of(header);
      const auto to_floor = kFloors.find(to);
      if (to_floor == kFloors.end() || to_floor->second > from_floor->second) {
        faults.push_back(relative.generic_string() + " includes " + header.generic_string());
      }
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_TRUE(faults.empty()) << [&] {
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    return all;
  }();
}

// Within a floor, folders that include each other's headers go one way:
// no folder reaches itself again through the others (a cycle would make the
// two one subsystem in all but name).
TEST(FloorPlanTest, NoFolderReachesItselfWithinItsFloor) {
  const fs::path src = fs::path(PELVARO_SOURCE_DIR) / "src";
  const std::regex include_line(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::map<std::string, std::set<std::string>> edges;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
    const std::string from = folder_of(fs::relative(entry.path(), src));
    const auto from_floor = kFloors.find(from);
    if (from_floor == kFloors.end()) continue;  // the test above names it
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include_line)) continue;
      const fs::path header = m[1].str();
      if (!fs::exists(src / header)) continue;
      const std::string to = folder_of(header);
      const auto to_floor = kFloors.find(to);
      if (to != from && to_floor != kFloors.end() && to_floor->second == from_floor->second) edges[from].insert(to);
    }
  }
  // A depth-first walk: a folder met again while still on the path closes a cycle.
  std::vector<std::string> cycles;
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> walk = [&](const std::string& f) {
    state[f] = 1;
    path.push_back(f);
    for (const std::string& next : edges[f]) {
      if (state[next] == 1) {
        std::string text;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) text += *it + " → ";
        cycles.push_back(text + next);
      } else if (state[next] == 0) {
        walk(next);
      }
    }
    path.pop_back();
    state[f] = 2;
  };
  for (const auto& [folder, floor] : kFloors)
    if (state[folder] == 0) walk(folder);
  EXPECT_FALSE(edges.empty());
  for (const std::string& c : cycles) ADD_FAILURE() << c;
}

// The walk finds a cycle where there is one: the test of the test.
TEST(FloorPlanTest, TheSameWalkSeesACycle) {
  std::map<std::string, std::set<std::string>> edges = {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"a"}}};
  std::map<std::string, int> state;
  bool cycle = false;
  std::function<void(const std::string&)> walk = [&](const std::string& f) {
    state[f] = 1;
    for (const std::string& next : edges[f]) {
      if (state[next] == 1) cycle = true;
      else if (state[next] == 0) walk(next);
    }
    state[f] = 2;
  };
  walk("d");
  EXPECT_TRUE(cycle);
}

}  // namespace
}  // namespace pelvaro::core
