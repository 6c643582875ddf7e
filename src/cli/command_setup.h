#pragma once

#include <CLI/CLI.hpp>

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_target.h"
#include "cli/field_lookup.h"

namespace tabulith {

// What a command runs with: the files it opens and the standard streams.
struct CommandStreams {
  CommandFiles& files;
  std::istream& in;
  std::ostream& out;
  std::ostream& errors;
};

// A command's options as it registers them on its own CLI11 subcommand,
// with the game files it names, which are found the one way every command
// (and the editor) finds them: resolveTargetPath, -f "" refused.
class CommandSetup {
 public:
  explicit CommandSetup(CLI::App& command) : command_(command) {}

  CLI::App& command() { return command_; }
  // -f PATH: the game file, DUNE2.EXE here when -f is not given.
  void gameFileOption(TargetPath& path);
  // A game file given as a positional argument, which must be there.
  void gameFileArgument(const std::string& name, const std::string& description, TargetPath& path);
  // Whether the command line gave -f (the editor's must come alone).
  bool gameFileGiven() const;
  // Takes the -f PATH that `before` (the program's own options, before the
  // command) was given as this command's -f: `tabulith -f PATH dump` is
  // `tabulith dump -f PATH`. Taken also when `before` has none.
  enum class HandOver { taken, noOption, givenTwice };
  HandOver takeGameFileOf(const CommandSetup& before);

  // Fills every path registered, once the arguments are parsed; false with
  // the reason on `errors` at the first that names no file.
  bool findGameFiles(std::ostream& errors);

 private:
  struct GameFile {
    std::string given;
    CLI::Option* option = nullptr;
    bool defaulted = false;   // DUNE2.EXE when not given
    bool handedOver = false;  // given before the command (takeGameFileOf)
    TargetPath* path = nullptr;
  };

  CLI::App& command_;
  // Stable: CLI11 keeps a pointer to each `given`.
  std::vector<std::unique_ptr<GameFile>> gameFiles_;
};

// SECTION RECORD FIELD, as get and set take them (field_lookup.h).
void addFieldArguments(CLI::App& command, FieldArguments& arguments);

// A value CLI11 takes from a fixed list of words and stores as the enum (or
// number) that stands for the word; any other word is refused as CLI11's
// IsMember refuses it ("xml not in {text,json,csv}"), and the help shows
// the words.
template <typename Value>
CLI::Validator checkedChoice(std::vector<std::pair<std::string, Value>> choices, bool ignoreCase = false) {
  std::string words = "{";
  for (const auto& [word, value] : choices) words += (words.size() > 1 ? "," : "") + word;
  words += '}';
  CLI::Validator validator(
      [choices, ignoreCase, words](std::string& input) -> std::string {
        for (const auto& [word, value] : choices) {
          if (input == word || (ignoreCase && CLI::detail::to_lower(input) == CLI::detail::to_lower(word))) {
            input = std::to_string(static_cast<long long>(value));
            return {};
          }
        }
        return input + " not in " + words;
      },
      words);
  return validator;
}

}  // namespace tabulith
