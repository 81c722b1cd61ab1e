// The page's host: the calls into the page's script (page.js) and the one function it calls back,
// the key table for its keydown events.
#include "platform/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "platform/beep_tone.h"
#include "platform/clipboard_text.h"
#include "platform/cp437.h"
#include "platform/raster_fit.h"
#include "platform/web/browser_keys.h"
#include "platform/web/built_in_interpreter.h"
#include "platform/web/packed_key.h"

// The page's script side of each call; zanPage is page.js.
EM_JS(void, zan_page_start, (), { zanPage.start(); });
EM_JS(void, zan_page_present, (const uint32_t* pixels, int firstRow, int rowCount),
      { zanPage.present(pixels, firstRow, rowCount); });
EM_JS(void, zan_page_show_text, (const char* utf8, const char* toCopy),
      { zanPage.showText(UTF8ToString(utf8), UTF8ToString(toCopy)); });
EM_JS(void, zan_page_queue_key, (int32_t packed), { zanPage.queueKey(packed); });
EM_JS(int32_t, zan_page_take_key, (), { return zanPage.takeKey(); });
EM_ASYNC_JS(void, zan_page_key_arrived, (), { await zanPage.keyArrived(); });
EM_JS(void, zan_page_beep, (const int16_t* samples, int count, int sampleRate),
      { zanPage.beep(samples, count, sampleRate); });
EM_JS(void, zan_page_log, (const char* utf8), { zanPage.log(UTF8ToString(utf8)); });
EM_JS(void, zan_page_download, (const char* name, const uint8_t* bytes, size_t length),
      { zanPage.download(UTF8ToString(name), bytes, length); });
EM_JS(void, zan_page_print, (const char* title, const char* lines),
      { zanPage.print(UTF8ToString(title), UTF8ToString(lines)); });
EM_JS(void, zan_page_ended, (int status), { zanPage.ended(status); });

/// The page's keydown, translated: `code` and `key` are the event's (UTF-8), `modifiers` its Shift
/// (1), Ctrl (2), Alt (4), AltGraph (8) and system key (16). Returns the packed key-down. It keeps
/// no state, so the page may call it while the calculator waits for a key.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t zan_key_down(const char* code, const char* key, int modifiers) {
  namespace web = zan::platform::web;
  const web::BrowserKey pressed{code,
                                key,
                                (modifiers & 1) != 0,
                                (modifiers & 2) != 0,
                                (modifiers & 4) != 0,
                                (modifiers & 8) != 0,
                                (modifiers & 16) != 0};
  switch (web::clipboardChord(pressed)) {
    case web::ClipboardChord::Paste:
      return web::kPackedKeep | web::kPackedPaste;
    case web::ClipboardChord::Copy:
      return web::kPackedKeep | web::kPackedCopy;
    case web::ClipboardChord::None:
      break;
  }
  const zan::platform::KeyDown down = web::translateBrowserKey(pressed);
  return web::packKeyDown(down, web::pageKeepsKey(pressed, down));
}

/// Text pasted into the page (UTF-8), typed: its keystrokes join the page's queue of typed keys,
/// in order, behind those typed before. Stateless, as zan_key_down.
extern "C" EMSCRIPTEN_KEEPALIVE void zan_paste(const char* utf8) {
  namespace platform = zan::platform;
  for (const platform::Keystroke& keystroke : platform::pastedKeystrokes(utf8)) {
    const platform::KeyEvent event =
        keystroke.extended ? platform::extendedKey(keystroke.code) : platform::typedCharacter(keystroke.code);
    zan_page_queue_key(platform::web::packKeyDown(platform::asKeyDown(event), false));
  }
}

namespace zan::platform::web {

namespace {

// The palette as the canvas takes it: bytes red, green, blue, alpha.
std::array<uint32_t, 16> paletteRgba() {
  std::array<uint32_t, 16> colours = paletteArgb();
  for (uint32_t& colour : colours) {
    colour = (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
  }
  return colours;
}

// The text grid as lines of UTF-8, without the blanks that end them. Each line is encoded into a
// buffer and appended once: every call that may throw is a trip through JavaScript here.
std::string screenText(const uint8_t* text) {
  std::string lines;
  std::array<char, kTextColumns * kUtf8MaxBytes + 1> line{};
  for (int row = 0; row < kTextRows; ++row) {
    const uint8_t* cells = text + row * kTextColumns;
    int columns = kTextColumns;
    while (columns > 0 && (cells[columns - 1] == ' ' || cells[columns - 1] == 0)) --columns;
    size_t length = 0;
    for (int column = 0; column < columns; ++column) {
      length += writeUtf8(kCp437ToUnicode[cells[column]], line.data() + length);
    }
    if (row + 1 < kTextRows) line[length++] = '\n';
    lines.append(line.data(), length);
  }
  return lines;
}

}  // namespace

WebHost::WebHost()
    : palette_(paletteRgba()), canvasPixels_(static_cast<size_t>(kRasterWidth * kRasterHeight)) {
  zan_page_start();
}

WebHost::~WebHost() = default;

void WebHost::present(const Frame& frame, int firstRow, int lastRow) {
  // The first frame is drawn whole.
  const RowSpan rows = rowsToPresent(firstRow, lastRow, text_.empty());
  if (!rows.empty()) {
    expandRows(frame.pixels, rows.first, rows.last, canvasPixels_.data() + rows.first * kRasterWidth,
               kRasterWidth * 4, palette_);
    zan_page_present(canvasPixels_.data(), rows.first, rows.last - rows.first + 1);
  }
  if (!std::equal(text_.begin(), text_.end(), frame.text, frame.text + kTextColumns * kTextRows)) {
    text_.assign(frame.text, frame.text + kTextColumns * kTextRows);
    zan_page_show_text(screenText(frame.text).c_str(), screenTextToCopy(frame).c_str());
  }
}

std::optional<KeyEvent> WebHost::nextKeyEvent(bool wait) {
  for (;;) {
    const int32_t packed = zan_page_take_key();
    if (packed >= 0) {
      if (auto event = unpackKeyEvent(packed)) return event;
      continue;
    }
    if (!wait) return std::nullopt;
    zan_page_key_arrived();
  }
}

void WebHost::beep() {
  if (tone_.empty()) {
    BeepTone tone;
    tone.start();
    tone_.resize(BeepTone::kLengthSamples);
    tone.fill(tone_.data(), BeepTone::kLengthSamples);
  }
  zan_page_beep(tone_.data(), static_cast<int>(tone_.size()), BeepTone::kSampleRate);
}

void WebHost::writeStandardOutput(std::string_view bytes) {
  zan_page_log(cp437AsUtf8(bytes).c_str());
}

InterpreterOutcome WebHost::runInterpreter(InterpreterConsole& console) {
  BuiltInInterpreter interpreter;
  console.show(BuiltInInterpreter::greeting());
  for (;;) {
    auto event = nextKeyEvent(false);
    if (!event) {
      console.beforeWait();
      event = nextKeyEvent(true);
      console.afterWait();
    }
    if (!event) continue;
    const BuiltInInterpreter::Reply reply = interpreter.type(*event);
    if (!reply.output.empty()) console.show(reply.output);
    if (reply.exited) return InterpreterOutcome::Exited;
  }
}

void WebHost::offerDownload(const std::string& name, std::string_view bytes) {
  zan_page_download(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void WebHost::showPrintView(const std::string& title, const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  zan_page_print(title.c_str(), text.c_str());
}

void WebHost::showEnded(int status) {
  zan_page_ended(status);
}

}  // namespace zan::platform::web
