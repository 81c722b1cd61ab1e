// The least an SDL2 program does to show a frame and to answer a key with a changed one: a window,
// the default renderer, a streaming texture of the raster's size (640 x 480) filled and presented
// scaled to the window, and on each key press the texture filled with the other of two colours and
// presented again, until the window closes. The yardstick for zan's first frame, its key to changed
// frame, its CPU per key and its memory. Its title is "minimal: " and the renderer's name.
//
//   window_start_minimal [WIDTH HEIGHT]     (the window's size, 640 x 480 unless given)
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kTextureWidth = 640;
constexpr int kTextureHeight = 480;

void fill(SDL_Texture* texture, uint32_t colour) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < kTextureHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < kTextureWidth; ++x) row[x] = colour;
  }
  SDL_UnlockTexture(texture);
}

void show(SDL_Renderer* renderer, SDL_Texture* texture) {
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : kTextureWidth;
  const int height = argc > 2 ? std::atoi(argv[2]) : kTextureHeight;
  if (width <= 0 || height <= 0) {
    std::fputs("usage: window_start_minimal [WIDTH HEIGHT]\n", stderr);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_start_minimal: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer != nullptr
                             ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STREAMING, kTextureWidth, kTextureHeight)
                             : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "window_start_minimal: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // The title names the renderer SDL chose, for the benchmarks to say.
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0)
    SDL_SetWindowTitle(window, (std::string("minimal: ") + info.name).c_str());
  const uint32_t colours[2] = {0xFFFFFFFF, 0xFF0000AA};
  int shown = 0;
  fill(texture, colours[shown]);
  show(renderer, texture);
  SDL_Event event{};
  while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
    if (event.type != SDL_KEYDOWN) continue;
    shown = 1 - shown;
    fill(texture, colours[shown]);
    show(renderer, texture);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
