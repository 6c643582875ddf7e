#pragma once

#include <map>
#include <memory>
#include <span>

#include "app/field_change.h"
#include "target/target_file.h"

namespace tabulith {

// An open target file as it would read with some changes written: reads go
// to the file (so they fail as the file's do) with the changed bytes laid
// over them. The commands use it to show a change's new value text, which
// may depend on other changed fields (a record's name), before anything is
// written. It cannot be written.
class PatchedView {
 public:
  PatchedView(TargetFile& base, std::span<const FieldChange> changes);

  TargetFile& target() { return view_; }

 private:
  TargetFile view_;
};

}  // namespace tabulith
