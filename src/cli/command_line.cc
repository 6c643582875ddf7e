#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/escaped.h"
#include "base/version.h"
#include "cli/apply_command.h"
#include "cli/check_command.h"
#include "cli/diff_command.h"
#include "cli/dump_command.h"
#include "cli/get_command.h"
#include "cli/import_command.h"
#include "cli/set_command.h"
#include "schema/game_file.h"
#include "schema/section_catalog.h"

namespace tabulith {

namespace {

constexpr const char* programName = "tabulith";

constexpr const char* editorDescription = "Tabulith edits the unit and structure tables of DUNE2.EXE, version 1.07 of\n"
                                          "Dune II. With no command it is the editor, on DUNE2.EXE in the current\n"
                                          "directory or on the file that -f names. The commands read and change the\n"
                                          "tables from the command line: a mod becomes a patch file that can be\n"
                                          "reviewed, shared, applied to a fresh copy and undone.";

constexpr const char* commandsFooter = "PATH is a file, or a directory holding DUNE2.EXE (default: DUNE2.EXE in\n"
                                       "the current directory). Run 'tabulith COMMAND --help' for a command.\n"
                                       "Exit status: 0 done; 1 refused (file cannot be opened or is not 1.07,\n"
                                       "a bad patch or value; diff: the files differ); 2 usage error or a failed\n"
                                       "file operation (diff: any trouble).";

// Help fits a terminal of this many columns.
constexpr size_t helpWidth = 80;

// `text` with its lines broken at spaces so that none is wider than
// `width`; a line end in `text` stays one, and a word wider than `width`
// gets a line of its own.
std::string wrapped(std::string_view text, size_t width) {
  std::string out;
  while (true) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    size_t lineWidth = 0;
    while (!line.empty()) {
      const size_t space = line.find(' ');
      const std::string_view word = line.substr(0, space);
      if (lineWidth > 0 && lineWidth + 1 + word.size() > width) {
        out += '\n';
        lineWidth = 0;
      } else if (lineWidth > 0) {
        out += ' ';
        ++lineWidth;
      }
      out += word;
      lineWidth += word.size();
      line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    if (end == std::string_view::npos) return out;
    out += '\n';
    text.remove_prefix(end + 1);
  }
}

// CLI11's help with every text wrapped to helpWidth: the descriptions of
// the options and commands within their column (CLI11 starts each of their
// lines there), the rest across the whole width.
class WrappingFormatter : public CLI::Formatter {
 public:
  std::string make_option_desc(const CLI::Option* option) const override {
    return wrapped(option->get_description(), descriptionWidth());
  }
  std::string make_subcommand(const CLI::App* command) const override {
    std::ostringstream out;
    CLI::detail::format_help(out, command->get_display_name(true),
                             wrapped(command->get_description(), descriptionWidth()), get_column_width());
    return out.str();
  }
  std::string make_description(const CLI::App* app) const override {
    return wrapped(CLI::Formatter::make_description(app), helpWidth);
  }
  std::string make_footer(const CLI::App* app) const override {
    return wrapped(CLI::Formatter::make_footer(app), helpWidth);
  }

 private:
  size_t descriptionWidth() const { return helpWidth - get_column_width(); }
};

// The arguments of all the commands; each takes what it needs.
struct Arguments {
  std::string editorPath;
  CLI::Option* editorOption = nullptr;
  std::string path;
  std::string format = "text";
  std::string section;
  std::string oldPath, newPath;
  std::vector<std::string> patches;
  std::string csv;
  bool valueForm = false;
  bool dryRun = false;
  bool force = false;
  bool reverse = false;
  PatchAbout about;
  std::string sectionName, record, field, value;
};

CLI::Option* addPath(CLI::App& command, std::string& path) {
  return command.add_option("-f", path, "The game file: a file, or a directory holding DUNE2.EXE")->type_name("PATH");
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
  CLI::App* import;
  CLI::App* check;
};

Commands defineCommands(CLI::App& app, Arguments& arguments) {
  // Before the commands are made: they share the program's formatter.
  app.formatter(std::make_shared<WrappingFormatter>());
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
  commands.diff->add_option("--title", arguments.about.title, "json: the patch's title")->type_name("TEXT");
  commands.diff->add_option("--author", arguments.about.author, "json: who made it")->type_name("TEXT");
  commands.diff->add_option("--description", arguments.about.description, "json: what it does")->type_name("TEXT");
  commands.diff->footer("Exit status: 0 nothing differs, 1 fields (or texts they point to) do, 2 trouble.");

  commands.apply = app.add_subcommand("apply", "Write the changes of a patch, all of them or none");
  commands.apply
      ->add_option("PATCH", arguments.patches,
                   "Patch files (from diff --format json), taken as one; - reads one from standard input")
      ->required()
      ->type_name("");
  addPath(*commands.apply, arguments.path);
  commands.apply->add_flag("--dry-run", arguments.dryRun, "Check and list the changes, write nothing");
  commands.apply->add_flag("--force", arguments.force, "Write even where the file does not hold a change's old bytes");
  commands.apply->add_flag("--reverse", arguments.reverse,
                           "Undo the patches: the file must hold each change's new bytes, and gets its old ones");

  commands.apply->footer(
      "Every change is checked first. Exit status: 0 all written (or, with --dry-run, checked); 1 refused, "
      "every failed change listed, nothing written; 2 a file operation failed, the file is as it was.");

  commands.get = app.add_subcommand("get", "Print the value of one field");
  addPath(*commands.get, arguments.path);
  commands.get->add_flag("--value", arguments.valueForm,
                         "Print the value as set takes it back: a number, a reference's offset, a name, names "
                         "separated by commas, or none");
  addFieldArguments(*commands.get, arguments);
  commands.get->footer("Exit status: 0 done, 1 no such field or the file cannot be opened, 2 a read failed.");

  commands.set = app.add_subcommand("set", "Write one field, by the editor's rules");
  addPath(*commands.set, arguments.path);
  addFieldArguments(*commands.set, arguments);
  commands.set
      ->add_option("VALUE", arguments.value,
                   "A number; a decimal file offset (references); a name or number (lists); "
                   "names or numbers separated by commas, or none (houses, structures)")
      ->required()
      ->type_name("");
  commands.set->footer("Exit status: 0 written; 1 refused (the editor's message), nothing written; 2 a file operation "
                       "failed, the file is as it was.");

  commands.import = app.add_subcommand("import", "Write the cells of a table from dump --format csv, all or none");
  commands.import->add_option("CSV", arguments.csv, "The table (as dump writes it, or a spreadsheet saves it), or -")
      ->required()
      ->type_name("");
  addPath(*commands.import, arguments.path);
  commands.import->add_flag("--dry-run", arguments.dryRun, "Check and list the changes, write nothing");
  commands.import->footer(
      "Every cell that differs from the file is a change, checked by the editor's rules first.\n"
      "Exit status: 0 all written (or, with --dry-run, checked); 1 refused, every fault listed by row and "
      "column, nothing written; 2 a file operation failed, the file is as it was.");

  commands.check = app.add_subcommand("check", "List the values of the tables that the editor cannot give");
  addPath(*commands.check, arguments.path);
  commands.check->add_option("--format", arguments.format, "text (default) or json")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"text", "json"}));
  commands.check->footer("References that lead outside the file or to no text, choices and bits without a name, unit "
                         "numbers past the table, record names holding control bytes: a line each.\n"
                         "Exit status: 0 none found, 1 some found, 2 trouble.");
  for (CLI::App* command :
       {commands.dump, commands.diff, commands.apply, commands.get, commands.set, commands.import, commands.check}) {
    command->group("Commands");
  }
  // Set last: the commands made before take no copy of it.
  app.footer(commandsFooter);
  return commands;
}

// CLI11's message quotes the arguments as they were given: escaped, as
// every message shows what comes from outside.
int usageError(CLI::App& app, const CLI::ParseError& error, std::ostream& errors) {
  errors << programName << ": " << escaped(error.what()) << "\n\n" << app.help();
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
    options.about = arguments.about;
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
    return commands.check->parsed() ? exitCheckTrouble : exitCommandRefused;
  }
  if (commands.check->parsed()) {
    return runCheck({target, arguments.format == "json" ? CheckFormat::json : CheckFormat::text}, files, out, errors);
  }
  if (commands.import->parsed()) {
    return runImport({arguments.csv, target, arguments.dryRun}, files, in, out, errors);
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
    return runApply({arguments.patches, target, arguments.dryRun, arguments.force, arguments.reverse}, files, in, out,
                    errors);
  }
  if (commands.get->parsed()) {
    return runGet({target, arguments.sectionName, arguments.record, arguments.field, arguments.valueForm}, files, out,
                  errors);
  }
  return runSet({target, arguments.sectionName, arguments.record, arguments.field, arguments.value}, files, out,
                errors);
}

}  // namespace

CommandLineOutcome runCommandLine(int argc, const char* const* argv, CommandFiles& files, std::istream& in,
                                  std::ostream& standardOutput, std::ostream& standardError, OutputForms forms) {
  std::optional<AsciiOutput> asciiOutput, asciiError;
  std::ostream& out = forms.out == TextForm::ascii ? asciiOutput.emplace(standardOutput) : standardOutput;
  std::ostream& errors = forms.errors == TextForm::ascii ? asciiError.emplace(standardError) : standardError;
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
  } catch (const std::bad_alloc&) {
    // The writes put the file back before anything can throw.
    errors << programName << ": out of memory\n";
    return finished(exitCommandFailed);
  } catch (const std::exception& error) {
    errors << programName << ": " << escaped(error.what()) << '\n';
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
