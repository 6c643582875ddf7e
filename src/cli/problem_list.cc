/*
 * Stores problem texts up to problemListLimit but counts every one, so write() can state the
 * difference: 53 added ends with "... and 3 more".
 */
#include "cli/problem_list.h"

#include <utility>

namespace tabulith {

void ProblemList::add(std::string problem) {
  if (listed_.size() < problemListLimit) listed_.push_back(std::move(problem));
  ++count_;
}

void ProblemList::write(std::ostream& out, std::string_view prefix) const {
  for (const std::string& problem : listed_) out << prefix << problem << '\n';
  if (count_ > listed_.size()) out << prefix << "... and " << count_ - listed_.size() << " more\n";
}

}  // namespace tabulith
