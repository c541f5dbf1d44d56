// Draws the UI: the widgets of a world's canvases and free overlays (developer overlay, help panel) in
// layout space (pixels, origin bottom-left, y up). Everything becomes triangles of flat or textured
// colour (premultiplied), gathered into a few draws from one buffer per frame.
#pragma once

#include "platform/ui.h"
#include "render/font.h"
#include "render/gl.h"
#include "render/icons.h"
#include "render/ui_geometry.h"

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
  void end();  // draws what was gathered since begin()

  int drawCalls() const { return drawCalls_; }
  int triangles() const { return triangles_; }  // drawn by the last end()
  const Font& font() const { return font_; }

 private:
  // How a run of triangles is drawn: flat colour or textured (with a sampler: plain bilinear where a
  // texel covers a pixel or more, mipmapped where it is smaller), plain or round (coverage per pixel
  // from the distance to a centre).
  struct Key {
    GLuint texture = 0;  // 0: flat colour, no texture at all
    GLuint sampler = 0;
    bool round = false;
    bool operator==(const Key& o) const { return texture == o.texture && sampler == o.sampler && round == o.round; }
  };
  // Triangles of one key, and the screen boxes of what they draw (to keep the order of overlapping things).
  struct Batch {
    Key key;
    std::vector<float> verts;
    std::vector<Rect> boxes;
    Rect all;  // the union of the boxes
  };
  // A quad on screen: its w x h frame (pixels, origin at its bottom-left) turned about its centre.
  struct Frame {
    Vec2 origin{0, 0}, ax{0, 0}, ay{0, 0};  // screen = origin + ax * x / w + ay * y / h
    Vec2 size{0, 0};
  };
  static Frame frameOf(const Rect& r, float rotationDeg);
  // The batch that something of `key` covering `box` joins: the latest one of that key that nothing
  // drawn after it overlaps, else a new one.
  Batch& batchFor(const Key& key, const Rect& box);
  // Draws scratch_ (pieces in the frame's pixels) cut by the fill, in colour c, textured if `texture`;
  // uv, if given, are the frame's corner uvs (bottom-left, bottom-right, top-right, top-left). Round
  // pieces measure their radii in frame pixels times shapeScale.
  void drawShapes(const Frame& f, const Vec2* uv, const Color& c, GLuint texture, GLuint sampler, int fillMode = 0,
                  float amount = 1, float flags = 0, Vec2 shapeScale = Vec2(1));
  // A rectangle with rounded corners, of flat colour or textured.
  void roundedQuad(const Rect& r, float rotationDeg, const Vec2* uv, const Color& c, GLuint texture, GLuint sampler,
                   float radius, int fillMode = 0, float amount = 1, float flags = 0);
  void drawItem(const UI::DrawItem& item);
  void rawImage(const RawImage& im, const Rect& r, const Color& c, float scale);
  // The GL texture of a made picture, uploaded on first use.
  GLuint pictureTexture(const std::shared_ptr<const PixelImage>& p);
  bool visible(const Rect& box) const;

  struct PictureTexture {
    std::weak_ptr<const PixelImage> source;
    GLuint texture = 0;
  };
  std::unordered_map<const PixelImage*, PictureTexture> pictures_;

  struct Program {
    GLuint id = 0;
    GLint screen = -1, texture = -1;
  };
  Program programs_[4];  // plain, textured, round, round and textured
  GLuint vao_ = 0, vbo_ = 0, iconTex_ = 0, fontTex_ = 0;
  GLuint linear_ = 0, mipmapped_ = 0;  // samplers
  Font font_;
  IconAtlas icons_;
  std::vector<Batch> batches_;
  int used_ = 0;  // batches_ in use this frame (the rest keep their memory for the next)
  std::vector<uigeo::Piece> scratch_, cut_;
  std::vector<Font::Quad> glyphs_;
  std::vector<float> upload_;
  int width_ = 1, height_ = 1;
  int drawCalls_ = 0;
  int triangles_ = 0;
};

}  // namespace sky::render
