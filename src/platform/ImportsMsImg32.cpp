// MSIMG32: the download window's gradient.
#include <windows.h>

#include "platform/SystemImport.h"

namespace {
constexpr char kMsImg32[] = "MSIMG32.dll";
}

RAVKIT_SYSTEM_IMPORT(kMsImg32, GradientFill, 24, FALSE)
