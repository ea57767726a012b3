#include "updater/DownloadWindow.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "install/InstallPaths.h"
#include "install/Win32TreeFileSystem.h"
#include "platform/OwnPath.h"
#include "updater/CloseQuery.h"
#include "updater/CommandLineItems.h"
#include "updater/DownloadWindowLayout.h"
#include "updater/InstallUpdate.h"
#include "updater/TransferFigures.h"
#include "updater/TransferNotices.h"
#include "updater/UpdaterTexts.h"

namespace ravkit::updater {
namespace {

constexpr char kWindowClass[] = "RavkitUpdaterWindow";
constexpr char kFrameClass[] = "RavkitUpdaterFrame";
// A notice from the engine's thread, run on the UI thread: wParam code, lParam handle.
constexpr UINT kTransferNoticeMessage = WM_APP + 1;
// The feedback event of 标签10反馈事件: wParam is the task number.
constexpr UINT kFeedbackEventMessage = WM_APP + 2;

constexpr int kRowControlIdBase = 1000;  // row k uses ids 1000 + 10 * k + column

struct DownloadTask {
  int number = 0;
  HWND row[6] = {};  // name, size, progress, speed, operation, separator
  TransferSettings settings;
  TransferHandle handle = nullptr;
};

enum RowColumn { kName, kSize, kProgress, kSpeed, kOperation, kSeparator };

// Program-wide state of the Updater, created once.
HINSTANCE g_instance = nullptr;
HWND g_window = nullptr;
DWORD g_uiThread = 0;
HBRUSH g_backgroundBrush = nullptr;
HBRUSH g_logBrush = nullptr;
HFONT g_font = nullptr;
std::vector<std::string> g_items;
std::string g_updaterFolder;  // empty when the Updater's own path cannot be read whole
std::string g_log;
std::vector<DownloadTask> g_tasks;

HWND Control(int id) {
  for (const ControlRow& row : kControls) {
    if (row.id == id) {
      const HWND parent = row.parent == kWindowItself ? g_window : Control(row.parent);
      return ::GetDlgItem(parent, id);
    }
  }
  return nullptr;
}

const std::string& Item(std::size_t number) {
  static const std::string none;
  return number >= 1 && number <= g_items.size() ? g_items[number - 1] : none;
}

void AppendLog(const std::string& text) {
  g_log += text;
  const HWND log = Control(编辑框1交互信息);
  const int end = ::GetWindowTextLengthA(log);
  ::SendMessageA(log, EM_SETSEL, end, end);
  ::SendMessageA(log, EM_SCROLLCARET, 0, 0);
  ::SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Frames pass colour and drawing requests of their children up to the window.
LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_DRAWITEM:
      return ::SendMessageA(::GetAncestor(frame, GA_ROOT), message, wParam, lParam);
    default:
      return ::DefWindowProcA(frame, message, wParam, lParam);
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
  char caption[64] = {};
  ::GetWindowTextA(item.hwndItem, caption, sizeof caption);
  ::SetBkMode(item.hDC, TRANSPARENT);
  const HGDIOBJ oldFont = ::SelectObject(item.hDC, g_font);
  ::DrawTextA(item.hDC, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(item.hDC, oldFont);
}

HWND CreateControl(const ControlRow& row, HWND parent) {
  const char* windowClass = "STATIC";
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (row.visible ? WS_VISIBLE : 0);
  DWORD exStyle = 0;
  switch (row.kind) {
    case ControlKind::Frame: windowClass = kFrameClass; style |= WS_BORDER | WS_CLIPCHILDREN; break;
    case ControlKind::HeaderLabel: style |= SS_OWNERDRAW; break;
    case ControlKind::Label: style |= SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX; break;
    case ControlKind::Progress: windowClass = PROGRESS_CLASSA; break;
    case ControlKind::Line: style |= SS_GRAYRECT; break;
    case ControlKind::Log:
      windowClass = "EDIT";
      style |= WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
      exStyle = WS_EX_CLIENTEDGE;
      break;
  }
  const HWND control = ::CreateWindowExA(exStyle, windowClass, row.caption, style, row.left, row.top, row.width,
                                         row.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)),
                                         g_instance, nullptr);
  ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
  if (row.kind == ControlKind::Progress) ::SendMessageA(control, PBM_SETRANGE32, 0, 100);
  if (row.kind == ControlKind::Log) ::SendMessageA(control, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  return control;
}

void CreateControls() {
  for (const ControlRow& row : kControls) {
    CreateControl(row, row.parent == kWindowItself ? g_window : Control(row.parent));
  }
  // The log overlaps the outer frame's lower edge and is drawn above it.
  ::SetWindowPos(Control(编辑框1交互信息), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

RECT PositionInParent(HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A task row is made of copies of the six hidden templates, at the templates' left positions.
void BuildTaskRow(DownloadTask& task, int rowTop) {
  for (int column = 0; column < 6; ++column) {
    const HWND source = Control(kRowTemplates[column]);
    const RECT at = PositionInParent(source);
    char windowClass[64] = {};
    ::GetClassNameA(source, windowClass, sizeof windowClass);
    DWORD style = static_cast<DWORD>(::GetWindowLongA(source, GWL_STYLE)) & ~WS_VISIBLE;
    if (column != kProgress) style |= WS_VISIBLE;  // the progress bar shows once data arrives
    int top = rowTop;
    if (column == kSeparator) {
      const RECT name = PositionInParent(task.row[kName]);
      top = name.bottom + 2;
    }
    task.row[column] = ::CreateWindowExA(
        static_cast<DWORD>(::GetWindowLongA(source, GWL_EXSTYLE)), windowClass, "", style, at.left, top,
        at.right - at.left, at.bottom - at.top, ::GetParent(source),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRowControlIdBase + 10 * task.number + column)), g_instance,
        nullptr);
    ::SendMessageA(task.row[column], WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
    if (column == kProgress) ::SendMessageA(task.row[column], PBM_SETRANGE32, 0, 100);
  }
}

int RowTopFor(std::size_t taskIndex) {
  if (taskIndex == 0) return PositionInParent(Control(标签6名称)).top;
  return PositionInParent(g_tasks[taskIndex - 1].row[kSeparator]).bottom + 1;
}

DownloadTask* FindTask(TransferHandle handle) {
  for (DownloadTask& task : g_tasks) {
    if (task.handle == handle) return &task;
  }
  return nullptr;
}

// The engine calls this on its own thread: the notice runs on the UI thread, and the engine
// waits for it (for the end notice, until the install step has run).
int DeliverNotice(NoticeCode code, TransferHandle handle) {
  if (::GetCurrentThreadId() == g_uiThread) return OnTransferNotice(code, handle);
  return static_cast<int>(::SendMessageA(g_window, kTransferNoticeMessage, static_cast<WPARAM>(code),
                                         reinterpret_cast<LPARAM>(handle)));
}

void SetText(HWND control, const std::string& text) { ::SetWindowTextA(control, text.c_str()); }

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Everything up to the download's start runs inside WM_CREATE, before CreateWindowEx has
      // returned: a refusal shows its box and ends the process there (ExitProcess: nothing has
      // started that needs ending), and StartDownloadTask pumps the queued messages once so that
      // the window paints before the first notice arrives.
      g_window = window;
      CreateControls();
      OnDownloadWindowCreated();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      if (reinterpret_cast<HWND>(lParam) == Control(编辑框1交互信息)) {
        ::SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(g_logBrush);
      }
      ::SetBkColor(dc, kBackground);
      return reinterpret_cast<LRESULT>(g_backgroundBrush);
    }
    case WM_DRAWITEM:
      DrawHeader(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case kTransferNoticeMessage:
      return OnTransferNotice(static_cast<NoticeCode>(wParam), reinterpret_cast<TransferHandle>(lParam));
    case kFeedbackEventMessage:
      InstallUpdate({g_updaterFolder, static_cast<int>(wParam), Item(kItemUrl), Item(kItemProgram), AppendLog});
      // InstallUpdate never returns: the Updater ends there.
    case WM_CLOSE:
      if (OnDownloadWindowClosing()) ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

void OnDownloadWindowCreated() {
  g_items = SplitCommandLine(::GetCommandLineA());
  // Every refusal starts the program again: the one that started the Updater has ended.
  if (!CommandLineAccepted(g_items)) {
    ::MessageBoxA(nullptr, text::kBadCallText, text::kBadCallCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    RestartProgram(g_updaterFolder, ProgramAfterRefusal(g_items));
    ::ExitProcess(0);
  }
  // Every folder the Updater works in or starts a program from (its work folder, the unpack folder,
  // the backup, the program's folder) is built from its own. Without it nothing is done and nothing
  // is started: no folder is known to be the program's.
  if (g_updaterFolder.empty()) {
    ::MessageBoxA(nullptr, text::kOwnPathUnreadable, text::kRefusedCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    ::ExitProcess(0);
  }
  // An install that ended part-way (a crash, a power cut) is put back before anything else. While
  // it cannot be, nothing is installed over it: its backup and journal are all that know the old
  // files.
  if (RestoreInterruptedInstall(g_updaterFolder) == EarlierInstall::NotPutBack) {
    ::MessageBoxA(nullptr, text::kEarlierInstallNotRestored, text::kRefusedCaption,
                  MB_OK | MB_ICONWARNING | MB_TASKMODAL);
    RestartProgram(g_updaterFolder, ProgramAfterRefusal(g_items));
    ::ExitProcess(0);
  }
  DownloadTask task;
  task.number = 1;
  g_tasks.push_back(task);
  BuildTaskRow(g_tasks.back(), RowTopFor(0));
  StartDownloadTask(1);
}

void StartDownloadTask(int number) {
  DownloadTask& task = g_tasks[static_cast<std::size_t>(number - 1)];
  task.settings = DefaultTransferSettings();
  AppendLog(text::kLogTaskPrefix + std::to_string(number));

  task.settings.url = Item(kItemUrl);
  task.settings.title = Item(kItemTitle);
  (void)::CreateDirectoryA(install::WorkFolder(g_updaterFolder).c_str(), nullptr);  // silent by design (docs/behaviour.md: errors)
  const std::string downloadFile = install::DownloadFile(g_updaterFolder, number);
  (void)::DeleteFileA(downloadFile.c_str());
  task.settings.filePath = downloadFile;

  task.settings.notice = DeliverNotice;

  task.handle = CreateTransfer();
  // Not examined: a transfer that does not start sends no notice and the window stays open.
  (void)StartTransfer(task.handle, task.settings);
  install::ProcessPendingMessages();
}

int OnTransferNotice(NoticeCode code, TransferHandle handle) {
  if (code == kNoticeStarted) AppendLog(NoticeLogLine(code));
  if (code == kNoticeStarted || code == kNoticeEnded || code == kNoticeData) {
    DownloadTask* task = FindTask(handle);
    if (!task) return 1;
    switch (code) {
      case kNoticeStarted: {
        const TransferSnapshot snapshot = SnapshotTransfer(handle);
        SetText(task->row[kName], Item(kItemTitle));
        // Without a total from the server the size stays blank.
        SetText(task->row[kSize], snapshot.totalBytes >= 0 ? SizeText(snapshot.totalBytes) : "");
        ::ShowWindow(task->row[kProgress], SW_HIDE);
        SetText(task->row[kOperation], text::kDownloadStarted);
        ::ShowWindow(task->row[kOperation], SW_SHOW);
        break;
      }
      case kNoticeEnded:
        ::ShowWindow(task->row[kProgress], SW_HIDE);
        SetText(task->row[kOperation], text::kDownloadEnded);
        ::ShowWindow(task->row[kOperation], SW_SHOW);
        SetText(task->row[kSpeed], "");
        AppendLog(NoticeLogLine(code));
        ::UpdateWindow(g_window);
        ::SendMessageA(g_window, kFeedbackEventMessage, static_cast<WPARAM>(task->number), 0);
        break;
      case kNoticeData: {
        ::ShowWindow(task->row[kOperation], SW_HIDE);
        ::ShowWindow(task->row[kProgress], SW_SHOW);
        SetText(task->row[kSpeed], SpeedText(TakeBytesSinceLastReading(handle)));
        const TransferSnapshot snapshot = SnapshotTransfer(handle);
        // Without a total the bar keeps its place: a percentage of nothing means nothing.
        if (const auto percent = ProgressValue(snapshot.receivedBytes, snapshot.totalBytes)) {
          ::SendMessageA(task->row[kProgress], PBM_SETPOS, static_cast<WPARAM>(*percent), 0);
        }
        AppendLog(NoticeLogLine(code));
        break;
      }
      default:
        break;
    }
    return 1;
  }
  AppendLog(NoticeLogLine(code));
  return 1;
}

bool OnDownloadWindowClosing() {
  if (DecideClose(g_log) == CloseDecision::Allow) return true;
  const int answer = ::MessageBoxA(nullptr, text::kWaitText, text::kWaitCaption, MB_OKCANCEL | MB_ICONINFORMATION | MB_TASKMODAL);
  if (answer == IDOK) return false;  // the download goes on
  if (!g_tasks.empty()) StopTransfer(g_tasks.front().handle);
  return true;
}

int RunDownloadWindow(HINSTANCE instance) {
  g_instance = instance;
  g_uiThread = ::GetCurrentThreadId();
  if (const std::optional<std::string> ownPath = platform::WholePath(platform::ReadOwnPath())) {
    g_updaterFolder = install::DirectoryOf(*ownPath);
  }
  g_backgroundBrush = ::CreateSolidBrush(kBackground);
  g_logBrush = ::CreateSolidBrush(RGB(255, 255, 255));
  g_font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));

  WNDCLASSEXA frameClass{sizeof frameClass};
  frameClass.lpfnWndProc = FrameProc;
  frameClass.hInstance = instance;
  frameClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  frameClass.hbrBackground = g_backgroundBrush;
  frameClass.lpszClassName = kFrameClass;
  ::RegisterClassExA(&frameClass);

  WNDCLASSEXA windowClass{sizeof windowClass};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconA(instance, "DEFAULT_ICON");
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = g_backgroundBrush;
  windowClass.lpszClassName = kWindowClass;
  if (!::RegisterClassExA(&windowClass)) return 0;

  const int left = (::GetSystemMetrics(SM_CXSCREEN) - kWindowWidth) / 2;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - kWindowHeight) / 2;
  const HWND window = ::CreateWindowExA(WS_EX_APPWINDOW, kWindowClass, text::kWindowCaption,
                                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top,
                                        kWindowWidth, kWindowHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 0;
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);

  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Esc anywhere in the window asks it to close, as its close button does.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
      ::PostMessageA(window, WM_CLOSE, 0, 0);
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}

}  // namespace ravkit::updater
