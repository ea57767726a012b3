#include "update/UpdaterCommandLine.h"

#include <type_traits>
#include <vector>

#include "common/CommandLineSplit.h"
#include "common/Gbk.h"
#include "common/UpdaterCall.h"
#include "install/InstallPaths.h"

namespace ravkit::update {

namespace {

template <class Char>
bool NeedsQuotes(std::basic_string_view<Char> item) {
  if (item.empty()) return true;
  for (const Char c : item) {
    if (static_cast<std::make_unsigned_t<Char>>(c) <= 0x20) return true;
  }
  return false;
}

std::wstring Item(std::wstring_view item) {
  if (!NeedsQuotes(item)) return std::wstring(item);
  return L"\"" + std::wstring(item) + L"\"";
}

// The longest head of `text` that fits in `room` UTF-16 units without cutting a GBK character:
// every GBK character is one unit.
std::string_view HeadThatFits(std::string_view text, std::size_t room) {
  std::size_t end = 0;
  std::size_t units = 0;
  gbk::ForEachChar(text, [&](std::size_t i, std::size_t length) {
    if (i == end && units + 1 <= room) {
      end = i + length;
      ++units;
    }
  });
  return text.substr(0, end);
}

// The Updater splits the line with its own rule (common/CommandLineSplit.h). A value whose
// characters could move the items under that rule must not be handed over: item 5 is the program
// the Updater starts at the end. So the line is split again here, as the Updater will see it, and
// every item has to come back in its place.
bool ReadsBackAsBuilt(std::wstring_view line, const std::vector<std::wstring>& expected) {
  return cmdline::SplitCommandLine(line) == expected;
}

}  // namespace

std::optional<std::wstring> BuildUpdaterCommandLine(std::wstring_view programDirectory, const DownloadDetails& details,
                                                    const TextConversions& conversions) {
  for (const std::string* value : {&details.url, &details.title, &details.fileName, &details.notes}) {
    if (value->find('"') != std::string::npos) return std::nullopt;
  }
  if (programDirectory.find(L'"') != std::wstring_view::npos) return std::nullopt;
  // Every text as the Updater will read it; one that does not come back exactly gives nothing.
  std::vector<std::wstring> expected;
  for (const std::string_view item :
       {std::string_view(updater_call::kToken), std::string_view(details.url), std::string_view(details.title),
       std::string_view(updater_call::kRunWord), std::string_view(updater_call::kProgramFile),
       std::string_view(details.fileName)}) {
    std::optional<std::wstring> wide = conversions.GbkToWide(item);
    if (!wide) return std::nullopt;
    expected.push_back(std::move(*wide));
  }
  std::wstring line = L"\"" + install::UpdaterFileOf(std::wstring(programDirectory)) + L"\"";
  line += L" " + expected[0];
  line += L" " + Item(expected[1]);
  line += L" " + Item(expected[2]);
  line += L" " + expected[3] + L" " + expected[4];
  line += L" " + Item(expected[5]);
  // The notes are last and never read by the Updater; empty notes leave the line ending in a space.
  // The system takes no longer line: the notes are cut to what fits, and a line that does not fit
  // even without them gives nothing.
  line += L" ";
  const std::size_t quotes = NeedsQuotes(std::string_view(details.notes)) ? 2 : 0;
  if (line.size() + quotes > kMaxUpdaterCommandLine) return std::nullopt;
  const std::string_view notes = HeadThatFits(details.notes, kMaxUpdaterCommandLine - line.size() - quotes);
  if (!notes.empty()) {
    std::optional<std::wstring> wide = conversions.GbkToWide(notes);
    if (!wide) return std::nullopt;
    line += Item(*wide);
    expected.push_back(std::move(*wide));
  }
  if (!ReadsBackAsBuilt(line, expected)) return std::nullopt;
  return line;
}

}  // namespace ravkit::update
