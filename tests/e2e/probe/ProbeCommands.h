// The probe's commands, one function each, grouped by what they look at (the table is in probe.cpp).
#pragma once

#include "probe/ProbeArgs.h"

namespace probe {

int CmdFindWindow(const Args& a);
int CmdWindows(const Args& a);
int CmdWindow(const Args& a);
int CmdWaitGone(const Args& a);
int CmdWatch(const Args& a);
int CmdControls(const Args& a);
int CmdDialog(const Args& a);
int CmdAnswer(const Args& a);
int CmdClick(const Args& a);
int CmdMouse(const Args& a);
int CmdMove(const Args& a);
// The key goes to whichever window is in front; --hwnd brings one there first. Success is also
// returned when the modifiers did not hold, so check "modifiers_held".
int CmdKey(const Args& a);
// A key that cannot be registered is no failure here: "held" is false, the time is still waited
// out and 0 is returned.
int CmdHoldHotkey(const Args& a);
int CmdSetText(const Args& a);
int CmdClose(const Args& a);
int CmdFocus(const Args& a);
int CmdPlace(const Args& a);
int CmdFonts(const Args& a);
int CmdIcons(const Args& a);
int CmdCodePage(const Args& a);
int CmdPopupMenu(const Args& a);
// Each TEXT is one menu level, clicked in turn; ampersands are ignored in the comparison.
int CmdMenuChoose(const Args& a);
int CmdScreen(const Args& a);
int CmdPixel(const Args& a);
int CmdPixels(const Args& a);
int CmdProcesses(const Args& a);
int CmdKill(const Args& a);
int CmdReadMem(const Args& a);
int CmdWriteMem(const Args& a);
int CmdHold(const Args& a);
int CmdOpenForWriting(const Args& a);
int CmdShortName(const Args& a);
int CmdAttributes(const Args& a);
int CmdHandles(const Args& a);
int CmdResponding(const Args& a);
int CmdMessages(const Args& a);
int CmdHoldWhen(const Args& a);
int CmdResume(const Args& a);

}  // namespace probe
