#pragma once
// The window's icon at run time, from the game's data (data/icons/countersteer-N.png, the
// same pictures the desktop entry installs). A missing or unreadable picture is logged and the
// window keeps the system's default icon.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace cs {

class Log;

struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba; // width * height * 4, rows from the top
};

// Reads a square PNG of 16 to 512 pixels; anything else is refused with a message naming the file.
std::optional<IconPixels> LoadIconPixels(const std::string& file, Log& log);

// The icon file in a data folder.
std::string WindowIconFile(const std::string& dataDir);

// Sets the window's icon from the file; false (logged) when it cannot.
bool SetWindowIcon(SDL_Window* window, const std::string& file, Log& log);

} // namespace cs
