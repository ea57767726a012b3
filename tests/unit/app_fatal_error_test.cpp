// The fatal report's text: its head, the error code and the message, each on its own lines.
#include <gtest/gtest.h>

#include "app/FatalError.h"
#include "base/Texts.h"

namespace ravkit::app {
namespace {

TEST(FatalErrorText, HasHeadCodeAndMessageLines) {
  EXPECT_EQ(FatalErrorText(std::nullopt, text::kErrorWindowFailed),
            std::string("运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"));
  EXPECT_EQ(FatalErrorText(6, text::kErrorStack),
            std::string("运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n"));
  EXPECT_EQ(FatalErrorText(std::nullopt, ""), std::string("运行时出错!\r\n\r\n"));
}

}  // namespace
}  // namespace ravkit::app
