#include "base/ProgramPath.h"

#include "common/Gbk.h"

namespace ravkit::base {

ProgramPath SplitProgramPath(std::string_view modulePath) {
  std::size_t lastSlash = std::string_view::npos;
  // The trail byte of a GBK character may be 0x5C and is not a separator.
  gbk::ForEachChar(modulePath, [&](std::size_t i, std::size_t n) {
    if (n == 1 && modulePath[i] == '\\') lastSlash = i;
  });
  if (lastSlash == std::string_view::npos) return {"", std::string(modulePath)};
  return {std::string(modulePath.substr(0, lastSlash)), std::string(modulePath.substr(lastSlash + 1))};
}

OwnProgram KnownProgramPath(const platform::NarrowedPath& narrowed) {
  if (const std::optional<std::string> whole = platform::WholePath(narrowed)) return {SplitProgramPath(*whole), true};
  if (!narrowed.converted) return {};
  return {{"", SplitProgramPath(narrowed.text).executableName}, false};
}

std::string SingleInstanceIdentifier(std::string_view identifier, const ProgramPath& path) {
  if (!identifier.empty()) return std::string(identifier);
  std::string id = path.directory + "\\" + path.executableName;
  gbk::ForEachChar(id, [&](std::size_t i, std::size_t n) {
    if (n == 1 && id[i] == '\\') id[i] = '/';
  });
  return id;
}

}  // namespace ravkit::base
