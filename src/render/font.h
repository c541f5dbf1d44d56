// Text in DejaVu Sans (regular and bold) through stb_truetype: one baked atlas, measuring and line
// breaking, and glyph quads for the UI drawer. No GL here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sky::render {

class Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Loads both faces and bakes the atlas; false with the reason if a font file is missing or broken.
  bool load(const std::string& regularPath, const std::string& boldPath, std::string& error);
  bool loaded() const { return loaded_; }

  int atlasWidth() const { return width_; }
  int atlasHeight() const { return height_; }
  const std::vector<uint8_t>& atlas() const { return pixels_; }  // one byte of coverage per pixel

  // Metrics at a pixel size.
  float lineHeight(float size) const;
  float ascent(float size) const;
  float width(const std::string& utf8, float size, bool bold) const;

  // Breaks `utf8` into lines no wider than maxWidth (at spaces; a single long word may overflow).
  // Newlines always break. maxWidth <= 0 means no limit.
  std::vector<std::string> wrap(const std::string& utf8, float size, bool bold, float maxWidth) const;

  // A glyph quad: screen rectangle (y down from the baseline origin) and atlas uv.
  struct Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
  };
  // Quads of one line with its baseline starting at (x, y), y growing downward.
  void quads(const std::string& utf8, float size, bool bold, float x, float y, std::vector<Quad>& out) const;

  static std::vector<uint32_t> decodeUtf8(const std::string& s);

 private:
  struct Impl;
  Impl* impl_ = nullptr;
  bool loaded_ = false;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace sky::render
