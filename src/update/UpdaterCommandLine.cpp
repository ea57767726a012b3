#include "update/UpdaterCommandLine.h"

#include "common/Texts.h"

namespace ravkit::update {

namespace {

bool NeedsQuotes(std::string_view item) {
  if (item.empty()) return true;
  for (const char c : item) {
    if (static_cast<unsigned char>(c) <= 0x20) return true;
  }
  return false;
}

std::string Item(std::string_view item) {
  if (!NeedsQuotes(item)) return std::string(item);
  return "\"" + std::string(item) + "\"";
}

}  // namespace

std::optional<std::string> BuildUpdaterCommandLine(std::string_view programDirectory, const DownloadDetails& details) {
  for (const std::string* value : {&details.url, &details.title, &details.fileName, &details.notes}) {
    if (value->find('"') != std::string::npos) return std::nullopt;
  }
  if (programDirectory.find('"') != std::string_view::npos) return std::nullopt;
  std::string line = "\"" + std::string(programDirectory) + text::kUpdaterFile + "\"";
  line += text::kUpdaterToken;
  line += " " + Item(details.url);
  line += " " + Item(details.title);
  line += " ";
  line += text::kRestartItems;
  line += " " + Item(details.fileName);
  // The notes are last and never read by the Updater; empty notes leave the line ending in a space.
  line += " " + (details.notes.empty() ? std::string() : Item(details.notes));
  return line;
}

}  // namespace ravkit::update
