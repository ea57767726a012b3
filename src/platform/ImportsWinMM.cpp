// WinMM: the keys' tones.
#include <windows.h>
#include <mmsystem.h>

#include "platform/SystemImport.h"

namespace {
constexpr char kWinMM[] = "WINMM.dll";
}

RAVKIT_SYSTEM_IMPORT(kWinMM, PlaySoundW, 12, FALSE)
