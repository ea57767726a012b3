// The fixed items by which Ravkit calls its Updater, the same bytes on both sides of the call: the
// call token (item 1), the word before the program (item 4) and Ravkit's own file name (item 5),
// which the Updater also starts again after a command line it refused. GBK, as every text inside.
#pragma once

namespace ravkit::updater_call {

inline constexpr char kToken[] = "调用凭证";
inline constexpr char kRunWord[] = "运行";
inline constexpr char kProgramFile[] = "Ravkit.exe";

}  // namespace ravkit::updater_call
