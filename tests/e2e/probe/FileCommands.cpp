// Commands that read an executable file: its version resource and its resources.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "probe/ProbeArgs.h"
#include "probe/ProbeCommands.h"
#include "probe/ProbeOutput.h"
#include "probe/ProbeWindows.h"

namespace probe {

namespace {

std::wstring VersionString(const std::vector<BYTE>& block, const std::wstring& translation, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\" + translation + L"\\" + name;
  if (!::VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr) return L"";
  std::wstring s(static_cast<const wchar_t*>(value), length);
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

std::wstring FourPart(DWORD ms, DWORD ls) {
  return std::to_wstring(HIWORD(ms)) + L"." + std::to_wstring(LOWORD(ms)) + L"." + std::to_wstring(HIWORD(ls)) + L"." +
         std::to_wstring(LOWORD(ls));
}

}  // namespace

int CmdVersionInfo(const Args& a) {
  if (a.positional.empty()) return Usage(L"version-info PATH");
  const std::wstring& path = a.positional[0];
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return Fail("no-version-info", path);
  std::vector<BYTE> block(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return Fail("no-version-info", path);
  Json j;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
    j.Str("file_version_fixed", FourPart(fixed->dwFileVersionMS, fixed->dwFileVersionLS))
        .Str("product_version_fixed", FourPart(fixed->dwProductVersionMS, fixed->dwProductVersionLS))
        .Int("file_type", fixed->dwFileType);
  }
  struct Translation { WORD language; WORD codePage; };
  Translation* translations = nullptr;
  std::wstring translation = L"080404b0";
  if (::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) &&
      length >= sizeof(Translation)) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%04x%04x", translations[0].language, translations[0].codePage);
    translation = buf;
  }
  j.Str("translation", translation);
  static const std::pair<const char*, const wchar_t*> kFields[] = {
      {"file_version", L"FileVersion"},         {"product_version", L"ProductVersion"},
      {"file_description", L"FileDescription"}, {"product_name", L"ProductName"},
      {"company_name", L"CompanyName"},         {"legal_copyright", L"LegalCopyright"},
      {"original_filename", L"OriginalFilename"}, {"internal_name", L"InternalName"},
  };
  for (const auto& [key, name] : kFields) j.Str(key, VersionString(block, translation, name));
  Emit(j);
  return 0;
}

std::wstring ResourceName(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name));
  return name;
}

BOOL CALLBACK CollectType(HMODULE, LPWSTR type, LONG_PTR p) {
  reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(ResourceName(type));
  return TRUE;
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) {
  reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(ResourceName(name));
  return TRUE;
}

// Every resource of an executable: type, name, size; the manifest's text as well.
int CmdResources(const Args& a) {
  if (a.positional.empty()) return Usage(L"resources PATH");
  HMODULE module = ::LoadLibraryExW(a.positional[0].c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return Fail("cannot-load", a.positional[0]);
  std::vector<std::wstring> types;
  ::EnumResourceTypesW(module, CollectType, reinterpret_cast<LONG_PTR>(&types));
  for (const std::wstring& type : types) {
    const LPCWSTR rawType = type[0] == L'#' ? MAKEINTRESOURCEW(ToInt(type.substr(1), 10)) : type.c_str();
    std::vector<std::wstring> names;
    ::EnumResourceNamesW(module, rawType, CollectName, reinterpret_cast<LONG_PTR>(&names));
    for (const std::wstring& name : names) {
      const LPCWSTR rawName = name[0] == L'#' ? MAKEINTRESOURCEW(ToInt(name.substr(1), 10)) : name.c_str();
      HRSRC res = ::FindResourceW(module, rawName, rawType);
      const DWORD size = res ? ::SizeofResource(module, res) : 0;
      Json j;
      j.Str("type", type).Str("name", name).Int("size", size);
      if (rawType == MAKEINTRESOURCEW(24) && res != nullptr) {
        const char* data = static_cast<const char*>(::LockResource(::LoadResource(module, res)));
        j.Str("text", data ? Widen(std::string(data, size)) : L"");
      }
      Emit(j);
    }
  }
  ::FreeLibrary(module);
  return 0;
}

// Opens a file for reading with no sharing at all, as a program that keeps its file to itself does,
// says so, and holds it until the time is up or the probe is ended. Nobody else can open, replace,
// rename or delete the file meanwhile.
int CmdHold(const Args& a) {
  if (a.positional.size() < 2) return Usage(L"hold PATH MS [--when-made]");
  const auto open = [&] {
    return ::CreateFileW(a.positional[0].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  };
  HANDLE file = open();
  // --when-made: a file that is not there yet is held the moment it is made (looked for every
  // millisecond or so), for MS from then.
  if (a.Has(L"--when-made")) {
    Emit(Json().Str("watching", a.positional[0]));
    while (file == INVALID_HANDLE_VALUE) {
      ::Sleep(1);
      file = open();
    }
  }
  if (file == INVALID_HANDLE_VALUE) return Fail("cannot-open", a.positional[0]);
  Emit(Json().Str("held", a.positional[0]));
  ::Sleep(static_cast<DWORD>(ToInt(a.positional[1], 10)));
  ::CloseHandle(file);
  return 0;
}

// Opens an existing file for writing, letting every other program read, write and delete it
// meanwhile, as a program that changes a file someone else has open would: {"writable": PATH}, or
// the error "cannot-open" with the system's error code when another handle keeps writers out.
int CmdOpenForWriting(const Args& a) {
  if (a.positional.empty()) return Usage(L"open-for-writing PATH");
  HANDLE file = ::CreateFileW(a.positional[0].c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("cannot-open", std::to_wstring(::GetLastError()));
  ::CloseHandle(file);
  Emit(Json().Str("writable", a.positional[0]));
  return 0;
}

// The short 8.3 name the file system gives an existing file or folder, beside its long name:
// {"long": ..., "short": ...} with the last components only.
int CmdShortName(const Args& a) {
  if (a.positional.empty()) return Usage(L"short-name PATH");
  wchar_t shortPath[MAX_PATH * 2] = {};
  if (!::GetShortPathNameW(a.positional[0].c_str(), shortPath, MAX_PATH * 2)) return Fail("no-short-name", a.positional[0]);
  const std::wstring full = shortPath;
  const std::wstring& given = a.positional[0];
  Emit(Json().Str("long", given.substr(given.find_last_of(L"\\") + 1)).Str("short", full.substr(full.find_last_of(L"\\") + 1)));
  return 0;
}

// The attributes the system reports for an existing file or folder: {"attributes": N}.
int CmdAttributes(const Args& a) {
  if (a.positional.empty()) return Usage(L"attributes PATH");
  const DWORD attributes = ::GetFileAttributesW(a.positional[0].c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail("no-attributes", std::to_wstring(::GetLastError()));
  Emit(Json().Int("attributes", attributes));
  return 0;
}

// The handles a process holds in the system's handle table (NtQuerySystemInformation,
// SystemHandleInformation), or -1 when that table cannot be read. Wine's GetProcessHandleCount
// always answers 0, while its system handle table is kept by the server and is exact.

}  // namespace probe
