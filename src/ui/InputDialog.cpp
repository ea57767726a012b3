#include "ui/InputDialog.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/ApiBindingTable.h"
#include "base/Texts.h"
#include "base/WideText.h"
#include "features/DecimalText.h"

namespace ravkit::ui {

namespace {

constexpr int kPromptId = 100;
constexpr int kEditId = 101;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kFontPoints = 9;

struct Request {
  const char* prompt;
  const char* title;
  const char* initialText;
  int32_t* value;
};

// Builds an in-memory dialog template: the words of the header, then each item DWORD-aligned.
// Texts are set after creation through the wide functions; only the font name is stored here.
class TemplateWriter {
 public:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void AlignDword() {
    if (words_.size() % 2 != 0) Word(0);
  }
  void WideText(const std::wstring& text) {
    for (wchar_t c : text) Word(static_cast<WORD>(c));
    Word(0);
  }
  void Item(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, WORD id, WORD atom) {
    AlignDword();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(exStyle);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(id);
    Word(0xFFFF);
    Word(atom);
    Word(0);  // text: set later
    Word(0);  // no creation data
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<WORD> words_;
};

// What was typed, as the number's reader takes it: digits, signs and spaces are ASCII and kept as
// they are; any other character (pasted text is not filtered) ends the number wherever it stands,
// so it becomes a byte that is none of those.
std::string TypedText(const std::wstring& typed) {
  std::string narrow;
  narrow.reserve(typed.size());
  for (const wchar_t c : typed) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}


// The edit field's own procedure is replaced (GWLP_WNDPROC) and the previous one kept in the
// field's GWLP_USERDATA, which nothing else of this dialog uses. The field ends with the dialog,
// so the replacement is never undone and the previous procedure serves only to pass messages on;
// SetWindowSubclass would do the same through the common controls' bookkeeping.
LRESULT CALLBACK DigitsOnlyEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(edit, GWLP_USERDATA));
  if (message == WM_CHAR) {
    const auto c = static_cast<unsigned>(wParam);
    const bool printable = c >= 0x20 && c != 0x7F;
    if (printable && c != '-' && !(c >= '0' && c <= '9')) return 0;  // refused
  }
  return ::CallWindowProcW(previous, edit, message, wParam, lParam);
}

INT_PTR CALLBACK InputDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* request = reinterpret_cast<const Request*>(lParam);
      using base::WideText;
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      ::SetWindowTextW(dialog, WideText(request->title));
      ::SetDlgItemTextW(dialog, kPromptId, WideText(request->prompt));
      ::SetDlgItemTextW(dialog, IDOK, WideText(text::kDialogOk));
      ::SetDlgItemTextW(dialog, IDCANCEL, WideText(text::kDialogCancel));
      HWND edit = ::GetDlgItem(dialog, kEditId);
      ::SetWindowTextW(edit, WideText(request->initialText));
      const LONG_PTR previous = ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DigitsOnlyEditProc));
      ::SetWindowLongPtrW(edit, GWLP_USERDATA, previous);
      ::SetFocus(edit);
      ::SendMessageW(edit, EM_SETSEL, 0, -1);
      return FALSE;  // the focus has been placed
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        const auto* request = reinterpret_cast<const Request*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        HWND edit = ::GetDlgItem(dialog, kEditId);
        std::wstring typed(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
        typed.resize(static_cast<std::size_t>(::GetWindowTextW(edit, typed.data(), static_cast<int>(typed.size()))));
        *request->value = features::DecimalTextToInt32(TypedText(typed));
        ::EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {  // also the close button and Esc
        ::EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool AskWholeNumber(HWND owner, const char* prompt, const char* title, const char* initialText, int32_t& value) {
  TemplateWriter t;
  // 252 x 92 dialog units, centred, captioned, in the 9-point 宋体.
  t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
  t.Dword(0);
  t.Word(4);  // items
  t.Word(0);
  t.Word(0);
  t.Word(252);
  t.Word(92);
  t.Word(0);  // no menu
  t.Word(0);  // standard dialog class
  t.Word(0);  // title: set later
  t.Word(kFontPoints);
  t.WideText(base::Wide(text::kDialogFont));
  //      style                                         ex style           x    y    cx   cy   id         class
  t.Item(SS_LEFT | SS_SUNKEN,                           0,                 7,   7,   238, 34,  kPromptId, kStaticClass);
  t.Item(ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0,             7,   47,  238, 14,  kEditId,   kEditClass);
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP,                 0,                 56,  69,  64,  16,  IDOK,      kButtonClass);
  t.Item(BS_PUSHBUTTON | WS_TABSTOP,                    0,                 132, 69,  64,  16,  IDCANCEL,  kButtonClass);

  Request request{prompt, title, initialText, &value};
  const INT_PTR result = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), owner, InputDialogProc,
                                                   reinterpret_cast<LPARAM>(&request));
  return result == 1;
}

}  // namespace ravkit::ui
