/*
 * Turns a loaded manifest into an offer, or into nothing. EvaluateManifest reads the version first
 * and goes on to the download details only when it is newer than the running one. The command line
 * is built last, and a failure at any step gives nullopt.
 */
#include "update/UpdateOffer.h"

#include "base/Texts.h"
#include "common/DownloadAddress.h"
#include "common/VersionNumber.h"
#include "update/UpdaterCommandLine.h"

namespace ravkit::update {

std::string UpdatePromptText(std::string_view versionText, std::string_view notes) {
  std::string prompt = text::kUpdatePromptHead;
  prompt += versionText;
  prompt += text::kUpdatePromptNotes;
  prompt += notes;
  return prompt;
}

std::optional<UpdateOffer> EvaluateManifest(const ManifestDocument& manifest, double currentVersion,
                                            std::wstring_view programDirectory, const TextConversions& conversions) {
  // Shared by all calls of value() and never set back to true: a failed conversion yields an empty
  // string there, and this flag tells it from an attribute that is really empty.
  bool clean = true;
  const auto value = [&](const char8_t* name) {
    std::optional<std::string> gbk = conversions.Utf8ToGbk(manifest.Attribute(text::kManifestPath, name));
    clean = clean && gbk.has_value();
    return gbk.value_or(std::string());
  };
  const std::string versionText = value(text::kAttrVersion);
  if (!clean || !version::IsNewerVersion(version::ParseVersionNumber(versionText), currentVersion)) return std::nullopt;
  DownloadDetails details;
  details.url = value(text::kAttrUrl);
  details.title = value(text::kAttrTitle);
  details.fileName = value(text::kAttrFileName);
  details.notes = value(text::kAttrNotes);
  // An address the Updater would refuse is no offer either.
  if (!clean || !IsDownloadAddress(details.url)) return std::nullopt;
  std::optional<std::wstring> commandLine = BuildUpdaterCommandLine(programDirectory, details, conversions);
  if (!commandLine) return std::nullopt;
  // The prompt shows the notes whole, even where the command line had to cut them.
  return UpdateOffer{UpdatePromptText(versionText, details.notes), std::move(*commandLine)};
}

}  // namespace ravkit::update
