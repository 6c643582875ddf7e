#pragma once

#include <ostream>

#include "cli/command_target.h"

namespace tabulith {

enum class DiffFormat { text, json };

struct DiffOptions {
  TargetPath oldFile;
  TargetPath newFile;
  DiffFormat format = DiffFormat::text;
};

// Exit statuses of diff, as diff(1)'s.
inline constexpr int exitDiffSame = 0;
inline constexpr int exitDiffDifferent = 1;
inline constexpr int exitDiffTrouble = 2;

// tabulith diff OLD NEW [--format text|json]: the fields of both tables whose
// bytes differ, Units first, in record and field order. text: a line each
// (see changeLine); json: the patch document that makes OLD's tables NEW's.
int runDiff(const DiffOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors);

}  // namespace tabulith
