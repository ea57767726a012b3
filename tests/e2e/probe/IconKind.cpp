/*
 * Names the system icon shown in a screen rectangle by comparing pixels. IconKind copies the
 * rectangle with ScreenPixels, has IconPixels draw each candidate into a bitmap of the same size,
 * and counts the pixels that differ. The lowest count wins if it is within a twentieth of the
 * area: of the 1024 pixels of a 32 by 32 rectangle, 51 may differ.
 */
#include "probe/IconKind.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace probe {

std::vector<uint32_t> ScreenPixels(const RECT& r) {
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  std::vector<uint32_t> out(static_cast<std::size_t>(w) * h);
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // The negative height puts the top row first, so pixel (x, y) is at y * w + x.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  std::copy_n(static_cast<const uint32_t*>(bits), out.size(), out.begin());
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return out;
}

namespace {

// An icon drawn the way a static control draws it, on a given background.
std::vector<uint32_t> IconPixels(HICON icon, int w, int h, uint32_t background) {
  std::vector<uint32_t> out(static_cast<std::size_t>(w) * h);
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  // Drawing leaves the icon's transparent parts untouched, so the background must be there first.
  std::fill_n(static_cast<uint32_t*>(bits), out.size(), background);
  ::DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  ::GdiFlush();
  std::copy_n(static_cast<const uint32_t*>(bits), out.size(), out.begin());
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return out;
}

}  // namespace

std::wstring IconKind(const RECT& r) {
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  // An empty rectangle must stop here: front() and back() below need at least one pixel.
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return L"";
  static const std::pair<const wchar_t*, int> kIcons[] = {
      {L"error", 32513}, {L"question", 32514}, {L"warning", 32515}, {L"information", 32516}};  // IDI_HAND ... IDI_ASTERISK
  const std::vector<uint32_t> shown = ScreenPixels(r);
  std::wstring best;
  std::size_t bestDiff = shown.size();
  for (const auto& [name, id] : kIcons) {
    HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(id));
    // The true background is unknown, so two opposite corners, which an icon seldom covers, are
    // each tried as its colour.
    for (uint32_t background : {shown.front() & 0xFFFFFFu, shown.back() & 0xFFFFFFu}) {
      const std::vector<uint32_t> drawn = IconPixels(icon, w, h, background);
      std::size_t diff = 0;
      for (std::size_t i = 0; i < shown.size(); ++i) diff += (shown[i] & 0xFFFFFFu) != (drawn[i] & 0xFFFFFFu);
      if (diff < bestDiff) {
        bestDiff = diff;
        best = name;
      }
    }
  }
  // A few pixels of difference are allowed for smoothing; another icon differs in hundreds.
  return bestDiff * 20 <= shown.size() ? best : L"";
}

}  // namespace probe
