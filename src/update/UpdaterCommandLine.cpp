#include "update/UpdaterCommandLine.h"

#include <vector>

#include "base/Texts.h"
#include "common/CommandLineSplit.h"
#include "common/Gbk.h"
#include "install/InstallPaths.h"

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

// The longest head of `text` that fits in `room` bytes without cutting a double-byte character.
std::string_view HeadThatFits(std::string_view text, std::size_t room) {
  std::size_t end = 0;
  gbk::ForEachChar(text, [&](std::size_t i, std::size_t length) {
    if (i == end && i + length <= room) end = i + length;
  });
  return text.substr(0, end);
}

// The Updater splits the line with its own rule (common/CommandLineSplit.h). A value whose bytes
// could move the items under that rule must not be handed over: item 5 is the program the Updater
// starts at the end. So the line is split again here, as the Updater will see it after the system's
// conversion, and every item has to come back in its place.
bool ReadsBackAsBuilt(std::string_view line, const DownloadDetails& details, const TextConversions& conversions) {
  const std::string_view token = std::string_view(text::kUpdaterToken).substr(1);  // after its space
  const std::string_view restart = text::kRestartItems;                             // "运行 Ravkit.exe"
  const std::size_t space = restart.find(' ');
  std::vector<std::string> expected{std::string(token), details.url, details.title,
                                    std::string(restart.substr(0, space)), std::string(restart.substr(space + 1)),
                                    details.fileName};
  if (!details.notes.empty()) expected.push_back(details.notes);
  const std::optional<std::string> received = conversions.ThroughUtf16(line);
  return received && cmdline::SplitCommandLine(*received) == expected;
}

}  // namespace

std::optional<std::string> BuildUpdaterCommandLine(std::string_view programDirectory, const DownloadDetails& details,
                                                   const TextConversions& conversions) {
  for (const std::string* value : {&details.url, &details.title, &details.fileName, &details.notes}) {
    if (value->find('"') != std::string::npos) return std::nullopt;
  }
  if (programDirectory.find('"') != std::string_view::npos) return std::nullopt;
  std::string line = "\"" + install::UpdaterFileOf(std::string(programDirectory)) + "\"";
  line += text::kUpdaterToken;
  line += " " + Item(details.url);
  line += " " + Item(details.title);
  line += " ";
  line += text::kRestartItems;
  line += " " + Item(details.fileName);
  // The notes are last and never read by the Updater; empty notes leave the line ending in a space.
  // The system takes no longer line: the notes are cut to what fits, and a line that does not fit
  // even without them gives nothing.
  line += " ";
  const std::size_t quotes = NeedsQuotes(details.notes) ? 2 : 0;
  if (line.size() + quotes > kMaxUpdaterCommandLine) return std::nullopt;
  DownloadDetails sent = details;
  sent.notes = std::string(HeadThatFits(details.notes, kMaxUpdaterCommandLine - line.size() - quotes));
  line += sent.notes.empty() ? std::string() : Item(sent.notes);
  if (!ReadsBackAsBuilt(line, sent, conversions)) return std::nullopt;
  return line;
}

}  // namespace ravkit::update
