#include "ui/About.h"

#include <windows.h>

#include "base/ApiBindingTable.h"
#include "base/ProgramServices.h"
#include "base/ProgramVersion.h"
#include "base/Texts.h"
#include "base/WideText.h"
#include "ui/AboutCountdown.h"
#include "ui/AboutText.h"

namespace ravkit::ui {

namespace {

constexpr uint32_t kMessageTextId = 0xFFFF;  // the text control of a system message box
constexpr uint32_t kEnterKey = 13;

// FindWindowExW and GetWindowThreadProcessId are called directly, not through the binding
// table: the table holds the fixed set of bound functions the program is built around, each
// looked up by name at its first call with its own failure report; these two only narrow the
// table's FindWindowW search to this process's own box (another program's box of the same
// title is never touched), and user32 always exports them.
bool IsOurs(HWND window) {
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  return owner == ::GetCurrentProcessId();
}

// Our own About box, or nullptr. Another program may have a window with the same title (another
// Ravkit, or anything else); it is never written to or closed, so the search goes on past it.
HWND FindOwnAboutBox() {
  const base::WideText title(text::kAboutTitle);
  HWND found = reinterpret_cast<HWND>(static_cast<uintptr_t>(
      base::CallApi(base::Api::FindWindowW, nullptr, title.c_str())));
  while (found != nullptr && !IsOurs(found)) {
    found = ::FindWindowExW(nullptr, found, nullptr, title);
  }
  return found;
}

// The system's message box as the About count reaches it: the box found at this tick, or none.
class SystemAboutScreen {
 public:
  explicit SystemAboutScreen(HWND box) : box_(box) {}
  // OK only, no icon; the box is task-modal and returns however it is closed.
  void Show(const std::string& text) { (void)base::ShowMessage(text.c_str(), text::kAboutTitle, 0); }
  // Results ignored: a box that vanished in between simply misses one update.
  void SetText(const std::string& text) {
    (void)base::CallApi(base::Api::SetDlgItemTextW, box_, kMessageTextId, base::WideText(text).c_str());
  }
  void Close() { (void)base::CallApi(base::Api::PostMessageW, box_, WM_KEYDOWN, kEnterKey, 0); }

 private:
  HWND box_;
};

}  // namespace

void AboutBox::ShowVersionLabel() { controls_.SetLabelText(Label::Version, VersionLabelText(ProgramVersion)); }

void AboutBox::Show() {
  SystemAboutScreen screen(nullptr);
  count_.Show(screen, controls_);
}

void AboutBox::OnTimer() {
  HWND box = FindOwnAboutBox();
  SystemAboutScreen screen(box);
  count_.OnTimer(box != nullptr, screen, controls_);
}

}  // namespace ravkit::ui
