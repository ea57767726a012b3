// The Updater's command line: split into items after its own path, and the check that it was
// started by the main program.
#pragma once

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

// At least six items, item 1 exactly the call token, item 2 an http or https address
// (common/DownloadAddress.h), item 5 a plain file name.
bool CommandLineAccepted(const std::vector<std::string>& items);

// The program the Updater starts after a refusal: item 5 of a command line it accepted, the
// program's own name after a command line it refused.
std::string ProgramAfterRefusal(const std::vector<std::string>& items);

}  // namespace ravkit::updater
