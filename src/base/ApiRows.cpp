/*
 * Turns a row's library name into the files that Bind tries in order, and a failed binding into
 * the text CallBoundRow reports.
 */
#include "base/ApiRows.h"

#include "base/TextFormat.h"
#include "base/Texts.h"

namespace ravkit::base {

std::vector<std::wstring> LibraryCandidates(std::string_view library, std::wstring_view systemDirectory) {
  // Widens byte by byte, which holds for ASCII alone: a GBK pair would come out as two wrong
  // characters.
  const auto ascii = [](std::string_view name) { return std::wstring(name.begin(), name.end()); };
  const auto inSystemFolder = [&](std::string_view name) {
    if (systemDirectory.empty()) return ascii(name);  // the system's own search, which is its folder
    std::wstring path(systemDirectory);
    path += L'\\';
    path += ascii(name);
    return path;
  };
  if (library.empty()) {
    std::vector<std::wstring> candidates;
    for (const std::string_view name : kSystemLibraries) candidates.push_back(inSystemFolder(name));
    return candidates;
  }
  if (library.find(':') != std::string_view::npos) {
    return {ascii(library)};
  }
  return {inSystemFolder(library)};
}

std::string MissingExportMessage(std::string_view library, std::string_view exportName) {
  // A row without a library was looked for in several, so the message names the export alone.
  if (library.empty()) {
    return FormatText(text::kErrorExport, {exportName});
  }
  return FormatText(text::kErrorExportInLibrary, {library, exportName});
}

}  // namespace ravkit::base
