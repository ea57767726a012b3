// The manifest as it comes off the wire: bytes up to the first zero, converted from UTF-8 to the
// program's narrow code page, loaded, and every attribute the update check reads looked up.
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/Texts.h"
#include "update/ManifestDocument.h"
#include "common/VersionNumber.h"

namespace {

// The narrow code page of this build's literals: GBK under GCC, UTF-8 under clang, which keeps
// the element and attribute names matchable. Unconvertible input becomes '?', as the program's
// own conversion turns it into the code page's default character.
std::string ToNarrow(const std::string& utf8) {
#if defined(__clang__)
  const char* target = "UTF-8";
#else
  const char* target = "GBK";
#endif
  iconv_t cd = iconv_open(target, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (r == static_cast<size_t>(-1) && inLeft > 0 && outLeft == sizeof(buffer)) {
      out += '?';
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  body = body.substr(0, body.find('\0'));
  static ravkit::update::ManifestDocument document;
  document.Load(ToNarrow(body));
  namespace text = ravkit::text;
  for (const char* name : {text::kAttrVersion, text::kAttrNotes, text::kAttrUrl, text::kAttrTitle, text::kAttrFileName}) {
    const std::string value = document.Attribute(text::kManifestPath, name);
    (void)ravkit::update::ParseVersionNumber(value);
  }
  return 0;
}
