/*
 * Gathers the game file paths of one CLI11 subcommand in two phases. Registering an option or
 * argument creates a record that ties the string CLI11 fills while parsing to the caller's
 * TargetPath. After parsing, takeGameFileOf may copy in a -f given before the command, and
 * findGameFiles then resolves the records into their TargetPaths; both rely on option counts that
 * exist only once parsing is done.
 */
#include "cli/command_setup.h"

namespace tabulith {

void CommandSetup::gameFileOption(TargetPath& path) {
  auto& file = *gameFiles_.emplace_back(std::make_unique<GameFile>());
  file.defaulted = true;
  file.path = &path;
  file.option = command_.add_option("-f", file.given, "The game file: a file, or a directory holding DUNE2.EXE")
                    ->type_name("PATH");
}

void CommandSetup::gameFileArgument(const std::string& name, const std::string& description, TargetPath& path) {
  auto& file = *gameFiles_.emplace_back(std::make_unique<GameFile>());
  file.path = &path;
  file.option = command_.add_option(name, file.given, description)->required()->type_name("");
}

bool CommandSetup::gameFileGiven() const {
  for (const auto& file : gameFiles_) {
    if (file->option->count() > 0 || file->handedOver) return true;
  }
  return false;
}

CommandSetup::HandOver CommandSetup::takeGameFileOf(const CommandSetup& before) {
  const GameFile* given = nullptr;
  for (const auto& file : before.gameFiles_) {
    // Only gameFileOption sets `defaulted`, so a game file given as a positional argument is never
    // handed over.
    if (file->defaulted && file->option->count() > 0) given = file.get();
  }
  if (given == nullptr) return HandOver::taken;
  for (const auto& file : gameFiles_) {
    if (!file->defaulted) continue;
    if (file->option->count() > 0) return HandOver::givenTwice;
    // CLI11's count for this option stays 0 after the copy, so handedOver is what tells
    // gameFileGiven and findGameFiles that a path was given.
    file->given = given->given;
    file->handedOver = true;
    return HandOver::taken;
  }
  return HandOver::noOption;
}

void addFieldArguments(CLI::App& command, FieldArguments& arguments) {
  command.add_option("SECTION", arguments.section, "units or structures (any case)")->required()->type_name("");
  command.add_option("RECORD", arguments.record, "A record's index, or its name (or the start of it)")
      ->required()
      ->type_name("");
  command.add_option("FIELD", arguments.field, "A field's name (any case, or the start of it), or its number")
      ->required()
      ->type_name("");
}

bool CommandSetup::findGameFiles(std::ostream& errors) {
  for (const auto& file : gameFiles_) {
    // -f "" is no path at all: only an absent -f means DUNE2.EXE here.
    const bool absent = file->option->count() == 0 && !file->handedOver;
    std::string error;
    if (!resolveTargetPath(file->given, file->defaulted && absent, *file->path, error)) {
      errors << error << '\n';
      return false;
    }
  }
  return true;
}

}  // namespace tabulith
