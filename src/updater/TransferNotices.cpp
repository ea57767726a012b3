/*
 * Finds a notice's log line by searching a fixed table, and builds one from the number itself for
 * a code that has no row.
 */
#include "updater/TransferNotices.h"

#include "updater/UpdaterTexts.h"

namespace ravkit::updater {
namespace {

struct NoticeRow {
  int code;
  const char* logLine;
};

// Matched by code, not position, as the codes have gaps (4, then 6); a new code without a row here
// is logged as unknown.
constexpr NoticeRow kNoticeRows[] = {
    {kNoticeStarted,      text::kNoticeStarted},
    {kNoticeEnded,        text::kNoticeEnded},
    {kNoticeRange,        text::kNoticeRange},
    {kNoticeContinues,    text::kNoticeContinues},
    {kNoticeThreadEnded,  text::kNoticeThreadEnded},
    {kNoticeThreadFailed, text::kNoticeThreadFailed},
    {kNoticeData,         text::kNoticeData},
    {kNoticeSameName,     text::kNoticeSameName},
};

}  // namespace

std::string NoticeLogLine(int code) {
  for (const NoticeRow& row : kNoticeRows) {
    if (row.code == code) return row.logLine;
  }
  return std::string(text::kNoticeUnknownPrefix) + std::to_string(code) + text::kLineEnd;
}

}  // namespace ravkit::updater
