// Draws the UI: the widgets of a world's canvases and free overlays (developer overlay, help panel),
// as one batch of quads in layout space (pixels, origin bottom-left, y up).
#pragma once

#include "platform/ui.h"
#include "render/font.h"
#include "render/gl.h"
#include "render/icons.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sky::render {

class UIRenderer {
 public:
  UIRenderer();
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  // Needs a current GL context; loads DejaVu Sans and makes the icon atlas.
  bool init(std::string& error);

  void begin(int width, int height);
  // Every widget of every active canvas, in draw order.
  void drawWorldUI(World& w);
  void rect(const Rect& r, const Color& c, float radius = 0);
  void icon(const std::string& name, const Rect& r, const Color& c, FillMethod fill = FillMethod::None,
            float amount = 1, bool clockwise = true, bool fromEnd = false, bool preserveAspect = true,
            float rotationDeg = 0);
  void text(const std::string& s, const Rect& r, float sizePx, const Color& c, TextAlign align, bool bold = false,
            bool wrap = true, bool shadow = false);
  Vec2 measure(const std::string& s, float sizePx, bool bold = false) const;
  void end();  // sends the batch

  int drawCalls() const { return drawCalls_; }
  const Font& font() const { return font_; }

 private:
  void quad(const Rect& r, const Vec4& uv, const Color& c, float mode, float amount, float flags, float radius,
            float kind, float rotationDeg = 0);
  // A quad with its own corner uvs (bottom-left, bottom-right, top-right, top-left).
  void quadUV(const Rect& r, const Vec2 (&uv)[4], const Color& c, float mode, float amount, float flags, float radius,
              float kind, float rotationDeg);
  void drawItem(const UI::DrawItem& item);
  void rawImage(const RawImage& im, const Rect& r, const Color& c, float scale);
  // The GL texture of a made picture, uploaded on first use.
  GLuint pictureTexture(const std::shared_ptr<const PixelImage>& p);
  void flush();  // draws the quads batched so far

  struct PictureTexture {
    std::weak_ptr<const PixelImage> source;
    GLuint texture = 0;
  };
  std::unordered_map<const PixelImage*, PictureTexture> pictures_;
  GLuint boundPicture_ = 0;

  // One program per kind of quad; a run of quads of one kind is one draw.
  enum { kAtlasQuads, kRadialQuads, kFontQuads, kPictureQuads, kVariants };
  struct Program {
    GLuint id = 0;
    GLint screen = -1, texture = -1;
  };
  Program programs_[kVariants];
  int variant_ = kAtlasQuads;
  GLuint vao_ = 0, vbo_ = 0, iconTex_ = 0, fontTex_ = 0;
  Font font_;
  IconAtlas icons_;
  std::vector<float> verts_;
  int width_ = 1, height_ = 1;
  int drawCalls_ = 0;
};

}  // namespace sky::render
