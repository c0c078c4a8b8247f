/*
 * Turns a PNG on disk into the picture SDL shows for a window. SetWindowIcon calls LoadIconPixels,
 * which checks the file's size, then its header, and only then decodes it into RGBA bytes that a
 * short-lived SDL surface borrows. A refused file is logged by the loader, so SetWindowIcon just
 * returns false.
 */
#include "engine/render/WindowIcon.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_HDR
#define STBI_FAILURE_USERMSG
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#endif
#include <stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace cs {

namespace {
constexpr int kMinSide = 16, kMaxSide = 512;
// 4u << 20 is 4194304 bytes; the refusal message shifts back by 20 to print 4.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;
} // namespace

std::string WindowIconFile(const std::string& dataDir) {
  return (std::filesystem::path(dataDir) / "icons" / "countersteer-128.png").string();
}

std::optional<IconPixels> LoadIconPixels(const std::string& file, Log& log) {
  auto refuse = [&](const std::string& why) -> std::optional<IconPixels> {
    log.Warning("[window] icon " + file + ": " + why + "; the window keeps the default icon");
    return std::nullopt;
  };
  // With an error_code, file_size reports a missing file here instead of throwing.
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
  if (ec) return refuse("cannot be read (" + ec.message() + ")");
  if (bytes > kMaxFileBytes) return refuse("is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
  // The header first: a picture of absurd size is refused before anything is decoded.
  int w = 0, h = 0, channels = 0;
  if (!stbi_info(file.c_str(), &w, &h, &channels)) return refuse(std::string("is not a PNG picture (") + stbi_failure_reason() + ")");
  if (w != h || w < kMinSide || w > kMaxSide)
    return refuse("is " + std::to_string(w) + "x" + std::to_string(h) + " pixels; a square of " + std::to_string(kMinSide) +
                  " to " + std::to_string(kMaxSide) + " is needed");
  // The final 4 forces RGBA output, while channels still receives the file's own count; sizes
  // below must therefore use 4, not channels.
  stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
  if (!data) return refuse(std::string("cannot be decoded (") + stbi_failure_reason() + ")");
  IconPixels out;
  out.width = w;
  out.height = h;
  // A 128x128 icon copies 65536 bytes, which must happen before stb's buffer is freed.
  out.rgba.assign(data, data + size_t(w) * size_t(h) * 4);
  stbi_image_free(data);
  return out;
}

bool SetWindowIcon(SDL_Window* window, const std::string& file, Log& log) {
  if (!window) return false;
  std::optional<IconPixels> icon = LoadIconPixels(file, log);
  if (!icon) return false;
  // The surface points into icon->rgba without copying, so icon must outlive it. RGBA32 means R,
  // G, B, A in byte order on either endianness, as stb writes them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->rgba.data(), icon->width, icon->height, 32,
                                                            icon->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    log.Warning(std::string("[window] icon surface: ") + SDL_GetError() + "; the window keeps the default icon");
    return false;
  }
  SDL_SetWindowIcon(window, surface); // SDL copies the pixels
  // Frees the surface only; the pixels still belong to icon.
  SDL_FreeSurface(surface);
  return true;
}

} // namespace cs
