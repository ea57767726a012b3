// The install step after a complete download: verify the publisher's signature, unpack into a
// freshly emptied unpack folder, copy over the main program's folder, restart the program, end.
#pragma once

#include <string>

namespace ravkit::updater {

struct InstallRequest {
  std::string updaterFolder;  // D
  int task = 1;
  std::string archiveUrl;     // command-line item 2; its signature is at this URL + ".sig"
  std::string programName;    // command-line item 5
};

// Never returns: the Updater ends with exit code 0, with the program restarted.
[[noreturn]] void InstallUpdate(const InstallRequest& request);

}  // namespace ravkit::updater
