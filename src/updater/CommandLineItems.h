// The Updater's command line: split into items after its own path, and the check that it was
// started by the main program. The line is UTF-16, as the system hands it over. The items that are
// texts (the token, the address, the title, the notes) are kept in GBK, as every text of the
// Updater is inside; item 5 names the program's file and stays wide, as every path does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/CommandLineSplit.h"

namespace ravkit::updater {

using cmdline::SplitCommandLine;  // common/CommandLineSplit.h

// Item numbers as the command line's format counts them (item 1 is index 0).
inline constexpr std::size_t kItemToken = 1;
inline constexpr std::size_t kItemUrl = 2;
inline constexpr std::size_t kItemTitle = 3;
inline constexpr std::size_t kItemProgram = 5;
inline constexpr std::size_t kMinimumItems = 6;

// The exact GBK form of a wide text (no best-fit look-alike, no default character); none when a
// character has none. On Windows platform::GbkFromWide.
using GbkFromWideFn = std::optional<std::string> (*)(std::wstring_view wide);

struct CommandLineItems {
  std::vector<std::wstring> wide;               // every item as handed over
  std::vector<std::optional<std::string>> gbk;  // each item's exact GBK form; none where it has none
};

// Splits the line (common/CommandLineSplit.h) and takes each item's GBK form with toGbk.
CommandLineItems ReadCommandLine(std::wstring_view line, GbkFromWideFn toGbk);

// At least six items; every item but item 5 a text with an exact GBK form (Ravkit writes every
// one of them from GBK text; one without is not a line it wrote); item 1 exactly the call token,
// item 2 an http or https address (common/DownloadAddress.h), item 5 a plain file name.
bool CommandLineAccepted(const CommandLineItems& items);

// Item `number` as GBK text: of an accepted command line, its text; otherwise empty.
const std::string& TextItem(const CommandLineItems& items, std::size_t number);

// The program the Updater starts after a refusal: item 5 of a command line it accepted, the
// program's own name after a command line it refused.
std::wstring ProgramAfterRefusal(const CommandLineItems& items);

}  // namespace ravkit::updater
