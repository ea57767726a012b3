#include "base/ApiBindingTable.h"

#include <windows.h>

#include <array>
#include <string>

#include "base/CallByAddress.h"
#include "base/ProgramServices.h"
#include "base/Texts.h"

namespace ravkit::base {

namespace {

// Filled row by row at first use; the UI thread is the only caller, so no lock.
std::array<BoundRow, kApiRows.size()> g_bound{};

// The system folder, read once; empty when it cannot be read.
const std::wstring& SystemDirectory() {
  static const std::wstring folder = [] {
    wchar_t path[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
  }();
  return folder;
}

BoundRow Bind(const ApiRow& row) {
  const std::string exportName(row.exportName);
  for (const std::wstring& file : LibraryCandidates(row.library, SystemDirectory())) {
    HMODULE module = ::LoadLibraryW(file.c_str());
    if (module == nullptr) continue;
    if (FARPROC address = ::GetProcAddress(module, exportName.c_str())) {
      return {reinterpret_cast<void*>(address), module};
    }
    ::FreeLibrary(module);
    // A named library that loads but lacks the export is not searched any further.
    if (!row.library.empty()) break;
  }
  return {};
}

}  // namespace

uint32_t CallApiRow(Api which, std::initializer_list<uint32_t> args) {
  const auto index = static_cast<std::size_t>(which);
  return CallBoundRow(kApiRows[index], g_bound[index], args);
}

uint32_t CallBoundRow(const ApiRow& row, BoundRow& bound, std::initializer_list<uint32_t> args) {
  if (bound.address == nullptr) {
    bound = Bind(row);
    if (bound.address == nullptr) {
      ReportFatalError(std::nullopt, MissingExportMessage(row.library, row.exportName));
    }
  }
  // Every row is a standard-call function: it removes its own arguments.
  const RawCallResult r = CallRaw(reinterpret_cast<uintptr_t>(bound.address), args.begin(),
                                  static_cast<uint32_t>(args.size()), 0);
  if (!r.stackBalanced) {
    ReportFatalError(text::kErrorStackCode, text::kErrorStack);
  }
  return r.value;
}

bool IsApiBound(Api row) { return g_bound[static_cast<std::size_t>(row)].address != nullptr; }

void ReleaseApiBindings() {
  for (BoundRow& row : g_bound) {
    if (row.module != nullptr) ::FreeLibrary(static_cast<HMODULE>(row.module));
    row = {};
  }
}

}  // namespace ravkit::base
