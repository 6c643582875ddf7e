#pragma once

#include <ostream>

#include "cli/command_target.h"
#include "cli/patch_document.h"

namespace tabulith {

// The command line registers the options and runs the command through its
// table (command_table.h).
class CommandSetup;
struct CommandStreams;

enum class DiffFormat { text, json, markdown };

struct DiffOptions {
  TargetPath oldFile;
  TargetPath newFile;
  DiffFormat format = DiffFormat::text;
  // Written into the patch (json only).
  PatchAbout about;
};

// tabulith diff OLD NEW [--format text|json|markdown] [--title T] [--author A]
// [--description D]: the fields of both tables whose bytes differ, Units
// first, in record and field order, then the texts that differ where the
// tables do not: a reference whose text (at the offset it holds in NEW)
// reads otherwise in OLD, which no patch carries. text: a line each (see
// changeLine, noteLine); json: the patch document that makes OLD's tables
// NEW's, with the digest of OLD's tables, `about`, and the texts as
// `notes`; markdown: the same as a page to post (diff_markdown.h). Status 1
// when anything differs.
// Status, as diff(1)'s: exitDone the same, exitFound different, exitFailed
// trouble.
void defineDiff(CommandSetup& setup, DiffOptions& options);
int runDiff(const DiffOptions& options, CommandStreams& streams);

}  // namespace tabulith
