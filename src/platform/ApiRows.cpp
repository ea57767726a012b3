/*
 * Expands a library name into an ordered list of names or paths, and words the error for a missing
 * export; an empty library name is valid in both.
 */
#include "platform/ApiRows.h"

#include "common/Texts.h"
#include "platform/TextFormat.h"

namespace ravkit::platform {

std::vector<std::string> LibraryCandidates(std::string_view library, std::string_view programDirectory) {
  if (library.empty()) {
    return {kSystemLibraries.begin(), kSystemLibraries.end()};
  }
  // A colon marks a drive path such as "C:\a.dll", which a folder in front would break.
  if (library.find(':') != std::string_view::npos) {
    return {std::string(library)};
  }
  if (programDirectory.empty()) return {std::string(library)};
  // "C:\app" and "x.dll" give "C:\app\x.dll", then "x.dll"; the directory must come without a
  // trailing backslash.
  std::string local(programDirectory);
  local += '\\';
  local += library;
  return {local, std::string(library)};
}

std::string MissingExportMessage(std::string_view library, std::string_view exportName) {
  if (library.empty()) {
    return FormatText(text::kErrorExport, {exportName});
  }
  return FormatText(text::kErrorExportInLibrary, {library, exportName});
}

}  // namespace ravkit::platform
