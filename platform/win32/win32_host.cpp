// The window: its class and placement, presenting frames through an 8-bit palette DIB, and turning
// the window's messages into key events while blocking in GetMessageW.
#include "platform/win32/win32_host.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/beep_tone.h"
#include "platform/palette_rgb.h"

namespace zan::platform::win32 {

namespace {

// Window messages reach windowProcedure, which finds the host through the window's user data and
// passes them to handle. Key messages become events in pending_, while a close request sets
// endRequested_; nextKeyEvent pumps the message queue until one of the two has something to
// report. Pictures go the other way: present stores the frame and draws the changed rows, and
// WM_PAINT later redraws the whole raster from that stored frame. Since a window's messages arrive
// on the thread that created it, these members are shared without locks, and the host has to be
// pumped on that same thread.
constexpr const wchar_t* kTitle = L"ZAN Tank Calculator";
constexpr const wchar_t* kClassName = L"ZanCalculatorWindow";
constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW;
// Newer than the headers' Windows 7: sent when the window meets a monitor of another DPI.
constexpr UINT kDpiChanged = 0x02E0;

// The raster's DIB: one byte a pixel, the 16 palette colours, rows top down.
struct PaletteBitmapInfo {
  // The colour table must follow the header directly, because draw hands this struct to GDI as a
  // BITMAPINFO.
  BITMAPINFOHEADER header;
  RGBQUAD colours[16];
};

PaletteBitmapInfo bitmapInfo(int rows) {
  PaletteBitmapInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  // DIB rows are padded to a multiple of four bytes; at one byte a pixel, 640 needs no padding, so
  // the raster can be passed as it lies in memory.
  info.header.biWidth = kRasterWidth;
  info.header.biHeight = -rows;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  // Zero would mean a full table of 256 colours, more than this struct holds.
  info.header.biClrUsed = 16;
  for (size_t i = 0; i < kPaletteRgb.size(); ++i) {
    info.colours[i] = {kPaletteRgb[i].blue, kPaletteRgb[i].green, kPaletteRgb[i].red, 0};
  }
  return info;
}

// A console is a character device, so it counts as not redirected, and so does a missing handle,
// which is usual for a windowed program started without a console.
bool isRedirected(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// GetKeyState tells the state as of the message last taken from the queue, not of this instant, so
// modifiers match the key being handled even when the program lags behind the typing.
bool held(int virtualKey) {
  return (GetKeyState(virtualKey) & 0x8000) != 0;
}

void appendLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The shared tone as a mono 16-bit WAVE file, which PlaySound plays from memory.
std::vector<uint8_t> toneWave() {
  std::vector<int16_t> samples(BeepTone::kLengthSamples);
  BeepTone tone;
  tone.start();
  tone.fill(samples.data(), static_cast<int>(samples.size()));
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> wave;
  const auto text = [&wave](const char* four) { wave.insert(wave.end(), four, four + 4); };
  text("RIFF");
  // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk and 8 for
  // the data chunk's header make 36, plus the samples.
  appendLittleEndian(wave, 36 + dataBytes, 4);
  text("WAVE");
  text("fmt ");
  appendLittleEndian(wave, 16, 4);
  appendLittleEndian(wave, 1, 2);  // PCM
  appendLittleEndian(wave, 1, 2);  // mono
  appendLittleEndian(wave, BeepTone::kSampleRate, 4);
  // Bytes a second: one channel of two-byte samples. The next two fields are the bytes in one
  // sample frame and the bits in one sample.
  appendLittleEndian(wave, BeepTone::kSampleRate * 2, 4);
  appendLittleEndian(wave, 2, 2);
  appendLittleEndian(wave, 16, 2);
  text("data");
  appendLittleEndian(wave, dataBytes, 4);
  // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE and is stored as FE FF.
  for (const int16_t sample : samples) appendLittleEndian(wave, static_cast<uint16_t>(sample), 2);
  return wave;
}

}  // namespace

Win32Host::Win32Host(WindowOptions options)
    : consoleIsInteractive_(!isRedirected(STD_INPUT_HANDLE) && !isRedirected(STD_OUTPUT_HANDLE)),
      screenIsConsole_(!isRedirected(STD_OUTPUT_HANDLE)) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.lpszClassName = kClassName;
  // Nothing unregisters the class, so a second host in the same process finds it there and uses
  // it.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw WindowUnavailable("no window class (error " + std::to_string(GetLastError()) + ")");
  }
  // Stays at the raster's own size if the work area cannot be read, which still gives usable
  // numbers below.
  RECT work{0, 0, kRasterWidth, kRasterHeight};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int scale =
      options.scale > 0 ? options.scale : openingScale(work.right - work.left, work.bottom - work.top);
  // The wanted client area, which AdjustWindowRectEx grows by borders and title bar; left and top
  // turn negative, so the outer size is taken as differences.
  RECT frame{0, 0, kRasterWidth * scale, kRasterHeight * scale};
  AdjustWindowRectEx(&frame, kWindowedStyle, FALSE, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centred in the work area: a window 1296 wide in 1920 starts 312 from the left. A window larger
  // than the area starts at its top left corner, so the title bar stays in reach.
  const int x = work.left + std::max<LONG>(0, (work.right - work.left - width) / 2);
  const int y = work.top + std::max<LONG>(0, (work.bottom - work.top - height) / 2);
  window_ = CreateWindowExW(0, kClassName, kTitle, kWindowedStyle, x, y, width, height, nullptr, nullptr,
                            instance, this);
  if (window_ == nullptr) throw WindowUnavailable("no window (error " + std::to_string(GetLastError()) + ")");
  if (options.fullScreen) toggleFullScreen();
}

Win32Host::~Win32Host() {
  // The tone plays from wave_, which goes with the host.
  PlaySoundW(nullptr, nullptr, 0);
  if (window_ != nullptr) {
    // DestroyWindow sends messages before it returns; with the pointer cleared they go to
    // DefWindowProcW instead of a host being destroyed.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

// The constructor passes `this` to CreateWindowExW, and WM_NCCREATE is where it can be picked up.
// Messages that come earlier find no host and get the default treatment.
LRESULT CALLBACK Win32Host::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* host = reinterpret_cast<Win32Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  // Messages arrive while CreateWindowExW is still running, before the constructor can assign
  // window_, and handle needs it.
  if (host->window_ == nullptr) host->window_ = window;
  return host->handle(message, wParam, lParam);
}

HeldModifiers Win32Host::heldModifiers() const {
  HeldModifiers modifiers;
  modifiers.shift = held(VK_SHIFT);
  modifiers.leftAlt = held(VK_LMENU);
  modifiers.altGr = held(VK_RMENU);
  // Where the layout has AltGr, Windows holds a left Ctrl with it that nobody pressed.
  modifiers.ctrl = modifiers.altGr ? held(VK_RCONTROL) : held(VK_CONTROL);
  return modifiers;
}

void Win32Host::keyDown(WPARAM wParam, LPARAM lParam) {
  KeyMessage key;
  key.scanCode = static_cast<uint8_t>((lParam >> 16) & 0xFF);
  key.extended = ((lParam >> 24) & 1) != 0;
  key.virtualKey = static_cast<unsigned>(wParam);
  key.layoutCharacter = MapVirtualKeyW(key.virtualKey, MAPVK_VK_TO_CHAR);
  // Bit 30 is set when the key was already down. A held Alt+Enter thus switches the screen once,
  // while other held keys go on queueing events.
  const bool repeat = ((lParam >> 30) & 1) != 0;
  const KeyDown down = translateKeyDown(key, heldModifiers());
  if (down.toggleFullScreen && !repeat) toggleFullScreen();
  if (down.event) pending_.push_back(*down.event);
}

LRESULT Win32Host::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The calculator ends as after Q; the window goes with the host.
      endRequested_ = true;
      // DefWindowProcW would destroy the window here, while the host still draws in it.
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the margins are painted with the picture, without a flash of the background
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      const HDC dc = BeginPaint(window_, &paint);
      if (frame_.pixels != nullptr) {
        draw(dc, {0, kRasterHeight - 1}, true);
      } else {
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      if (fullScreen_) break;
      RECT minimum{0, 0, kRasterWidth, kRasterHeight};
      AdjustWindowRectEx(&minimum, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE, 0);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {minimum.right - minimum.left, minimum.bottom - minimum.top};
      return 0;
    }
    case kDpiChanged: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window, as everywhere on Windows.
      if (wParam == VK_F4 && (lParam & (1 << 29)) != 0) break;
      [[fallthrough]];
    case WM_KEYDOWN:
      keyDown(wParam, lParam);
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return 0;  // and so no menu opens when F10 or Alt is let go
    case WM_CHAR:
      if (const auto typed = characters_.character(static_cast<char16_t>(wParam), heldModifiers())) {
        pending_.push_back(*typed);
      }
      return 0;
    case WM_SYSCHAR:
      // Alt+Space opens the window's menu; other Alt chords typed through their key, without a beep.
      if (wParam == L' ') break;
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam itself, so they are masked off. Alt or F10 alone
      // would start menu mode and swallow the next keys; only Alt+Space gets through.
      if ((wParam & 0xFFF0) == SC_KEYMENU && lParam != L' ') return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32Host::draw(HDC dc, RowSpan rows, bool margins) {
  RECT client{};
  GetClientRect(window_, &client);
  const PixelRect place = fitRaster(client.right, client.bottom);
  // With a picture 1280 wide the factor is 2: rows 100 to 109 land 200 pixels below its top, 20
  // pixels high, read from byte 64000 of the raster.
  const int factor = place.width / kRasterWidth;
  if (margins) {
    for (const PixelRect& margin : marginsAround(place, client.right, client.bottom)) {
      const RECT rect{margin.x, margin.y, margin.x + margin.width, margin.y + margin.height};
      FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
  if (rows.empty()) return;
  const int count = rows.last - rows.first + 1;
  // The DIB describes just the rows drawn, and the pixel pointer below is moved to the first of
  // them, so the source origin stays 0, 0.
  const PaletteBitmapInfo info = bitmapInfo(count);
  // Whole factors only, so every pixel becomes a square of the same size, never blended.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, place.x, place.y + rows.first * factor, place.width, count * factor, 0, 0, kRasterWidth,
                count, frame_.pixels + static_cast<ptrdiff_t>(rows.first) * kRasterWidth,
                reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

void Win32Host::present(const Frame& frame, int firstRow, int lastRow) {
  frame_ = frame;
  if (!shown_) {
    // Shown with the first frame, never black before it.
    shown_ = true;
    ShowWindow(window_, SW_SHOW);
    // Sends WM_PAINT before returning, which draws the whole stored frame with its margins; the
    // row range is not needed this once.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return;
  }
  const RowSpan rows = rowsToPresent(firstRow, lastRow, false);
  if (rows.empty()) return;
  const HDC dc = GetDC(window_);
  draw(dc, rows, false);
  ReleaseDC(window_, dc);
  GdiFlush();
}

void Win32Host::handleMessage(const MSG& message) {
  // PeekMessageW hands out WM_QUIT like any other message, whereas GetMessageW reports it by
  // returning 0.
  if (message.message == WM_QUIT) {
    endRequested_ = true;
    return;
  }
  // Posts WM_CHAR to the queue for a later turn, so a key's press enters pending_ before its
  // character.
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// Many messages yield no key event, so the loop looks at both endRequested_ and pending_ again
// after each one. endRequested_ is never reset.
std::optional<KeyEvent> Win32Host::nextKeyEvent(bool wait) {
  for (;;) {
    if (endRequested_) return KeyEvent{KeyEvent::Kind::Close, std::nullopt};
    if (!pending_.empty()) {
      const KeyEvent event = pending_.front();
      pending_.pop_front();
      return event;
    }
    MSG message{};
    if (wait) {
      // A failing wait means the window is gone: the program ends as if it were closed.
      if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
        endRequested_ = true;
        continue;
      }
    } else if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      return std::nullopt;
    }
    handleMessage(message);
  }
}

void Win32Host::beep() {
  // Built once and then left alone, since asynchronous playing reads this memory after the call
  // has returned.
  if (wave_.empty()) wave_ = toneWave();
  PlaySoundW(reinterpret_cast<const wchar_t*>(wave_.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

void Win32Host::writeStandardOutput(std::string_view bytes) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    // A write may take fewer bytes than offered, so only those written are dropped. Stopping at
    // zero keeps the loop from running forever.
    if (!WriteFile(output, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

InterpreterOutcome Win32Host::runInterpreter(InterpreterConsole& /*console*/) {
  return InterpreterOutcome::CannotStart;
}

void Win32Host::toggleFullScreen() {
  if (!fullScreen_) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // GetWindowPlacement fails unless the length is set first. If either query fails, the window
    // stays as it was.
    windowedPlacement_.length = sizeof windowedPlacement_;
    if (!GetWindowPlacement(window_, &windowedPlacement_) ||
        !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return;
    }
    windowedStyle_ = GetWindowLongPtrW(window_, GWL_STYLE);
    // Set before the window is resized, so that WM_GETMINMAXINFO sent during the change no longer
    // imposes the windowed minimum.
    fullScreen_ = true;
    SetWindowLongPtrW(window_, GWL_STYLE,
                      (windowedStyle_ & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    fullScreen_ = false;
    SetWindowLongPtrW(window_, GWL_STYLE, windowedStyle_);
    SetWindowPlacement(window_, &windowedPlacement_);
    // Moves nothing: SWP_FRAMECHANGED makes Windows work out the frame anew for the restored
    // style.
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  InvalidateRect(window_, nullptr, FALSE);
}

}  // namespace zan::platform::win32
