// The manifest as it comes off the wire: bytes up to the first zero, loaded as UTF-8, every
// attribute the update check reads looked up and converted as the check converts it, and the offer
// evaluated.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../unit/IconvConversions.h"
#include "base/Texts.h"
#include "common/VersionNumber.h"
#include "update/ManifestDocument.h"
#include "update/UpdateOffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  body = body.substr(0, body.find('\0'));
  static ravkit::update::ManifestDocument document;
  static const ravkit::fakes::IconvConversions conversions;
  document.Load(body);
  namespace text = ravkit::text;
  for (const char8_t* name : {text::kAttrVersion, text::kAttrNotes, text::kAttrUrl, text::kAttrTitle, text::kAttrFileName}) {
    const std::optional<std::string> value = conversions.Utf8ToGbk(document.Attribute(text::kManifestPath, name));
    if (value) (void)ravkit::version::ParseVersionNumber(*value);
  }
  (void)ravkit::update::EvaluateManifest(document, 3.2, L"C:\\Ravkit", conversions);
  return 0;
}
