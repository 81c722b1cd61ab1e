// The renderer the window picks from what the environment tells of the graphics driver.
#include "platform/sdl/renderer_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

namespace zan::platform::sdl {
namespace {

// Each row starts from a setting that gives Accelerated and changes what it is about. A variable
// being set is not enough to choose Software; its value counts, so "0" for alwaysSoftware and a
// GPU driver's name leave the choice alone. A display name with a host before the colon is remote,
// except for "unix", which is the local socket.
TEST(RendererChoiceTest, TheSoftwareRendererWhereTheAcceleratedOneWouldBeSoftwareToo) {
  struct Case {
    const char* what;
    std::function<void(GraphicsSetting&)> change;  // from a GPU on the local display
    RendererChoice choice;
  };
  using enum RendererChoice;
  const Case cases[] = {
      {"a GPU on the local display", [](GraphicsSetting&) {}, Accelerated},
      {"no render node", [](GraphicsSetting& s) { s.renderNode = false; }, Software},
      {"software GL asked for", [](GraphicsSetting& s) { s.alwaysSoftware = "1"; }, Software},
      {"software GL switched off", [](GraphicsSetting& s) { s.alwaysSoftware = "0"; }, Accelerated},
      {"the llvmpipe driver", [](GraphicsSetting& s) { s.galliumDriver = "llvmpipe"; }, Software},
      {"a GPU driver by name", [](GraphicsSetting& s) { s.galliumDriver = "radeonsi"; }, Accelerated},
      {"the swrast loader", [](GraphicsSetting& s) { s.loaderOverride = "swrast"; }, Software},
      {"a display on another machine", [](GraphicsSetting& s) { s.display = "far.example:10.0"; }, Software},
      {"the local socket by name", [](GraphicsSetting& s) { s.display = "unix:0"; }, Accelerated},
      {"Wayland beside a remote X display",
       [](GraphicsSetting& s) {
         // This display alone would give Software, as an earlier row shows; the Wayland display
         // takes precedence over it.
         s.display = "far.example:10.0";
         s.waylandDisplay = "wayland-0";
       },
       Accelerated},
      {"the user's renderer, even without a GPU",
       [](GraphicsSetting& s) {
         // A missing render node would mean Software, so this row proves that the user's own
         // setting is considered first.
         s.renderNode = false;
         s.renderDriver = "opengl";
       },
       Users},
      {"an empty renderer setting",
       [](GraphicsSetting& s) {
         s.renderNode = false;
         s.renderDriver = "";
       },
       Software},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsSetting setting;
    // The baseline has to be set before the change is applied, or it would overwrite what the row
    // altered.
    setting.display = ":0";
    setting.renderNode = true;
    c.change(setting);
    EXPECT_EQ(chooseRenderer(setting), c.choice);
  }
}

// Drawing is in software when that was chosen, or when the user's own renderer is "software".
// Framebuffer acceleration is then turned off, except on Wayland, and it stays on whenever drawing
// is not in software.
TEST(RendererChoiceTest, SoftwareDrawingKeepsTheSurfaceOffOpenGlWhereTheVideoDriverHasAFramebuffer) {
  struct Case {
    RendererChoice choice;
    // The user's renderer setting, with nullopt for unset. It decides the outcome in the Users
    // rows.
    std::optional<std::string_view> renderDriver;
    std::string_view videoDriver;
    bool software;
    bool framebufferAcceleration;
  };
  using enum RendererChoice;
  const Case cases[] = {
      {Software, std::nullopt, "x11", true, false},
      {Software, std::nullopt, "kmsdrm", true, false},
      // Wayland has no window framebuffer but the texture one: without it no window could open.
      {Software, std::nullopt, "wayland", true, true},
      {Users, "software", "x11", true, false},
      {Users, "software", "wayland", true, true},
      {Users, "opengl", "x11", false, true},
      {Users, "opengl", "wayland", false, true},
      {Accelerated, std::nullopt, "x11", false, true},
      {Accelerated, std::nullopt, "wayland", false, true},
  };
  for (const Case& c : cases) {
    // A scoped enum has no stream output of its own, so the choice is printed as its number.
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.choice) << " "
                                      << c.renderDriver.value_or("(unset)") << " on " << c.videoDriver);
    const WindowDrawing drawing = windowDrawing(c.choice, c.renderDriver, c.videoDriver);
    EXPECT_EQ(drawing.software, c.software);
    EXPECT_EQ(drawing.framebufferAcceleration, c.framebufferAcceleration);
  }
}

}  // namespace
}  // namespace zan::platform::sdl
