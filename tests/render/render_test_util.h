// What the drawing tests share: a box placed in the world, where pictures are written, and a picture file
// read back as RGBA bytes.
#pragma once

#include "platform/math.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace sky::render::test {

// A box of `size` centred at `centre`, turned `yaw` degrees about the vertical.
inline Mat4 boxAt(Vec3 centre, Vec3 size, float yaw = 0) {
  return glm::scale(glm::rotate(glm::translate(Mat4(1), centre), glm::radians(yaw), Vec3(0, 1, 0)), size);
}

// Where a drawing test writes its picture `name`: the build's screenshots folder, made when missing.
inline std::string screenshotPath(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(SKY_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// The picture at `path` as RGBA bytes, row by row from the top; false when it cannot be read.
inline bool loadRgba(const std::string& path, std::vector<unsigned char>& px) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  px.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace sky::render::test
