// tabulith fields: the listing of what can be changed, against its golden
// outputs and against the other commands: its offsets tile each record as
// dump's do, its names are the CSV columns, and get finds every field by the
// name it lists.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_target.h"
#include "program/golden.h"
#include "support/command_run.h"
#include "support/temp_dir.h"

namespace tabulith {
namespace {

using Json = nlohmann::json;

TEST(FieldsCommand, EachFormatGivesItsGoldenOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string golden;
  };
  const Case cases[] = {
      {{"fields"}, "fields.txt"},
      {{"fields", "--format", "json"}, "fields.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const CommandResult result = runTabulith(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    expectGolden(c.golden, result.out);
  }
}

// One section is that section's part of the whole listing, in any case.
TEST(FieldsCommand, ASectionListsOnlyItsOwnFields) {
  const std::string all = runTabulith({"fields"}).out;
  const size_t structures = all.find("\nStructures: ");
  ASSERT_NE(structures, std::string::npos) << all;
  EXPECT_EQ(runTabulith({"fields", "units"}).out, all.substr(0, structures));
  EXPECT_EQ(runTabulith({"fields", "STRUCTURES"}).out, all.substr(structures + 1));
  const Json units = Json::parse(runTabulith({"fields", "Units", "--format", "json"}).out);
  ASSERT_EQ(units["sections"].size(), 1u);
  EXPECT_EQ(units["sections"][0]["name"], "Units");

  const CommandResult refused = runTabulith({"fields", "unts"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "tabulith: no section \"unts\": units or structures; did you mean \"units\"?\n");
}

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The fields as the other commands have them: each starts where the one
// before ends and the last ends the record, the columns are the CSV
// header's, a name picks its own field in get, and what dump says of the
// demo file's field (its type, size and offset) is what fields says.
TEST(FieldsCommand, JsonAgreesWithDumpCsvAndGet) {
  TempDir dir;
  writeBytes(dir.file("DUNE2.EXE"), DemoTarget().bytes());
  InDirectory inside(dir.path());
  const Json listing = Json::parse(runTabulith({"fields", "--format", "json"}).out);
  const Json dump = Json::parse(runTabulith({"dump", "--format", "json"}).out);
  ASSERT_EQ(listing["sections"].size(), 2u);
  for (size_t s = 0; s < 2; ++s) {
    const Json& section = listing["sections"][s];
    const Json& dumped = dump["sections"][s];
    SCOPED_TRACE(section["name"].get<std::string>());
    EXPECT_EQ(section["name"], dumped["name"]);
    EXPECT_EQ(section["records"], dumped["records"].size());
    const Json& fields = section["fields"];
    const Json& record1 = dumped["records"][1]["fields"];
    ASSERT_EQ(fields.size(), record1.size());
    const std::string sectionWord = s == 0 ? "units" : "structures";
    std::string header = "Index,Name";
    int64_t offset = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      const Json& field = fields[i];
      SCOPED_TRACE(field["column"].get<std::string>());
      EXPECT_EQ(field["index"], i);
      EXPECT_EQ(field["offset"], offset);
      offset += field["size"].get<int64_t>();
      EXPECT_EQ(field["name"], record1[i]["name"]);
      EXPECT_EQ(field["type"], record1[i]["type"]);
      EXPECT_EQ(field["size"], record1[i]["size"]);
      EXPECT_EQ(
          section["offset"].get<int64_t>() + section["record_size"].get<int64_t>() + field["offset"].get<int64_t>(),
          record1[i]["offset"]);
      header += "," + field["column"].get<std::string>();
      const CommandResult got = runTabulith({"get", sectionWord, "1", field["column"]});
      EXPECT_EQ(got.status, 0) << got.err;
      EXPECT_EQ(got.out, record1[i]["text"].get<std::string>() + "\n");
      EXPECT_FALSE(field["help"].get<std::string>().empty());
      EXPECT_FALSE(field["takes"].get<std::string>().empty());
    }
    EXPECT_EQ(offset, section["record_size"]);
    writeText(dir.file("t.csv"), runTabulith({"dump", "--format", "csv", "--section", sectionWord}).out);
    EXPECT_EQ(header, firstLine(dir.file("t.csv")));
  }
}

// What set takes, as the listing gives it, is what set takes: the ends of
// each number range, the first and last name of each list, and one past a
// range or a name that is none of the list are refused.
TEST(FieldsCommand, WhatAFieldTakesIsWhatSetTakes) {
  TempDir dir;
  writeBytes(dir.file("DUNE2.EXE"), DemoTarget().bytes());
  InDirectory inside(dir.path());
  const Json listing = Json::parse(runTabulith({"fields", "--format", "json"}).out);
  for (size_t s = 0; s < 2; ++s) {
    const std::string sectionWord = s == 0 ? "units" : "structures";
    for (const Json& field : listing["sections"][s]["fields"]) {
      const std::string column = field["column"];
      SCOPED_TRACE(column);
      auto set = [&](const std::string& value) { return runTabulith({"set", sectionWord, "2", column, value}).status; };
      if (field["maximum"].is_number()) {
        EXPECT_EQ(set(std::to_string(field["minimum"].get<int64_t>())), 0);
        EXPECT_EQ(set(std::to_string(field["maximum"].get<int64_t>())), 0);
        EXPECT_EQ(set(std::to_string(field["minimum"].get<int64_t>() - 1)), 1);
        EXPECT_EQ(set(std::to_string(field["maximum"].get<int64_t>() + 1)), 1);
      } else if (field["names"].is_array()) {
        EXPECT_EQ(set(field["names"].front()), 0);
        EXPECT_EQ(set(field["names"].back()), 0);
        EXPECT_EQ(set("Nothing by this name"), 1);
      } else if (field["records_of"].is_string()) {
        EXPECT_EQ(set("0"), 0);
        const int64_t count = listing["sections"][field["records_of"] == "Units" ? 0 : 1]["records"];
        EXPECT_EQ(set(std::to_string(count - 1)), 0);
        EXPECT_EQ(set(std::to_string(count)), 1);
      } else {
        EXPECT_EQ(field["type"], "StringReference");
        EXPECT_EQ(field["minimum"], 0);
        EXPECT_EQ(set("0"), 0);
      }
    }
  }
}

}  // namespace
}  // namespace tabulith
