// The renderer the window draws with.
#include "platform/sdl/renderer_choice.h"

#include <algorithm>
#include <initializer_list>

namespace zan::platform::sdl {

namespace {

// The comparison is exact, so "no" or "FALSE" still counts as set.
bool isSet(std::optional<std::string_view> value) {
  return value && !value->empty() && *value != "0" && *value != "false";
}

bool isOneOf(std::optional<std::string_view> value, std::initializer_list<std::string_view> names) {
  return value && std::find(names.begin(), names.end(), *value) != names.end();
}

}  // namespace

RendererChoice chooseRenderer(const GraphicsSetting& setting) {
  // Tested first, so a named driver wins even without a render node; an empty value falls through
  // to the tests below.
  if (setting.renderDriver && !setting.renderDriver->empty()) return RendererChoice::Users;
  if (isSet(setting.alwaysSoftware)) return RendererChoice::Software;
  if (isOneOf(setting.galliumDriver, {"llvmpipe", "softpipe", "swr"})) return RendererChoice::Software;
  if (isOneOf(setting.loaderOverride, {"swrast", "kms_swrast"})) return RendererChoice::Software;
  if (!setting.renderNode) return RendererChoice::Software;
  // An X display on another machine draws OpenGL indirectly, without this machine's GPU.
  const bool wayland = setting.waylandDisplay && !setting.waylandDisplay->empty();
  // Only a display with a host part counts as remote: "localhost:10.0" gives Software, while ":0"
  // and "unix:0" stay local. With no display named, or under Wayland, the accelerated renderer is
  // kept.
  if (!wayland && setting.display && !setting.display->empty() && setting.display->front() != ':' &&
      !setting.display->starts_with("unix:")) {
    return RendererChoice::Software;
  }
  return RendererChoice::Accelerated;
}

WindowDrawing windowDrawing(RendererChoice choice, std::optional<std::string_view> renderDriver,
                            std::string_view videoDriver) {
  WindowDrawing drawing;
  // Under Users only the exact name "software" counts; "opengl" leaves this false.
  drawing.software =
      choice == RendererChoice::Software || (choice == RendererChoice::Users && renderDriver == "software");
  // Software on "x11" gives false, on "wayland" true.
  drawing.framebufferAcceleration = !drawing.software || videoDriver == "wayland";
  return drawing;
}

}  // namespace zan::platform::sdl
