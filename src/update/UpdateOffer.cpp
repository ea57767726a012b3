#include "update/UpdateOffer.h"

#include "common/Texts.h"
#include "update/UpdaterCommandLine.h"
#include "common/VersionNumber.h"

namespace ravkit::update {

std::string UpdatePromptText(std::string_view versionText, std::string_view notes) {
  std::string prompt = text::kUpdatePromptHead;
  prompt += versionText;
  prompt += text::kUpdatePromptNotes;
  prompt += notes;
  return prompt;
}

std::optional<UpdateOffer> EvaluateManifest(const ManifestDocument& manifest, double currentVersion,
                                            std::string_view programDirectory) {
  const std::string versionText = manifest.Attribute(text::kManifestPath, text::kAttrVersion);
  if (!IsNewerVersion(ParseVersionNumber(versionText), currentVersion)) return std::nullopt;
  DownloadDetails details;
  details.url = manifest.Attribute(text::kManifestPath, text::kAttrUrl);
  details.title = manifest.Attribute(text::kManifestPath, text::kAttrTitle);
  details.fileName = manifest.Attribute(text::kManifestPath, text::kAttrFileName);
  details.notes = manifest.Attribute(text::kManifestPath, text::kAttrNotes);
  std::optional<std::string> commandLine = BuildUpdaterCommandLine(programDirectory, details);
  if (!commandLine) return std::nullopt;
  return UpdateOffer{UpdatePromptText(versionText, details.notes), std::move(*commandLine)};
}

}  // namespace ravkit::update
