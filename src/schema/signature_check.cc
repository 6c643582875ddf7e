/*
 * Decides whether the open file carries the expected signature text at its fixed offset, and words
 * the reason when it does not.
 */
#include "schema/signature_check.h"

#include "base/escaped.h"
#include "base/message.h"

namespace tabulith {

SignatureCheck checkSignature(TargetFile& target) {
  SignatureCheck check;
  check.fileSize = target.targetSize();
  // The zero byte after the nine letters lies at offset 228283, so 228284 bytes is the smallest
  // size that passes. A shorter file leaves `found` empty, and report() repeats this test to
  // choose its wording.
  if (check.fileSize <= signatureOffset + signatureText.length()) return check;
  check.found = readZString(target, signatureOffset);
  check.matches = check.found == signatureText;
  return check;
}

std::string SignatureCheck::report(const Text& name) const {
  std::string text = std::string(messagePrefix) + escaped(name.view()) + " is not version 1.07 of Dune II: ";
  if (fileSize <= signatureOffset + signatureText.length()) {
    return text + "it is " + std::to_string(fileSize) + " bytes long, too short for the signature at offset " +
           std::to_string(signatureOffset);
  }
  return text + "at offset " + std::to_string(signatureOffset) + " it reads \"" + escaped(found.view()) +
         "\" where \"" + signatureText.str() + "\" belongs";
}

}  // namespace tabulith
