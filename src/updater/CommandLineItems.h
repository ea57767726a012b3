// The Updater's command line: split into items after its own path, and the check that it was
// started by the main program (at least 6 items, item 1 exactly the call token).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravkit::updater {

// Skips the executable's own path, then splits: bytes <= 0x20 separate items, a double-quoted
// item runs to the next quote (quotes dropped), an unquoted item ends before a quote, and a
// byte >= 0x80 always takes the next byte with it (a GBK character is never split).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Item numbers as the command line's format counts them (item 1 is index 0).
inline constexpr std::size_t kItemToken = 1;
inline constexpr std::size_t kItemUrl = 2;
inline constexpr std::size_t kItemTitle = 3;
inline constexpr std::size_t kItemProgram = 5;
inline constexpr std::size_t kMinimumItems = 6;

bool CommandLineAccepted(const std::vector<std::string>& items);

}  // namespace ravkit::updater
