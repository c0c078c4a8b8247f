#pragma once
// A captured frame and its PNG file.
#include <string>
#include <vector>

namespace cs {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba; // rows from the top of the picture down, 4 bytes a pixel

  bool empty() const { return width <= 0 || height <= 0; }
  // The pixel at screen coordinates (origin bottom-left, y up, as the UI uses).
  const unsigned char* AtScreen(int x, int y) const {
    return rgba.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
  }
};

// Writes the picture as PNG; false with a reason on failure (no picture, a bad path).
bool WritePng(const std::string& path, const Screenshot& shot, std::string& error);

} // namespace cs
