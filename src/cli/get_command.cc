#include "cli/get_command.h"

#include "cli/field_lookup.h"
#include "cli/field_report.h"
#include "cli/file_image.h"

namespace tabulith {

int runGet(const GetOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors) {
  TargetFile target;
  try {
    if (!openCommandTarget(options.target, TargetAccess::read, files, target, errors)) return exitCommandRefused;
    FileImage image(target);
    FieldAddress address;
    std::string error;
    if (!lookUpField(image.target(), options.section, options.record, options.field, address, error)) {
      errors << "tabulith: " << options.target.shown << ": " << error << '\n';
      return exitCommandRefused;
    }
    const FieldReport report = readFieldReport(image.target(), address);
    const std::string text = options.valueForm ? report.input : report.text;
    target.closeTarget();
    out << text << '\n';
    return exitCommandDone;
  } catch (const FileFailure& failure) {
    errors << failureReport(failure, options.target) << '\n';
    return exitCommandFailed;
  }
}

}  // namespace tabulith
