#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <optional>
#include <string>

#include "base/version.h"
#include "cli/apply_command.h"
#include "cli/diff_command.h"
#include "cli/dump_command.h"
#include "cli/get_command.h"
#include "cli/set_command.h"
#include "schema/section_catalog.h"

namespace tabulith {

namespace {

constexpr const char* programName = "tabulith";

constexpr const char* editorDescription =
    "Tabulith edits the unit and structure tables of DUNE2.EXE, version 1.07 of\n"
    "Dune II. With no command it is the editor, on DUNE2.EXE in the current\n"
    "directory or on the file that -f names. The commands read and change the\n"
    "tables from the command line: a mod becomes a patch file that can be\n"
    "reviewed, shared, applied to a fresh copy and undone.";

constexpr const char* commandsFooter =
    "PATH is a file, or a directory holding DUNE2.EXE (default: DUNE2.EXE in\n"
    "the current directory). Run 'tabulith COMMAND --help' for a command.\n"
    "Exit status: 0 done; 1 refused (file cannot be opened or is not 1.07,\n"
    "a bad patch or value; diff: the files differ); 2 usage error or a failed\n"
    "file operation (diff: any trouble).";

// The arguments of all the commands; each takes what it needs.
struct Arguments {
  std::string editorPath;
  CLI::Option* editorOption = nullptr;
  std::string path;
  std::string format = "text";
  std::string section;
  std::string oldPath, newPath;
  std::string patch;
  bool dryRun = false;
  bool force = false;
  std::string sectionName, record, field, value;
};

CLI::Option* addPath(CLI::App& command, std::string& path) {
  return command.add_option("-f", path, "The game file: a file, or a directory holding DUNE2.EXE")
      ->type_name("PATH");
}

void addFieldArguments(CLI::App& command, Arguments& arguments) {
  command.add_option("SECTION", arguments.sectionName, "units or structures (any case)")->required()->type_name("");
  command.add_option("RECORD", arguments.record, "A record's index, or its name (or the start of it)")
      ->required()
      ->type_name("");
  command.add_option("FIELD", arguments.field, "A field's name (any case, or the start of it), or its number")
      ->required()
      ->type_name("");
}

struct Commands {
  CLI::App* dump;
  CLI::App* diff;
  CLI::App* apply;
  CLI::App* get;
  CLI::App* set;
};

Commands defineCommands(CLI::App& app, Arguments& arguments) {
  app.description(editorDescription);
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.get_formatter()->label("REQUIRED", "");
  // The header bar's "v1.1" without its "v".
  app.set_version_flag("--version", std::string(programName) + " " + std::string(programVersion.view().substr(1)));
  arguments.editorOption = addPath(app, arguments.editorPath);
  app.require_subcommand(0, 1);

  Commands commands{};
  commands.dump = app.add_subcommand("dump", "Print every record and field of the tables");
  addPath(*commands.dump, arguments.path);
  commands.dump->add_option("--format", arguments.format, "text (default), json or csv")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"text", "json", "csv"}));
  commands.dump->add_option("--section", arguments.section, "Only this table: units or structures (csv needs one)")
      ->type_name("SECTION")
      ->transform(CLI::IsMember({"units", "structures"}, CLI::ignore_case));

  commands.dump->footer("Exit status: 0 done, 1 the file cannot be opened or is not 1.07, 2 a read failed.");

  commands.diff = app.add_subcommand("diff", "Print the fields whose bytes differ between two game files");
  commands.diff->add_option("OLD", arguments.oldPath, "The file before")->required()->type_name("");
  commands.diff->add_option("NEW", arguments.newPath, "The file after")->required()->type_name("");
  commands.diff->add_option("--format", arguments.format, "text (default), or json: a patch for apply")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"text", "json"}));
  commands.diff->footer("Exit status: 0 no field differs, 1 some do, 2 trouble.");

  commands.apply = app.add_subcommand("apply", "Write the changes of a patch, all of them or none");
  commands.apply->add_option("PATCH", arguments.patch, "The patch file (from diff --format json), or - to read it")
      ->required()
      ->type_name("");
  addPath(*commands.apply, arguments.path);
  commands.apply->add_flag("--dry-run", arguments.dryRun, "Check and list the changes, write nothing");
  commands.apply->add_flag("--force", arguments.force,
                           "Write even where the file does not hold a change's old bytes");

  commands.apply->footer(
      "Every change is checked first. Exit status: 0 all written (or, with --dry-run, checked); 1 refused,\n"
      "every failed change listed, nothing written; 2 a file operation failed, the file is as it was.");

  commands.get = app.add_subcommand("get", "Print the value of one field");
  addPath(*commands.get, arguments.path);
  addFieldArguments(*commands.get, arguments);
  commands.get->footer("Exit status: 0 done, 1 no such field or the file cannot be opened, 2 a read failed.");

  commands.set = app.add_subcommand("set", "Write one field, by the editor's rules");
  addPath(*commands.set, arguments.path);
  addFieldArguments(*commands.set, arguments);
  commands.set->add_option("VALUE", arguments.value,
                           "A number; a decimal file offset (references); a name or number (lists); "
                           "names or numbers separated by commas, or none (houses, structures)")
      ->required()
      ->type_name("");
  commands.set->footer(
      "Exit status: 0 written; 1 refused (the editor's message), nothing written; 2 a file operation\n"
      "failed, the file is as it was.");
  for (CLI::App* command : {commands.dump, commands.diff, commands.apply, commands.get, commands.set}) {
    command->group("Commands");
  }
  // Set last: the commands made before take no copy of it.
  app.footer(commandsFooter);
  return commands;
}

int usageError(CLI::App& app, const CLI::ParseError& error, std::ostream& errors) {
  errors << programName << ": " << error.what() << "\n\n" << app.help();
  return exitCommandFailed;
}

CommandLineOutcome finished(int status) {
  CommandLineOutcome outcome;
  outcome.status = status;
  return outcome;
}

int runCommand(const Commands& commands, const Arguments& arguments, CommandFiles& files, std::istream& in,
               std::ostream& out, std::ostream& errors) {
  std::string error;
  TargetPath target;
  if (commands.diff->parsed()) {
    DiffOptions options;
    if (!resolveTargetPath(arguments.oldPath, false, options.oldFile, error) ||
        !resolveTargetPath(arguments.newPath, false, options.newFile, error)) {
      errors << error << '\n';
      return exitDiffTrouble;
    }
    options.format = arguments.format == "json" ? DiffFormat::json : DiffFormat::text;
    return runDiff(options, files, out, errors);
  }
  // -f "" is no path at all, as it is for the editor: only an absent -f
  // means DUNE2.EXE here.
  const CLI::App* command = commands.dump->parsed()    ? commands.dump
                            : commands.apply->parsed() ? commands.apply
                            : commands.get->parsed()   ? commands.get
                                                       : commands.set;
  const bool pathGiven = command->get_option("-f")->count() > 0;
  if (!resolveTargetPath(arguments.path, !pathGiven, target, error)) {
    errors << error << '\n';
    return exitCommandRefused;
  }
  if (commands.dump->parsed()) {
    DumpOptions options{target, DumpFormat::text, std::nullopt};
    if (arguments.format == "json") options.format = DumpFormat::json;
    if (arguments.format == "csv") options.format = DumpFormat::csv;
    if (arguments.section == "units") options.section = unitsSection;
    if (arguments.section == "structures") options.section = structuresSection;
    return runDump(options, files, out, errors);
  }
  if (commands.apply->parsed()) {
    return runApply({arguments.patch, target, arguments.dryRun, arguments.force}, files, in, out, errors);
  }
  if (commands.get->parsed()) {
    return runGet({target, arguments.sectionName, arguments.record, arguments.field}, files, out, errors);
  }
  return runSet({target, arguments.sectionName, arguments.record, arguments.field, arguments.value}, files, out,
                errors);
}

}  // namespace

CommandLineOutcome runCommandLine(int argc, const char* const* argv, CommandFiles& files, std::istream& in,
                                  std::ostream& out, std::ostream& errors) {
  CommandLineOutcome outcome;
  outcome.runsEditor = true;
  outcome.editorFile = targetFileName;
  if (argc <= 1) return outcome;

  CLI::App app{"", programName};
  Arguments arguments;
  const Commands commands = defineCommands(app, arguments);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return finished(exitCommandDone);
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return finished(exitCommandDone);
  } catch (const CLI::ParseError& error) {
    return finished(usageError(app, error, errors));
  }

  const bool commandGiven = !app.get_subcommands().empty();
  if (!commandGiven) {
    std::string error;
    TargetPath target;
    if (!resolveTargetPath(arguments.editorPath, false, target, error)) {
      errors << error << '\n';
      return finished(exitCommandRefused);
    }
    outcome.editorFile = target.name;
    return outcome;
  }
  if (arguments.editorOption->count() > 0) {
    errors << programName << ": give -f after the command: tabulith " << app.get_subcommands().front()->get_name()
           << " -f PATH\n\n"
           << app.help();
    return finished(exitCommandFailed);
  }
  int status = exitCommandFailed;
  try {
    status = runCommand(commands, arguments, files, in, out, errors);
  } catch (const std::exception& error) {
    // Only running out of memory gets here; the writes put the file back
    // before anything can throw.
    errors << programName << ": " << error.what() << '\n';
    return finished(exitCommandFailed);
  }
  out.flush();
  if (!out) {
    errors << programName << ": standard output: the output could not be written\n";
    return finished(exitCommandFailed);
  }
  CommandLineOutcome ended = finished(status);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (status == exitBySignal(signal)) ended.endingSignal = signal;
  }
  return ended;
}

}  // namespace tabulith
