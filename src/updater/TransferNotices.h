// The transfer engine's notice codes and the log line the download window writes for each.
#pragma once

#include <string>

namespace ravkit::updater {

enum NoticeCode : int {
  kNoticeStarted = 3,
  kNoticeEnded = 4,
  kNoticeRange = 6,
  kNoticeContinues = 7,
  kNoticeThreadEnded = 8,
  kNoticeThreadFailed = 9,
  kNoticeData = 16,
  kNoticeSameName = 18,
};

// The log line of a notice; an unknown code gives "未知消息 " with the code and a line break.
std::string NoticeLogLine(int code);

}  // namespace ravkit::updater
