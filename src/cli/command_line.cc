#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <csignal>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/escaped.h"
#include "base/message.h"
#include "base/name_hints.h"
#include "base/version.h"
#include "cli/command_table.h"
#include "cli/commit_signals.h"
#include "schema/game_file.h"

namespace tabulith {

namespace {

// The lines are broken by hand. The formatter keeps these line ends and would only add breaks to a
// line wider than helpWidth, so keep each line within it.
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
  // The outer loop takes one line of the input at a time, the inner one its words. With width 5,
  // "aa bb cc" gives "aa bb" (2 + 1 + 2 is not over 5) and then "cc" (5 + 1 + 2 is). Widths are
  // counted in bytes, which equals columns only for ASCII text.
  std::string out;
  while (true) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    size_t lineWidth = 0;
    while (!line.empty()) {
      const size_t space = line.find(' ');
      const std::string_view word = line.substr(0, space);
      // The 1 is the space that would join the word to the line. A word at the start of a line
      // skips both branches, so an overlong word is written whole instead of breaking again and
      // again, and a line's leading spaces are dropped.
      if (lineWidth > 0 && lineWidth + 1 + word.size() > width) {
        out += '\n';
        lineWidth = 0;
      } else if (lineWidth > 0) {
        out += ' ';
        ++lineWidth;
      }
      out += word;
      lineWidth += word.size();
      // Two spaces in a row make an empty word, which still adds its joining space, so doubled
      // spaces survive within a line.
      line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    // The last line has no line end to copy. A text that ends with a line end takes one more round
    // with an empty line and so keeps it.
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
    // The name and the description go through CLI11's own two-column helper, so the commands line
    // up with the options; only the wrapping of the description differs.
    std::ostringstream out;
    CLI::detail::format_help(out, command->get_display_name(true),
                             wrapped(command->get_description(), descriptionWidth()), get_column_width());
    return out.str();
  }
  std::string make_description(const CLI::App* app) const override {
    // The base class builds the text first, so whatever CLI11 adds to the description is wrapped
    // along with it.
    return wrapped(CLI::Formatter::make_description(app), helpWidth);
  }
  std::string make_footer(const CLI::App* app) const override {
    return wrapped(CLI::Formatter::make_footer(app), helpWidth);
  }

 private:
  // The subtraction is unsigned: a column width above helpWidth would wrap round to a huge number
  // and turn the wrapping off. With CLI11's usual column of 30, descriptions get 50.
  size_t descriptionWidth() const { return helpWidth - get_column_width(); }
};

// The program's options and a subcommand for each entry of the command
// table, with what runs each.
struct Commands {
  TargetPath editorFile;
  bool readOnly = false;  // the editor opens the file for reading only
  std::unique_ptr<CommandSetup> editor;
  struct Defined {
    const CommandEntry* entry;
    CLI::App* command;
    std::unique_ptr<CommandSetup> setup;
    CommandRun run;
  };
  std::vector<Defined> defined;
};

// With `only` a command's name, only that command is defined: a command
// line that starts with its name can name no other (at most one command is
// taken), and its help and usage errors are its own. The others cost a
// process a fifth of its start for nothing.
void defineCommands(CLI::App& app, Commands& commands, std::string_view only) {
  // Before the commands are made: they share the program's formatter.
  app.formatter(std::make_shared<WrappingFormatter>());
  app.description(editorDescription);
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.get_formatter()->label("REQUIRED", "");
  // The header bar's "v1.1" without its "v".
  app.set_version_flag("--version", std::string(programName) + " " + std::string(programVersion.view().substr(1)));
  commands.editor = std::make_unique<CommandSetup>(app);
  commands.editor->gameFileOption(commands.editorFile);
  app.add_flag("-r,--read-only", commands.readOnly,
               "The editor opens the file for reading only: it shows every screen and writes nothing");
  app.require_subcommand(0, 1);
  for (const CommandEntry& entry : commandTable()) {
    if (!only.empty() && only != entry.name) continue;
    CLI::App* command = app.add_subcommand(entry.name, entry.summary);
    command->group("Commands");
    auto setup = std::make_unique<CommandSetup>(*command);
    CommandRun run = entry.define(*setup);
    commands.defined.push_back({&entry, command, std::move(setup), std::move(run)});
  }
  // Set last: the commands made before take no copy of it.
  app.footer(commandsFooter);
}

// An option's words in a usage line: "-f PATH", "--format text|json|csv"
// (the words its check takes), "--dry-run".
std::string optionUsage(const CLI::Option& option) {
  std::string usage =
      option.get_lnames().empty() ? "-" + option.get_snames().front() : "--" + option.get_lnames().front();
  if (option.get_type_size() == 0) return usage;
  std::string type = option.get_type_name();
  if (type.empty()) return usage;
  const size_t open = type.find(":{");
  if (open != std::string::npos && type.back() == '}') {
    type = type.substr(open + 2, type.size() - open - 3);
    std::replace(type.begin(), type.end(), ',', '|');
  }
  return usage + ' ' + type;
}

// One line of usage: the command, each option in brackets, the arguments.
std::string usageLine(const CLI::App& command) {
  std::string line = "Usage: ";
  line += command.get_parent() == nullptr ? command.get_name()
                                          : command.get_parent()->get_name() + ' ' + command.get_name();
  for (const CLI::Option* option : command.get_options()) {
    if (option == command.get_help_ptr() || option->get_positional() ||
        option->get_lnames() == std::vector<std::string>{"version"})
      continue;
    line += " [" + optionUsage(*option) + ']';
  }
  for (const CLI::Option* option : command.get_options()) {
    if (!option->get_positional()) continue;
    std::string name = option->get_name(true);
    if (option->get_expected_max() > 1) name += "...";
    line += ' ' + (option->get_required() ? name : '[' + name + ']');
  }
  if (command.get_parent() == nullptr) line += " [COMMAND]";
  return line;
}

// A usage error: the reason, then one line of the usage of the command
// given (the program's own when none is) and where its help is. CLI11's
// reasons quote the arguments as they were given: escaped, as every
// message shows what comes from outside.
int usageError(const CLI::App& app, std::string_view reason, std::ostream& errors) {
  const CLI::App* command = &app;
  for (const CLI::App* parsed : app.get_subcommands()) command = parsed;
  errors << messagePrefix << reason << '\n'
         << usageLine(*command) << "\nSee '" << app.get_name() << (command == &app ? "" : " " + command->get_name())
         << " --help'.\n";
  return exitFailed;
}

// For an option that the command given (the program, when none is) does
// not have, its closest options; empty when none was given or none is near.
std::string optionHint(const CLI::App& app) {
  const CLI::App* command = &app;
  for (const CLI::App* parsed : app.get_subcommands()) command = parsed;
  for (const std::string& extra : command->remaining()) {
    if (extra.size() < 2 || extra.front() != '-') continue;
    std::vector<std::string> names;
    for (const CLI::Option* option : command->get_options()) {
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
    return didYouMean(closestNames(extra.substr(0, extra.find('=')), names));
  }
  return {};
}

// The command word of the arguments: the first that is not an option nor
// the path after -f; empty for none.
std::string_view commandWord(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "-f") {
      ++i;
    } else if (word.empty() || word.front() != '-') {
      return word;
    } else if (word == "--") {
      return i + 1 < argc ? std::string_view(argv[i + 1]) : std::string_view();
    }
  }
  return {};
}

// runsEditor keeps its default of false, which tells the caller that the run is over and that
// status counts.
CommandLineOutcome finished(int status) {
  CommandLineOutcome outcome;
  outcome.status = status;
  return outcome;
}

// Finds the game files the command names, then runs it.
int runCommand(Commands::Defined& command, CommandStreams& streams) {
  if (!command.setup->findGameFiles(streams.errors)) return command.entry->unfoundStatus;
  return command.run(streams);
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

  CLI::App app{"", std::string(programName)};
  Commands commands;
  const std::string_view word = commandWord(argc, argv);
  std::vector<std::string> commandNames;
  for (const CommandEntry& entry : commandTable()) commandNames.emplace_back(entry.name);
  const bool named = std::find(commandNames.begin(), commandNames.end(), word) != commandNames.end();
  defineCommands(app, commands, named ? word : std::string_view());
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return finished(exitDone);
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return finished(exitDone);
  } catch (const CLI::ParseError& error) {
    // A word that no command has, where a command goes.
    if (!named && !word.empty() && app.get_subcommands().empty()) {
      return finished(
          usageError(app, "no command " + escapedQuoted(word) + didYouMean(closestNames(word, commandNames)), errors));
    }
    return finished(usageError(app, escaped(error.what()) + optionHint(app), errors));
  }

  Commands::Defined* given = nullptr;
  for (Commands::Defined& command : commands.defined) {
    if (command.command->parsed()) given = &command;
  }
  if (given == nullptr) {
    if (!commands.editor->findGameFiles(errors)) return finished(exitRefused);
    outcome.editorFile = commands.editorFile.name;
    outcome.readOnly = commands.readOnly;
    return outcome;
  }
  if (commands.readOnly) {
    return finished(usageError(app, std::string(given->entry->name) + " takes no --read-only", errors));
  }
  switch (given->setup->takeGameFileOf(*commands.editor)) {
    case CommandSetup::HandOver::taken:
      break;
    case CommandSetup::HandOver::noOption:
      return finished(usageError(app, std::string(given->entry->name) + " takes no -f", errors));
    case CommandSetup::HandOver::givenTwice:
      return finished(usageError(app, "-f is given twice: once is enough, before the command or after it", errors));
  }
  int status = exitFailed;
  CommandStreams streams{files, in, out, errors};
  try {
    status = runCommand(*given, streams);
  } catch (const std::bad_alloc&) {
    // The writes put the file back before anything can throw.
    errors << messagePrefix << "out of memory\n";
    return finished(exitFailed);
  } catch (const std::exception& error) {
    errors << messagePrefix << escaped(error.what()) << '\n';
    return finished(exitFailed);
  }
  out.flush();
  if (!out) {
    errors << messagePrefix << "standard output: the output could not be written\n";
    return finished(exitFailed);
  }
  CommandLineOutcome ended = finished(status);
  for (int signal : heldSignals) {
    if (status == exitBySignal(signal)) ended.endingSignal = signal;
  }
  return ended;
}

}  // namespace tabulith
