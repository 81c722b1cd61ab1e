// Preloaded into the window program by the close tests, to put a wake-up of the event wait in
// flight at the moment the window closes, as a helper thread of the program (the beeper, the
// termination watch, the interpreter's output reader) may on a busy machine:
// - a thread pushes an SDL event every little while the video subsystem is up, so SDL sends the
//   window its wake-up message whenever the program waits; it stops, and is joined, before SDL's
//   video shuts down, so only the program's own close is on trial;
// - as the program destroys its window, one more wake-up is sent on SDL's own second connection,
//   arriving after the window is gone, as the last wake-up of a wait does when the server reads
//   that connection late. The X error that follows is then handled as SDL's end finds it.
#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

std::mutex pusherMutex;
// Never destroyed: a program that ends through exit() leaves it running, and that is no fault.
std::thread* pusher = nullptr;
std::atomic<bool> stopping{false};
// The connections SDL opens, in order: its display, then the one it sends wake-ups on.
std::atomic<Display*> firstDisplay{nullptr};
std::atomic<Display*> secondDisplay{nullptr};
std::atomic<bool> closing{false};

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void push() {
  const char* setting = std::getenv("ZAN_TEST_PUSH_INTERVAL_US");
  const auto interval = std::chrono::microseconds(setting != nullptr ? std::atoi(setting) : 500);
  while (!stopping.load()) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
      SDL_Event event{};
      event.type = SDL_USEREVENT;
      SDL_PushEvent(&event);
    }
    std::this_thread::sleep_for(interval);
  }
}

void stopPushing() {
  const std::lock_guard<std::mutex> held(pusherMutex);
  stopping.store(true);
  if (pusher != nullptr && pusher->joinable()) pusher->join();
}

[[gnu::constructor]] void startPushing() {
  pusher = new std::thread(push);
}

// What SDL sends to wake its wait: a client message to the window.
void sendWakeUp(Display* connection, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection, "_SDL_WAKEUP", False);
  event.xclient.format = 8;
  XSendEvent(connection, window, False, NoEventMask, &event);
  XFlush(connection);
}

}  // namespace

extern "C" {

Display* XOpenDisplay(const char* name) {
  static const auto real = next<Display* (*)(const char*)>("XOpenDisplay");
  Display* opened = real(name);
  Display* none = nullptr;
  if (!firstDisplay.compare_exchange_strong(none, opened)) {
    none = nullptr;
    secondDisplay.compare_exchange_strong(none, opened);
  }
  return opened;
}

void SDL_DestroyWindow(SDL_Window* window) {
  static const auto real = next<void (*)(SDL_Window*)>("SDL_DestroyWindow");
  closing.store(true);
  real(window);
}

int XDestroyWindow(Display* display, Window window) {
  static const auto real = next<int (*)(Display*, Window)>("XDestroyWindow");
  const int result = real(display, window);
  Display* late = secondDisplay.load();
  if (closing.load() && late != nullptr && late != display) {
    XSync(display, False);
    sendWakeUp(late, window);
  }
  return result;
}

void SDL_QuitSubSystem(Uint32 flags) {
  if ((flags & SDL_INIT_VIDEO) != 0) stopPushing();
  static const auto real = next<void (*)(Uint32)>("SDL_QuitSubSystem");
  real(flags);
}

void SDL_Quit() {
  stopPushing();
  static const auto real = next<void (*)()>("SDL_Quit");
  real();
}
}
