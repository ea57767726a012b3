#include "updater/DownloadWindow.h"

#include <commctrl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/InstallPaths.h"
#include "install/Win32TreeFileSystem.h"
#include "platform/OwnPath.h"
#include "platform/WideText.h"
#include "platform/Win32Handles.h"
#include "updater/CloseQuery.h"
#include "updater/CommandLineItems.h"
#include "updater/DownloadWindowLayout.h"
#include "updater/InstallUpdate.h"
#include "updater/TransferEngine.h"
#include "updater/TransferFigures.h"
#include "updater/TransferNotices.h"
#include "updater/UpdaterEnd.h"
#include "updater/UpdaterTexts.h"

namespace ravkit::updater {
namespace {

using platform::WideText;

// Every window of the Updater is a wide one (its class registered with RegisterClassExW), so its
// controls hold UTF-16 text; the texts themselves are GBK (UpdaterTexts.h) and meet the window as
// WideText, converted from code page 936.
constexpr wchar_t kWindowClass[] = L"RavkitUpdaterWindow";
constexpr wchar_t kFrameClass[] = L"RavkitUpdaterFrame";
// A notice posted from the engine's thread: wParam is its code.
constexpr UINT kTransferNoticeMessage = WM_APP + 1;
// Lines for the log handed over by the install's thread (LogHandOver) wait to be shown.
constexpr UINT kInstallLogMessage = WM_APP + 3;

// The one task's row: ids 1000 + 10 * task + column.
constexpr int kTask = 1;
constexpr int kRowControlIdBase = 1000;

// Frames pass colour and drawing requests of their children up to the window.
LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_DRAWITEM:
      return ::SendMessageW(::GetAncestor(frame, GA_ROOT), message, wParam, lParam);
    default:
      return ::DefWindowProcW(frame, message, wParam, lParam);
  }
}

// Header labels: a light vertical gradient inside a border, the caption centred.
void DrawHeader(const DRAWITEMSTRUCT& item) {
  RECT r = item.rcItem;
  TRIVERTEX vertices[2] = {
      {r.left, r.top, 0xFF00, 0xFF00, 0xFF00, 0},
      {r.right, r.bottom, 0xD800, 0xD800, 0xD800, 0},
  };
  GRADIENT_RECT band = {0, 1};
  ::GradientFill(item.hDC, vertices, 2, &band, 1, GRADIENT_FILL_RECT_V);
  ::FrameRect(item.hDC, &r, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
  wchar_t caption[64] = {};
  ::GetWindowTextW(item.hwndItem, caption, static_cast<int>(sizeof caption / sizeof caption[0]));
  ::SetBkMode(item.hDC, TRANSPARENT);
  const HGDIOBJ oldFont = ::SelectObject(item.hDC, ::GetStockObject(DEFAULT_GUI_FONT));
  ::DrawTextW(item.hDC, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(item.hDC, oldFont);
}

HWND CreateControl(const ControlRow& row, HWND parent, HINSTANCE instance, HFONT font) {
  const wchar_t* windowClass = L"STATIC";
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (row.visible ? WS_VISIBLE : 0);
  DWORD exStyle = 0;
  switch (row.kind) {
    case ControlKind::Frame: windowClass = kFrameClass; style |= WS_BORDER | WS_CLIPCHILDREN; break;
    case ControlKind::HeaderLabel: style |= SS_OWNERDRAW; break;
    case ControlKind::Label: style |= SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX; break;
    case ControlKind::Progress: windowClass = PROGRESS_CLASSW; break;
    case ControlKind::Line: style |= SS_GRAYRECT; break;
    case ControlKind::Log:
      windowClass = L"EDIT";
      style |= WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
      exStyle = WS_EX_CLIENTEDGE;
      break;
  }
  const HWND control = ::CreateWindowExW(exStyle, windowClass, WideText(row.caption), style, row.left, row.top,
                                         row.width, row.height, parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), instance, nullptr);
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (row.kind == ControlKind::Progress) ::SendMessageW(control, PBM_SETRANGE32, 0, 100);
  if (row.kind == ControlKind::Log) ::SendMessageW(control, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  return control;
}

RECT PositionInParent(HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void SetText(HWND control, const std::string& text) { ::SetWindowTextW(control, WideText(text)); }

// A box of the Updater, its texts GBK.
int ShowBox(const char* text, const char* caption, UINT style) {
  return ::MessageBoxW(nullptr, WideText(text), WideText(caption), style);
}

enum RowColumn { kName, kSize, kProgress, kSpeed, kOperation, kSeparator };

// Why the Updater may not start its work, decided before its window is made: the command line is
// not the main program's, its own folder is not known, or an earlier install waits to be put back.
// None: it may start.
std::optional<UpdaterEnd> RefusalBeforeStart(const std::wstring& updaterFolder, const CommandLineItems& items) {
  if (!CommandLineAccepted(items)) return UpdaterEnd::BadCommandLine;
  // Every folder the Updater works in or starts a program from (its work folder, the unpack folder,
  // the backup, the program's folder) is built from its own.
  if (updaterFolder.empty()) return UpdaterEnd::OwnPathUnreadable;
  // An install that ended part-way (a crash, a power cut) is put back before anything else. While
  // it cannot be, nothing is installed over it: its backup and journal are all that know the old
  // files.
  if (RestoreInterruptedInstall(updaterFolder) == EarlierInstall::NotPutBack) return UpdaterEnd::EarlierInstallNotPutBack;
  return std::nullopt;
}

// Lines for the log from the install's thread, which never waits for the window: each line is
// kept here under a lock and a message posted for it; the window takes every line kept when a
// message comes. Once the window is gone no line is kept, and the posts go nowhere.
class LogHandOver {
 public:
  void Open(HWND window) {
    const Guard guard(lock_);
    window_ = window;
  }

  void Put(const std::wstring& line) {
    {
      const Guard guard(lock_);
      if (window_ == nullptr) return;
      lines_.push_back(line);
    }
    (void)::PostMessageW(window_, kInstallLogMessage, 0, 0);
  }

  std::vector<std::wstring> TakeAll() {
    const Guard guard(lock_);
    std::vector<std::wstring> taken;
    taken.swap(lines_);
    return taken;
  }

  void Close() {
    const Guard guard(lock_);
    window_ = nullptr;
    lines_.clear();
  }

 private:
  class Guard {
   public:
    explicit Guard(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
    ~Guard() { ::ReleaseSRWLockExclusive(&lock_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    SRWLOCK& lock_;
  };

  SRWLOCK lock_ = SRWLOCK_INIT;
  HWND window_ = nullptr;
  std::vector<std::wstring> lines_;
};

// The Updater's window: shows the one download's row and the log, and starts the install once the
// download is complete. The engine's notices and the install's log lines are posted to it; neither
// thread waits for it. The install's steps run on a thread of their own: the window shows the
// lines they hand over and raises their cancel when it is closed; it never runs a step. What the
// window and the install come to is the Updater's end, which RunDownloadWindow shows. Made once by
// RunDownloadWindow; it lives as long as the program.
class DownloadWindow {
 public:
  DownloadWindow(HINSTANCE instance, std::wstring updaterFolder, const CommandLineItems& items)
      : instance_(instance), items_(items), updaterFolder_(std::move(updaterFolder)) {}
  DownloadWindow(const DownloadWindow&) = delete;
  DownloadWindow& operator=(const DownloadWindow&) = delete;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Registers the classes, makes the window and shows it: false when it cannot be made.
  bool Open();
  void StartDownload();
  // The window's messages until the Updater's end is decided and no install runs; that end.
  UpdaterEnd RunMessages();
  // After the end has shown: the window goes, where it is still there.
  void Close();

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  HWND Control(int id) const;
  const std::string& Item(std::size_t number) const;
  const std::wstring& Program() const { return items_.wide[kItemProgram - 1]; }  // item 5
  void AppendLog(const std::string& text);
  void AppendLog(const std::wstring& line);
  void BuildTaskRow();
  static int DeliverNotice(void* context, NoticeCode code, TransferHandle handle);
  void OnTransferNotice(NoticeCode code);
  void StartInstall();
  static DWORD WINAPI InstallThread(void* parameter);
  void InstallEnded();
  bool MayClose();
  void Destroyed();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  // Brushes and the stock font live as long as the program.
  HBRUSH backgroundBrush_ = ::CreateSolidBrush(kBackground);
  HBRUSH logBrush_ = ::CreateSolidBrush(RGB(255, 255, 255));
  HFONT font_ = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  const CommandLineItems& items_;
  std::wstring updaterFolder_;
  HWND row_[6] = {};  // name, size, progress, speed, operation, separator
  TransferSettings settings_;
  TransferHandle transfer_ = nullptr;
  // The work folder the download is written into, held from the download's start to the end.
  std::optional<install::HeldFolder> workFolder_;
  bool windowGone_ = false;
  // Where the window stands (the close query reads it) and the Updater's end, once decided.
  WindowStage stage_ = WindowStage::NotStarted;
  std::optional<UpdaterEnd> end_;
  // The install: its request (the steps' thread reads it), the cancel it waits with, its thread
  // (none: no install runs), how it ended (written by its thread, read once the thread has ended)
  // and the lines it hands over for the log.
  InstallRequest install_;
  KernelHandle cancel_;
  KernelHandle installThread_;
  UpdaterEnd installEnd_ = UpdaterEnd::Cancelled;
  LogHandOver installLog_;
};

HWND DownloadWindow::Control(int id) const {
  for (const ControlRow& row : kControls) {
    if (row.id == id) {
      const HWND parent = row.parent == kWindowItself ? window_ : Control(row.parent);
      return ::GetDlgItem(parent, id);
    }
  }
  return nullptr;
}

// A text item of the command line (GBK); the window is only made for an accepted one.
const std::string& DownloadWindow::Item(std::size_t number) const { return TextItem(items_, number); }

void DownloadWindow::AppendLog(const std::string& text) { AppendLog(platform::WideFromGbk(text)); }

// Wide: a line may name the program, whose file name may hold any script.
void DownloadWindow::AppendLog(const std::wstring& line) {
  const HWND log = Control(编辑框1交互信息);
  const int end = ::GetWindowTextLengthW(log);
  ::SendMessageW(log, EM_SETSEL, end, end);
  ::SendMessageW(log, EM_SCROLLCARET, 0, 0);
  ::SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
}

void DownloadWindow::CreateControls() {
  for (const ControlRow& row : kControls) {
    CreateControl(row, row.parent == kWindowItself ? window_ : Control(row.parent), instance_, font_);
  }
  // The log overlaps the outer frame's lower edge and is drawn above it.
  ::SetWindowPos(Control(编辑框1交互信息), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// The task's row is made of copies of the six hidden templates, at the templates' left positions,
// in the place of the name header's template.
void DownloadWindow::BuildTaskRow() {
  const int rowTop = PositionInParent(Control(标签6名称)).top;
  for (int column = 0; column < 6; ++column) {
    const HWND source = Control(kRowTemplates[column]);
    const RECT at = PositionInParent(source);
    wchar_t windowClass[64] = {};
    ::GetClassNameW(source, windowClass, static_cast<int>(sizeof windowClass / sizeof windowClass[0]));
    DWORD style = static_cast<DWORD>(::GetWindowLongW(source, GWL_STYLE)) & ~WS_VISIBLE;
    if (column != kProgress) style |= WS_VISIBLE;  // the progress bar shows once data arrives
    int top = rowTop;
    if (column == kSeparator) top = PositionInParent(row_[kName]).bottom + 2;
    row_[column] = ::CreateWindowExW(
        static_cast<DWORD>(::GetWindowLongW(source, GWL_EXSTYLE)), windowClass, L"", style, at.left, top,
        at.right - at.left, at.bottom - at.top, ::GetParent(source),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRowControlIdBase + 10 * kTask + column)), instance_, nullptr);
    ::SendMessageW(row_[column], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (column == kProgress) ::SendMessageW(row_[column], PBM_SETRANGE32, 0, 100);
  }
}

bool DownloadWindow::Open() {
  // The system's arrow: IDC_ARROW is a number in the form of a pointer, the same for either function.
  const HCURSOR arrow = ::LoadCursorW(nullptr, reinterpret_cast<const wchar_t*>(IDC_ARROW));
  WNDCLASSEXW frameClass{sizeof frameClass};
  frameClass.lpfnWndProc = FrameProc;
  frameClass.hInstance = instance_;
  frameClass.hCursor = arrow;
  frameClass.hbrBackground = backgroundBrush_;
  frameClass.lpszClassName = kFrameClass;
  ::RegisterClassExW(&frameClass);

  WNDCLASSEXW windowClass{sizeof windowClass};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance_;
  windowClass.hIcon = ::LoadIconW(instance_, L"DEFAULT_ICON");
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = arrow;
  windowClass.hbrBackground = backgroundBrush_;
  windowClass.lpszClassName = kWindowClass;
  if (!::RegisterClassExW(&windowClass)) return false;

  const int left = (::GetSystemMetrics(SM_CXSCREEN) - kWindowWidth) / 2;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - kWindowHeight) / 2;
  const HWND window = ::CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, WideText(text::kWindowCaption),
                                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top,
                                        kWindowWidth, kWindowHeight, nullptr, nullptr, instance_, this);
  if (!window) return false;
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);  // painted before the first notice arrives
  return true;
}

void DownloadWindow::StartDownload() {
  settings_ = DefaultTransferSettings();
  AppendLog(text::kLogTaskPrefix + std::to_string(kTask));
  settings_.url = Item(kItemUrl);
  settings_.title = Item(kItemTitle);
  (void)::CreateDirectoryW(install::WorkFolder(updaterFolder_).c_str(), nullptr);  // silent by design (docs/behaviour.md: errors)
  settings_.filePath = install::DownloadFile(updaterFolder_, kTask);
  // Nothing is deleted or written through a link put in place of the work folder or the Updater's
  // own: the update ends before anything is fetched.
  workFolder_.emplace(install::DirectoryOf(settings_.filePath));
  if (!workFolder_->Own() || !install::IsOwnFolder(updaterFolder_)) {
    stage_ = WindowStage::Ended;
    end_ = UpdaterEnd::WorkFolderRefused;
    return;
  }
  (void)::DeleteFileW(settings_.filePath.c_str());
  // The engine is handed the window's handle, not the window: a notice it sends after the window
  // has gone goes nowhere.
  settings_.notice = DeliverNotice;
  settings_.noticeContext = window_;
  transfer_ = CreateTransfer();
  stage_ = WindowStage::Downloading;
  // A transfer that does not start ends as a failed one: the window stays until it is closed, and
  // its close asks nothing.
  if (!StartTransfer(transfer_, settings_)) stage_ = WindowStage::DownloadFailed;
}

// The engine calls this on its own thread; the notice is posted with its code and the engine goes
// on at once. A window already gone takes none.
int DownloadWindow::DeliverNotice(void* context, NoticeCode code, TransferHandle) {
  (void)::PostMessageW(static_cast<HWND>(context), kTransferNoticeMessage, static_cast<WPARAM>(code), 0);
  return 1;
}

void DownloadWindow::OnTransferNotice(NoticeCode code) {
  switch (code) {
    case kNoticeStarted: {
      AppendLog(NoticeLogLine(code));
      const TransferSnapshot snapshot = SnapshotTransfer(transfer_);
      SetText(row_[kName], Item(kItemTitle));
      // Without a total from the server the size stays blank.
      SetText(row_[kSize], snapshot.totalBytes >= 0 ? SizeText(snapshot.totalBytes) : "");
      ::ShowWindow(row_[kProgress], SW_HIDE);
      SetText(row_[kOperation], text::kDownloadStarted);
      ::ShowWindow(row_[kOperation], SW_SHOW);
      break;
    }
    case kNoticeEnded:
      ::ShowWindow(row_[kProgress], SW_HIDE);
      SetText(row_[kOperation], text::kDownloadEnded);
      ::ShowWindow(row_[kOperation], SW_SHOW);
      SetText(row_[kSpeed], "");
      AppendLog(NoticeLogLine(code));
      ::UpdateWindow(window_);
      break;
    case kNoticeData: {
      ::ShowWindow(row_[kOperation], SW_HIDE);
      ::ShowWindow(row_[kProgress], SW_SHOW);
      SetText(row_[kSpeed], SpeedText(TakeBytesSinceLastReading(transfer_)));
      const TransferSnapshot snapshot = SnapshotTransfer(transfer_);
      // Without a total the bar keeps its place: a percentage of nothing means nothing.
      if (const auto percent = ProgressValue(snapshot.receivedBytes, snapshot.totalBytes)) {
        ::SendMessageW(row_[kProgress], PBM_SETPOS, static_cast<WPARAM>(*percent), 0);
      }
      AppendLog(NoticeLogLine(code));
      break;
    }
    default:
      AppendLog(NoticeLogLine(code));
      break;
  }
  const WindowStage next = AfterNotice(stage_, code);
  if (next == WindowStage::Installing && stage_ != WindowStage::Installing) {
    StartInstall();
  } else {
    stage_ = next;
  }
}

// The download is complete: the engine has left its file, still open, with the transfer (which
// lives as long as the program) before it posted its end, and the install takes it from there.
void DownloadWindow::StartInstall() {
  DownloadedArchive archive = TakeDownloadedArchive(transfer_);
  cancel_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  install_.updaterFolder = updaterFolder_;
  install_.task = kTask;
  install_.archiveUrl = Item(kItemUrl);
  install_.programName = Program();
  installLog_.Open(window_);
  install_.appendLog = [](void* context, const std::wstring& line) { static_cast<LogHandOver*>(context)->Put(line); };
  install_.logContext = &installLog_;
  install_.cancel = cancel_.Get();
  install_.archive = std::move(archive.file);
  install_.archiveSha256 = archive.sha256;
  stage_ = WindowStage::Installing;
  installThread_.Reset(::CreateThread(nullptr, 0, InstallThread, this, 0, nullptr));
  if (!installThread_) {
    // No step runs on the window's thread: nothing is installed, and the end says so.
    installLog_.Close();
    stage_ = WindowStage::Ended;
    end_ = UpdaterEnd::InstallNotStarted;
  }
}

DWORD WINAPI DownloadWindow::InstallThread(void* parameter) {
  auto* self = static_cast<DownloadWindow*>(parameter);
  self->installEnd_ = InstallOnDiskInOrder(self->install_);
  return 0;
}

// The install's thread has ended: its end is the Updater's.
void DownloadWindow::InstallEnded() {
  installThread_.Reset();
  stage_ = WindowStage::Ended;
  end_ = installEnd_;
}

bool DownloadWindow::MayClose() {
  if (DecideClose(stage_) == CloseDecision::Allow) return true;
  const int answer = ShowBox(text::kWaitText, text::kWaitCaption, MB_OKCANCEL | MB_ICONINFORMATION | MB_TASKMODAL);
  return answer != IDOK;  // OK: the download goes on
}

// The window has gone: the close decides the end where it is the close's to decide. A running
// download is stopped; a running install is cancelled and ends as its steps decide for a cancel
// (nothing placed yet: nothing is; placing: it goes to its end), and its end still shows.
void DownloadWindow::Destroyed() {
  windowGone_ = true;
  installLog_.Close();
  if (stage_ == WindowStage::Downloading) StopTransfer(transfer_);
  if (const std::optional<UpdaterEnd> end = EndOfClose(stage_)) end_ = *end;
  if (cancel_) ::SetEvent(cancel_.Get());
  ::PostQuitMessage(0);
}

LRESULT CALLBACK DownloadWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<DownloadWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<DownloadWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT DownloadWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      BuildTaskRow();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      if (reinterpret_cast<HWND>(lParam) == Control(编辑框1交互信息)) {
        ::SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(logBrush_);
      }
      ::SetBkColor(dc, kBackground);
      return reinterpret_cast<LRESULT>(backgroundBrush_);
    }
    case WM_DRAWITEM:
      DrawHeader(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case kTransferNoticeMessage:
      OnTransferNotice(static_cast<NoticeCode>(wParam));
      return 0;
    case kInstallLogMessage:
      for (const std::wstring& line : installLog_.TakeAll()) AppendLog(line);
      return 0;
    case WM_CLOSE:
      if (MayClose()) ::DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      Destroyed();
      return 0;
    default:
      return ::DefWindowProcW(window_, message, wParam, lParam);
  }
}

UpdaterEnd DownloadWindow::RunMessages() {
  while (!end_ || installThread_) {
    const HANDLE install = installThread_.Get();
    const DWORD handles = install != nullptr ? 1 : 0;
    const DWORD woke = ::MsgWaitForMultipleObjectsEx(handles, &install, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (handles == 1 && woke == WAIT_OBJECT_0) {
      InstallEnded();
      continue;
    }
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The window is gone. An install that runs still comes to its end, which is the Updater's.
        if (installThread_) {
          (void)::WaitForSingleObject(installThread_.Get(), INFINITE);
          InstallEnded();
        }
        return end_.value_or(UpdaterEnd::Cancelled);
      }
      // Esc anywhere in the window asks it to close, as its close button does.
      if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
        ::PostMessageW(window_, WM_CLOSE, 0, 0);
        continue;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  return *end_;
}

void DownloadWindow::Close() {
  if (window_ != nullptr && !windowGone_) ::DestroyWindow(window_);
}

// The Updater's work up to its end: the checks before the window, then the window with the
// download and the install. `window` holds the window, made here, past the end.
UpdaterEnd RunUpdate(HINSTANCE instance, const std::wstring& updaterFolder, const CommandLineItems& items,
                     std::optional<DownloadWindow>& window) {
  if (const std::optional<UpdaterEnd> refused = RefusalBeforeStart(updaterFolder, items)) return *refused;
  window.emplace(instance, updaterFolder, items);
  if (!window->Open()) return UpdaterEnd::WindowNotMade;
  window->StartDownload();
  return window->RunMessages();
}

}  // namespace

int RunDownloadWindow(HINSTANCE instance) {
  std::wstring updaterFolder;
  if (const std::optional<std::wstring> ownPath = platform::WholePath(platform::ReadOwnPath())) {
    updaterFolder = install::DirectoryOf(*ownPath);
  }
  // The line as the system hands it over, whole, whatever its code page; its texts taken into GBK
  // exactly (an item without an exact GBK form is none, and the line is refused).
  const CommandLineItems items = ReadCommandLine(::GetCommandLineW(), platform::GbkFromWide);
  std::optional<DownloadWindow> window;
  const UpdaterEnd end = RunUpdate(instance, updaterFolder, items, window);
  // Every end shows here, once: over the window where it is still there (the program that started
  // the Updater has ended; item 5 of an accepted command line, the program's own name otherwise).
  ConcludeUpdate(end, updaterFolder, ProgramAfterRefusal(items));
  if (window) window->Close();
  return 0;
}

}  // namespace ravkit::updater
