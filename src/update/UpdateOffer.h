// What a loaded manifest offers: nothing, or a newer version with the prompt to show and the
// Updater command line to run when the user agrees. Portable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/ManifestDocument.h"
#include "update/TextConversions.h"

namespace ravkit::update {

struct UpdateOffer {
  std::string prompt;       // text of the "版本升级" box
  std::wstring commandLine;  // the Updater's command line
};

// The prompt: "发现有新版本可以更新！\r\n\r\n版本号：" + version text + "\r\n下载说明：" + notes.
std::string UpdatePromptText(std::string_view versionText, std::string_view notes);

// An offer when the manifest's 版本号 is newer than `currentVersion`. Each value is converted from
// UTF-8 to GBK on its own, exactly (`conversions`): a value that is not clean GBK text offers
// nothing, and neither does one whose download details cannot be put on the command line (a
// double quote, or a line the Updater would read otherwise; UpdaterCommandLine.h).
std::optional<UpdateOffer> EvaluateManifest(const ManifestDocument& manifest, double currentVersion,
                                            std::wstring_view programDirectory, const TextConversions& conversions);

}  // namespace ravkit::update
