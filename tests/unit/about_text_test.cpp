/*
 * Pins the exact wording of the version label and the about box, and the countdown that closes the
 * box. NextAboutTick takes whether the box is open and the current count, and the caller carries
 * the returned count into the next tick.
 */
#include <gtest/gtest.h>

#include "ui/AboutCountdown.h"
#include "ui/AboutText.h"

namespace ravkit::ui {
namespace {

TEST(VersionLabel, UsesTheShortestGeneralForm) {
  EXPECT_EQ(VersionLabelText(3.2), "版本号：3.2");
  EXPECT_EQ(VersionLabelText(3.3), "版本号：3.3");
  EXPECT_EQ(VersionLabelText(3.0), "版本号：3");
  // The stray 1 lies past the 13th significant digit, so rounding drops it and the trailing zeros
  // go with it.
  EXPECT_EQ(VersionLabelText(3.2000000000001), "版本号：3.2");  // 13 significant digits
  EXPECT_EQ(VersionLabelText(12.5), "版本号：12.5");
}

TEST(AboutText, FirstAndCountdownForms) {
  EXPECT_EQ(AboutFirstFormText(), "作者：虚构工作室（示例）\r\n\r\n 联系电话：000-0000-0000（虚构）");
  EXPECT_EQ(AboutCountdownText(4), "作者：虚构工作室（示例）   (4)\r\n\r\n 联系电话：000-0000-0000（虚构）");
  EXPECT_EQ(AboutCountdownText(0), "作者：虚构工作室（示例）   (0)\r\n\r\n 联系电话：000-0000-0000（虚构）");
}

TEST(AboutCountdown, CountsDownClosesAtZeroAndStartsAgainAtSix) {
  int count = 6;
  for (int expected = 5; expected >= 1; --expected) {
    const AboutTick tick = NextAboutTick(true, count);
    EXPECT_EQ(tick.countdown, expected);
    EXPECT_EQ(tick.text, AboutCountdownText(expected));
    EXPECT_FALSE(tick.closeBox);
    EXPECT_FALSE(tick.stopTimer);
    count = tick.countdown;
  }
  // The loop leaves count at 1, so this tick reaches 0 and hands back 6, from which the next box
  // shows 5 first.
  const AboutTick last = NextAboutTick(true, count);
  EXPECT_EQ(last.text, AboutCountdownText(0));  // written before the box closes
  EXPECT_TRUE(last.closeBox);
  EXPECT_TRUE(last.stopTimer);
  EXPECT_EQ(last.countdown, 6);
}

TEST(AboutCountdown, ABoxClosedByTheUserKeepsTheCount) {
  const AboutTick tick = NextAboutTick(false, 3);
  EXPECT_EQ(tick.countdown, 3);
  EXPECT_FALSE(tick.text.has_value());
  EXPECT_FALSE(tick.closeBox);
  EXPECT_TRUE(tick.stopTimer);
  // The next box counts on from there: 2, 1, 0.
  EXPECT_EQ(NextAboutTick(true, 3).countdown, 2);
  EXPECT_EQ(NextAboutTick(true, 2).countdown, 1);
  EXPECT_TRUE(NextAboutTick(true, 1).closeBox);
}

}  // namespace
}  // namespace ravkit::ui
