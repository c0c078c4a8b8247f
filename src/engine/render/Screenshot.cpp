#include "engine/render/Screenshot.h"

// stb comes in as a system header, so its own warnings stay out of ours.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace cs {

bool WritePng(const std::string& path, const Screenshot& shot, std::string& error) {
  if (shot.empty() || shot.rgba.size() != size_t(shot.width) * size_t(shot.height) * 4) {
    error = "no picture to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), shot.width, shot.height, 4, shot.rgba.data(), shot.width * 4)) {
    error = "could not write '" + path + "'";
    return false;
  }
  return true;
}

} // namespace cs
