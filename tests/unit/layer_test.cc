// The layers of src/ include only downward: each folder may include headers
// of the folders its row below names, and nothing else.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tabulith {
namespace {

namespace fs = std::filesystem;

// Every folder of src/ and the folders it may include from, besides its own.
// The editor (app) and the command line (cli) stand side by side; src/main.cc,
// the entry point that picks one of them, is the row "".
const std::map<std::string, std::set<std::string>> allowedIncludes = {
    {"base", {}},
    {"console", {"base"}},
    {"target", {"base"}},
    {"schema", {"base", "target"}},
    {"model", {"base", "console", "target", "schema"}},
    {"screen", {"base", "console", "target", "schema", "model"}},
    {"editors", {"base", "console", "target", "schema", "model"}},
    {"app", {"base", "console", "target", "schema", "model", "screen", "editors"}},
    {"cli", {"base", "target", "schema"}},
    {"", {"base", "console", "target", "schema", "model", "screen", "editors", "app", "cli"}},
};

fs::path sourceRoot() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "src"; }

struct Include {
  std::string file;  // relative to src/
  int line;
  std::string target;  // what is between the quotes
};

// The quoted includes of every source and header under src/, and of the
// templates of generated headers.
std::vector<Include> quotedIncludes() {
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(sourceRoot())) {
    const std::string name = entry.path().filename().string();
    const auto endsWith = [&name](const std::string& end) {
      return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    if (!entry.is_regular_file() || !(endsWith(".h") || endsWith(".cc") || endsWith(".h.in"))) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      const size_t hash = text.find_first_not_of(" \t");
      if (hash == std::string::npos || text.compare(hash, 8, "#include") != 0) continue;
      const size_t open = text.find('"', hash);
      if (open == std::string::npos) continue;  // <system> headers
      const size_t close = text.find('"', open + 1);
      found.push_back(
          {fs::relative(entry.path(), sourceRoot()).generic_string(), line, text.substr(open + 1, close - open - 1)});
    }
  }
  return found;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

TEST(LayerTest, EveryIncludeRunsDownward) {
  ASSERT_TRUE(fs::is_directory(sourceRoot())) << sourceRoot();
  const std::vector<Include> includes = quotedIncludes();
  std::set<std::string> foldersSeen;
  for (const Include& include : includes) {
    const std::string from = folderOf(include.file);
    const std::string to = folderOf(include.target);
    const std::string where =
        include.file + ":" + std::to_string(include.line) + " includes \"" + include.target + "\"";
    foldersSeen.insert(from);
    const auto rule = allowedIncludes.find(from);
    ASSERT_NE(rule, allowedIncludes.end()) << "src/" << from << " has no row in the table: " << where;
    EXPECT_TRUE(allowedIncludes.count(to)) << where << ": not a header of a layer";
    EXPECT_TRUE(to == from || rule->second.count(to)) << where;
    // A header the build generates has its template beside the sources.
    const fs::path header = sourceRoot() / include.target;
    EXPECT_TRUE(fs::is_regular_file(header) || fs::is_regular_file(header.string() + ".in"))
        << where << ": no such header";
  }
  // A source tree found but read wrongly would pass everything above.
  for (const auto& [folder, below] : allowedIncludes) {
    if (!folder.empty()) {
      EXPECT_TRUE(foldersSeen.count(folder)) << "no include read from src/" << folder;
    }
  }
}

// The screen draws the editor's state and nothing else: none of its
// sources names the file it could read or a key it could handle.
TEST(LayerTest, TheScreenNeitherReadsTheFileNorTakesKeys) {
  const std::vector<std::string> banned = {"TargetFile", "readKey", "KeyPress", "console/key_codes.h"};
  int filesRead = 0;
  for (const auto& entry : fs::directory_iterator(sourceRoot() / "screen")) {
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++filesRead;
    for (const std::string& word : banned) {
      EXPECT_EQ(text.find(word), std::string::npos) << entry.path().filename().string() << " names " << word;
    }
  }
  EXPECT_GT(filesRead, 0);
}

// The table itself only points down: a folder allowed to include another is
// never included back by it, directly or through a third.
TEST(LayerTest, TheTableHasNoCycle) {
  for (const auto& [folder, below] : allowedIncludes) {
    std::set<std::string> reached(below.begin(), below.end());
    for (bool grew = true; grew;) {
      grew = false;
      for (const std::string& lower : std::set<std::string>(reached)) {
        for (const std::string& next : allowedIncludes.at(lower)) grew |= reached.insert(next).second;
      }
    }
    EXPECT_FALSE(reached.count(folder)) << folder;
  }
}

}  // namespace
}  // namespace tabulith
