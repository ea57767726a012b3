#include "base/ApiRows.h"

#include "base/TextFormat.h"
#include "base/Texts.h"

namespace ravkit::base {

std::vector<std::string> LibraryCandidates(std::string_view library, std::string_view systemDirectory) {
  const auto inSystemFolder = [&](std::string_view name) {
    if (systemDirectory.empty()) return std::string(name);  // the system's own search, which is its folder
    std::string path(systemDirectory);
    path += '\\';
    path += name;
    return path;
  };
  if (library.empty()) {
    std::vector<std::string> candidates;
    for (const std::string_view name : kSystemLibraries) candidates.push_back(inSystemFolder(name));
    return candidates;
  }
  if (library.find(':') != std::string_view::npos) {
    return {std::string(library)};
  }
  return {inSystemFolder(library)};
}

std::string MissingExportMessage(std::string_view library, std::string_view exportName) {
  if (library.empty()) {
    return FormatText(text::kErrorExport, {exportName});
  }
  return FormatText(text::kErrorExportInLibrary, {library, exportName});
}

}  // namespace ravkit::base
