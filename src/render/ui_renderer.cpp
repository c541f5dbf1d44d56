// UI drawing: rounded rectangles, icons with fills, text, sliders and joysticks as triangles of flat or
// textured colour. llvmpipe pays for every pixel a texture is sampled at, so only icons, glyphs and made
// pictures sample one; rectangles, their rounded corners and the discs and rings are flat colour with the
// antialiased edges in the geometry.
#include "render/ui_renderer.h"

#include <algorithm>
#include <cmath>

namespace sky::render {
namespace {

// init() hands both paths to the font loader and fails if the load does.
const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// 2 + 2 + 4 + 2 + 3 = 13. The attribute table in init(), the vertices written by drawShapes() and
// text(), and the vertex count in end() all depend on this layout, so they must change together.
constexpr int kFloats = 13;      // pos 2, uv 2, premultiplied colour 4, round offset 2, round shape 3
// Reaching the limit costs only an extra draw: the shape then opens a new batch at the end, which
// keeps the order.
constexpr int kLookBack = 16;    // batches searched for one to join

// One vertex shader for every kind; a fragment shader reads only what its kind needs, and llvmpipe
// interpolates only what the fragment shader reads.
const char* kVS = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_offset;
layout(location = 4) in vec3 a_shape;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_offset;
flat out vec3 v_shape;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_offset = a_offset;
  v_shape = a_shape;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Colour is premultiplied, and so are the textures (the font's coverage is swizzled into all four
// channels). ROUND pieces (a rounded corner, a disc, a ring) take their coverage from the distance to
// their centre: v_shape is the inner and outer radius and the width of the soft edge.
const char* kFS = R"(
in vec2 v_uv;
in vec4 v_color;
in vec2 v_offset;
flat in vec3 v_shape;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
  vec4 c = v_color;
#if TEXTURED
  c *= texture(u_texture, v_uv);
#endif
#if ROUND
  float d = length(v_offset);
  float h = 0.5 * v_shape.z;
  c *= clamp(min(v_shape.y + h - d, d - v_shape.x + h) / v_shape.z, 0.0, 1.0);
#endif
  o_color = c;
}
)";

// text() compares its size with this to choose between the plain and the mipmapped sampler.
constexpr float kFontBakeSize = 48;  // Font's atlas size: text drawn larger magnifies it

// Works on straight colours, alpha included; drawShapes() and text() premultiply afterwards, so a
// premultiplied colour passed in here would be darkened twice.
Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The largest square about the same centre: a 200 x 100 rectangle at the origin gives (50, 0) to
// (150, 100).
Rect squareIn(const Rect& r) {
  Vec2 s = r.size();
  float side = std::min(s.x, s.y);
  Vec2 c = r.center();
  return {c - Vec2(side * 0.5f), c + Vec2(side * 0.5f)};
}

// The comparisons are strict, so boxes that only share an edge do not overlap and neighbouring
// widgets can still share batches.
bool overlaps(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

Rect unite(const Rect& a, const Rect& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

// Acts on whichever texture is bound to GL_TEXTURE_2D. While a sampler object is bound to the
// unit, as for the textured batches in end(), its settings take the place of these.
void setFilters(bool mipmaps) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// RGBA with the colour multiplied by its alpha, as the UI blends it.
std::vector<uint8_t> premultiplied(const uint8_t* rgba, size_t pixels) {
  std::vector<uint8_t> out(rgba, rgba + pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* p = &out[i * 4];
    // Adding 127 rounds to nearest: 200 at alpha 128 is 25727 / 255, stored as 100, while alpha
    // 255 leaves a channel as it was. The alpha byte itself is not touched, since all three
    // channels still need it.
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * p[3] + 127) / 255);
  }
  return out;
}

}  // namespace

UIRenderer::UIRenderer() = default;

// Needs the GL context current. GL ignores the name 0 in these deletes, so it also works after an
// init() that stopped partway.
UIRenderer::~UIRenderer() {
  for (const Program& p : programs_)
    if (p.id) glDeleteProgram(p.id);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  GLuint tex[2] = {iconTex_, fontTex_};
  glDeleteTextures(2, tex);
  GLuint samplers[2] = {linear_, mipmapped_};
  glDeleteSamplers(2, samplers);
  for (auto& [key, p] : pictures_) glDeleteTextures(1, &p.texture);
}

// Shaders and font come first because they are what can fail here; on failure `error` is set and
// no texture, sampler or buffer has been made yet. Programs already built are left to the
// destructor.
bool UIRenderer::init(std::string& error) {
  std::string e;
  // Bit 0 of v means textured and bit 1 means round, so 3 is both. end() computes the same index
  // from a batch's key.
  for (int v = 0; v < 4; ++v) {
    // GLSL wants #version ahead of everything else, so it is put in front here and kFS must not
    // contain one.
    const std::string fs = std::string("#version 300 es\nprecision highp float;\n#define TEXTURED ") +
                           (v & 1 ? "1" : "0") + "\n#define ROUND " + (v & 2 ? "1" : "0") + "\n" + kFS;
    Program& p = programs_[v];
    p.id = buildProgram(kVS, fs.c_str(), e);
    if (!p.id) return error = e, false;
    p.screen = uniform(p.id, "u_screen");
    p.texture = uniform(p.id, "u_texture");
  }
  if (!font_.load(kRegularFont, kBoldFont, e)) return error = e, false;
  // icons_ is kept after the upload because icon() looks up its uvs, clear margins and round
  // shapes by name.
  icons_ = buildIconAtlas(64);

  glGenTextures(1, &iconTex_);
  glBindTexture(GL_TEXTURE_2D, iconTex_);
  const std::vector<uint8_t> icons =
      premultiplied(icons_.rgba.data(), static_cast<size_t>(icons_.width) * static_cast<size_t>(icons_.height));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, icons_.width, icons_.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, icons.data());
  setFilters(true);
  glGenerateMipmap(GL_TEXTURE_2D);

  glGenTextures(1, &fontTex_);
  glBindTexture(GL_TEXTURE_2D, fontTex_);
  // Rows of the one-byte atlas are tightly packed; with the default alignment of 4, a width that
  // is not a multiple of 4 would be read skewed. The default is put back for later uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.atlasWidth(), font_.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
               font_.atlas().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  setFilters(true);
  // Coverage in every channel: white, premultiplied.
  for (GLenum s : {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A})
    glTexParameteri(GL_TEXTURE_2D, s, GL_RED);
  glGenerateMipmap(GL_TEXTURE_2D);

  // Sampler objects let the same atlas be drawn with and without mipmaps in one frame, without
  // changing the texture's own parameters between draws.
  glGenSamplers(1, &linear_);
  glGenSamplers(1, &mipmapped_);
  for (GLuint s : {linear_, mipmapped_}) {
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, s == linear_ ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  // The vertex array records the attribute layout together with vbo_. end() gives that same buffer
  // new storage, so the pointers set here stay valid.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = kFloats * sizeof(float);
  // Sizes by shader location: position, uv, colour, offset, shape. They start at floats 0, 2, 4, 8
  // and 10 of a vertex.
  const int sizes[5] = {2, 2, 4, 2, 3};
  size_t offset = 0;
  for (int i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
    offset += sizes[i];
  }
  glBindVertexArray(0);
  return true;
}

// Starts a frame, and must come before anything is drawn into it. Batches are emptied rather than
// destroyed, so their vectors keep their memory. The size is held to at least 1 because the vertex
// shader divides by it.
void UIRenderer::begin(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  for (int i = 0; i < used_; ++i) {
    batches_[i].verts.clear();
    batches_[i].boxes.clear();
  }
  used_ = 0;
  drawCalls_ = 0;
  // Pictures nobody holds any more give their textures back.
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.source.expired()) {
      glDeleteTextures(1, &it->second.texture);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Returns 0 for a null picture, one without area or one with too few bytes, and rawImage() then
// draws flat colour. The pixels are read once: while the picture lives, later calls return the
// same texture without looking at them again.
GLuint UIRenderer::pictureTexture(const std::shared_ptr<const PixelImage>& p) {
  if (!p || p->width <= 0 || p->height <= 0 ||
      p->rgba.size() < static_cast<size_t>(p->width) * static_cast<size_t>(p->height) * 4)
    return 0;
  auto it = pictures_.find(p.get());
  // A freed picture's address may come back for a new one: its texture is made again.
  if (it != pictures_.end() && it->second.source.lock() == p) return it->second.texture;
  // An entry left by a freed picture gives its texture name to the new one, and glTexImage2D
  // replaces the storage, so nothing leaks.
  GLuint tex = it != pictures_.end() ? it->second.texture : 0;
  if (!tex) glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  const std::vector<uint8_t> px =
      premultiplied(p->rgba.data(), static_cast<size_t>(p->width) * static_cast<size_t>(p->height));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p->width, p->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  setFilters(true);
  glGenerateMipmap(GL_TEXTURE_2D);
  pictures_[p.get()] = {p, tex};
  return tex;
}

// Besides boxes off screen this rejects empty and inverted ones, such as the starting box (1e30 to
// -1e30) of a pass that found no vertices.
bool UIRenderer::visible(const Rect& box) const {
  return box.max.x > 0 && box.max.y > 0 && box.min.x < static_cast<float>(width_) &&
         box.min.y < static_cast<float>(height_) && box.max.x > box.min.x && box.max.y > box.min.y;
}

// Positive angles turn counter-clockwise, as y points up. A 100 x 50 rectangle at the origin
// turned by 90 degrees gets origin (75, -25), ax (0, 100) and ay (-50, 0). The size stays that of
// the unturned rectangle, so pieces can be built without regard to the rotation.
UIRenderer::Frame UIRenderer::frameOf(const Rect& r, float rotationDeg) {
  Frame f;
  f.size = r.size();
  f.origin = r.min;
  f.ax = {f.size.x, 0};
  f.ay = {0, f.size.y};
  if (rotationDeg != 0) {
    const float a = rotationDeg * math::kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
    auto turn = [&](Vec2 d) { return Vec2(cs * d.x - sn * d.y, sn * d.x + cs * d.y); };
    const Vec2 o = r.center();
    f.origin = o + turn(r.min - o);
    f.ax = turn(f.ax);
    f.ay = turn(f.ay);
  }
  return f;
}

// Walks back from the newest batch. With icons in batch 0 and a flat rectangle in batch 1, a new
// icon joins batch 0 if it is clear of the rectangle, else it opens batch 2. Use the returned
// reference before the next call, which may grow batches_ and move its elements.
UIRenderer::Batch& UIRenderer::batchFor(const Key& key, const Rect& box) {
  int join = -1;
  for (int i = used_ - 1, looked = 0; i >= 0 && looked < kLookBack; --i, ++looked) {
    Batch& b = batches_[i];
    // The key is tested before the overlap because vertices appended to a batch are drawn after
    // those it already holds, so overlapping something in the same batch is fine.
    if (b.key == key) {
      join = i;
      break;
    }
    // Something drawn later overlaps: this must go after it.
    if (overlaps(b.all, box) &&
        std::any_of(b.boxes.begin(), b.boxes.end(), [&](const Rect& o) { return overlaps(o, box); }))
      break;
  }
  if (join < 0) {
    // Batches emptied by begin() are taken again before the vector grows. Their old key and `all`
    // are still in them, so both are overwritten here.
    if (used_ == static_cast<int>(batches_.size())) batches_.emplace_back();
    join = used_++;
    batches_[join].key = key;
    batches_[join].all = box;
  }
  Batch& b = batches_[join];
  // A box right after one it touches or holds grows it rather than adding another.
  if (!b.boxes.empty() && overlaps(b.boxes.back(), box)) b.boxes.back() = unite(b.boxes.back(), box);
  else b.boxes.push_back(box);
  // `all` is the cheap first test above; the separate boxes are searched only when it overlaps.
  b.all = unite(b.all, box);
  return b;
}

// The caller fills scratch_ first. The pieces are cut if the fill asks for it, mapped through the
// frame to the screen, and appended to the batches as triangles.
void UIRenderer::drawShapes(const Frame& f, const Vec2* uv, const Color& c, GLuint texture, GLuint sampler,
                            int fillMode, float amount, float flags, Vec2 shapeScale) {
  if (f.size.x <= 0 || f.size.y <= 0) return;
  const std::vector<uigeo::Piece>* pieces = &scratch_;
  if (fillMode != 0) {
    // Undoes the packing done by the callers: 1 is clockwise and 2 is from the end, so 3 gives
    // fmod 1 and >= 2, both set.
    const bool clockwise = std::fmod(flags, 2.0f) >= 1.0f, fromEnd = flags >= 2.0f;
    const uigeo::FillCut cut = uigeo::fillCut(fillMode, math::clamp01(amount), clockwise, fromEnd, f.size);
    if (cut.none) return;
    // When the cut removes nothing, scratch_ is used directly and the copy into cut_ is saved.
    if (cut.cuts()) {
      cut_.clear();
      for (const uigeo::Piece& p : scratch_) uigeo::applyFill(p, cut, cut_);
      pieces = &cut_;
    }
  }
  // Turns frame pixels into fractions of the frame's sides. The size test at the top keeps this
  // from dividing by zero.
  const Vec2 inv(1.0f / f.size.x, 1.0f / f.size.y);
  auto screen = [&](Vec2 p) { return f.origin + f.ax * (p.x * inv.x) + f.ay * (p.y * inv.y); };
  Vec2 u0(0), du(0), dv(0);
  if (uv) {
    // The uvs are taken as a parallelogram: corners 0, 1 and 3 fix the mapping, and corner 2 is
    // not read.
    u0 = uv[0];
    du = (uv[1] - uv[0]) * inv.x;
    dv = (uv[3] - uv[0]) * inv.y;
  }
  const float pr = c.r * c.a, pg = c.g * c.a, pb = c.b * c.a;
  // Plain pieces and round ones go to batches of their own kinds; each batch learns the box of what it
  // draws here.
  for (bool round : {false, true}) {
    Rect box{Vec2(1e30f), Vec2(-1e30f)};
    for (const uigeo::Piece& p : *pieces)
      if (p.round == round)
        for (int i = 0; i < p.poly.n; ++i) {
          const Vec2 s = screen(p.poly.v[i]);
          box.min = glm::min(box.min, s);
          box.max = glm::max(box.max, s);
        }
    if (!visible(box)) continue;
    // Asked for only once the box is known to be visible, so shapes off screen open no batch.
    // Without a texture the sampler is set to 0, which lets flat shapes share a key.
    std::vector<float>& v = batchFor(Key{texture, texture ? sampler : 0, round}, box).verts;
    for (const uigeo::Piece& p : *pieces) {
      if (p.round != round) continue;
      auto put = [&](Vec2 q) {
        const Vec2 s = screen(q);
        const Vec2 t = u0 + du * q.x + dv * q.y;
        // The offset is in the units of the piece's radii, so the fragment shader can compare its
        // length with them directly. Plain pieces carry these values too, but their shader does
        // not read them.
        const Vec2 o = (q - p.centre) * shapeScale;
        v.insert(v.end(), {s.x, s.y, t.x, t.y, pr, pg, pb, c.a, o.x, o.y, p.inner, p.outer, p.ramp});
      };
      // A fan from vertex 0, which needs a convex polygon: 5 vertices give 0-1-2, 0-2-3 and 0-3-4,
      // and fewer than 3 give nothing.
      for (int i = 1; i + 1 < p.poly.n; ++i) {
        put(p.poly.v[0]);
        put(p.poly.v[i]);
        put(p.poly.v[i + 1]);
      }
    }
  }
}

void UIRenderer::roundedQuad(const Rect& r, float rotationDeg, const Vec2* uv, const Color& c, GLuint texture,
                             GLuint sampler, float radius, int fillMode, float amount, float flags) {
  // An alpha this low is about half of one 8-bit step (0.5 / 255 is 0.00196), so there is next to
  // nothing to see.
  if (c.a <= 0.002f) return;
  const Frame f = frameOf(r, rotationDeg);
  if (f.size.x <= 0 || f.size.y <= 0) return;
  // scratch_ is shared by the shape methods, so it has to be emptied before each shape or the
  // previous one would be drawn again.
  scratch_.clear();
  uigeo::roundedRect(f.size, radius, scratch_);
  drawShapes(f, uv, c, texture, sampler, fillMode, amount, flags);
}

void UIRenderer::rawImage(const RawImage& im, const Rect& r, const Color& c, float scale) {
  GLuint tex = pictureTexture(im.picture);
  if (!tex) {  // no picture: its colour, so that something shows
    rect(r, c, im.cornerRadius * scale);
    return;
  }
  const std::array<Vec2, 4> c4 = im.cornerUVs();
  const Vec2 uv[4] = {c4[0], c4[1], c4[2], c4[3]};
  // Texels per pixel along the frame's sides: plain bilinear where the picture is not shrunk.
  const Vec2 texels(static_cast<float>(im.picture->width), static_cast<float>(im.picture->height));
  const Vec2 size = r.size();
  // A picture 256 texels wide shown whole over 128 pixels gives 2, which needs mipmaps; over 256
  // pixels it gives 1 and stays plain. The 1.001 below absorbs rounding, and the 1e-6 keeps an
  // empty rectangle from dividing by zero until roundedQuad() drops it.
  const float along = glm::length((uv[1] - uv[0]) * texels) / std::max(size.x, 1e-6f);
  const float up = glm::length((uv[3] - uv[0]) * texels) / std::max(size.y, 1e-6f);
  roundedQuad(r, 0, uv, c, tex, std::max(along, up) <= 1.001f ? linear_ : mipmapped_, im.cornerRadius * scale);
}

void UIRenderer::rect(const Rect& r, const Color& c, float radius) { roundedQuad(r, 0, nullptr, c, 0, 0, radius); }

// Takes one of three ways: a flat rectangle for an unknown name, geometry for discs and rings, and
// a textured quad from the atlas for the rest. All three honour the fill and the rotation.
void UIRenderer::icon(const std::string& name, const Rect& r, const Color& c, FillMethod fill, float amount,
                      bool clockwise, bool fromEnd, bool preserveAspect, float rotationDeg) {
  if (c.a <= 0.002f) return;
  const int mode = static_cast<int>(fill);
  const float flags = (clockwise ? 1.0f : 0.0f) + (fromEnd ? 2.0f : 0.0f);
  auto it = icons_.uv.find(name);
  if (it == icons_.uv.end()) {  // unknown icon: a plain rectangle, so that something shows
    roundedQuad(r, rotationDeg, nullptr, c, 0, 0, 0, mode, amount, flags);
    return;
  }
  const Rect box = preserveAspect ? squareIn(r) : r;
  const Frame f = frameOf(box, rotationDeg);
  if (f.size.x <= 0 || f.size.y <= 0) return;
  const float cell = static_cast<float>(icons_.cell);
  // A 64-texel cell drawn 32 pixels wide gives 0.5. The two axes differ when the aspect is not
  // preserved.
  const Vec2 k = f.size / cell;  // pixels per texel of the cell
  scratch_.clear();
  if (auto round = icons_.rounds.find(name); round != icons_.rounds.end()) {
    // A disc or ring: the shape itself, in texels of its cell, with the soft edge the cell's texels
    // would give it (a little over a texel, or over a pixel where the icon is drawn smaller than that).
    const float ramp = 1.6f * std::max(1.0f, 1.0f / std::min(k.x, k.y));
    // The shape is built in texels and its points are then scaled to frame pixels, but its radii
    // and ramp stay in texels. Passing 1 / k as the shape scale brings the offsets back to texels,
    // which also makes a stretched disc an ellipse. At k = 0.5 the ramp is 3.2 texels, or 1.6
    // pixels.
    uigeo::annulus(Vec2(cell * 0.5f), round->second.x, round->second.y, ramp, scratch_);
    for (uigeo::Piece& p : scratch_) {
      for (int i = 0; i < p.poly.n; ++i) p.poly.v[i] *= k;
      p.centre *= k;
    }
    drawShapes(f, nullptr, c, 0, 0, mode, amount, flags, Vec2(1) / k);
    return;
  }
  // Only the part of the cell that is not clear, with room for what a shrunk icon's filtering spreads.
  Vec4 b = icons_.bounds.at(name);
  // Empty bounds mean there is nothing to draw in the cell.
  if (b.z <= b.x || b.w <= b.y) return;
  // Two screen pixels, expressed as a fraction of the cell: k = 0.5 with 64 texels gives 4 / 64 =
  // 0.0625. The clamp below keeps the quad inside its own cell, away from its neighbours in the
  // atlas.
  const float spare = std::min(k.x, k.y) < 1 ? 2.0f / std::min(k.x, k.y) / cell : 0.0f;
  b = Vec4(std::max(0.0f, b.x - spare), std::max(0.0f, b.y - spare), std::min(1.0f, b.z + spare),
           std::min(1.0f, b.w + spare));
  uigeo::Piece q;
  // The bounds count y from the top of the cell and the frame from the bottom, hence 1 - y.
  q.poly.add({b.x * f.size.x, (1 - b.w) * f.size.y});
  q.poly.add({b.z * f.size.x, (1 - b.w) * f.size.y});
  q.poly.add({b.z * f.size.x, (1 - b.y) * f.size.y});
  q.poly.add({b.x * f.size.x, (1 - b.y) * f.size.y});
  scratch_.push_back(q);
  const Vec4& t = it->second;  // v runs from the top
  // These are the uvs of the whole cell, not of the trimmed quad; drawShapes() interpolates them
  // by position, so trimming does not shift the picture.
  const Vec2 uv[4] = {{t.x, t.w}, {t.z, t.w}, {t.z, t.y}, {t.x, t.y}};
  drawShapes(f, uv, c, iconTex_, std::min(k.x, k.y) >= 0.999f ? linear_ : mipmapped_, mode, amount, flags);
}

// A wrap width of 0 sets no limit, as in text() without wrapping. The result is the widest line by
// the height of all lines.
Vec2 UIRenderer::measure(const std::string& s, float sizePx, bool bold) const {
  auto lines = font_.wrap(s, sizePx, bold, 0);
  float w = 0;
  for (auto& l : lines) w = std::max(w, font_.width(l, sizePx, bold));
  return {w, font_.lineHeight(sizePx) * static_cast<float>(lines.size())};
}

void UIRenderer::text(const std::string& s, const Rect& r, float sizePx, const Color& c, TextAlign align, bool bold,
                      bool wrap, bool shadow) {
  if (s.empty() || sizePx <= 0.5f || c.a <= 0.002f) return;
  std::vector<std::string> lines = font_.wrap(s, sizePx, bold, wrap ? r.size().x : 0);
  const float lh = font_.lineHeight(sizePx);
  const float total = lh * static_cast<float>(lines.size());
  // Relies on the alignments being numbered in rows of three from the top left: 4 gives column 1
  // and row 1, the centre.
  int a = static_cast<int>(align);
  int col = a % 3, row = a / 3;  // 0 left / upper, 1 centre / middle, 2 right / lower
  // The top edge of the block of lines. Two lines of 20 centred in a rectangle from 0 to 100 give
  // 50 + 20 = 70, so the lines start at 70 and 50.
  float top = row == 0 ? r.max.y : row == 1 ? r.center().y + total * 0.5f : r.min.y + total;
  const Key key{fontTex_, sizePx >= kFontBakeSize ? linear_ : mipmapped_, false};
  // The shadow falls right and down by 6% of the size, but at least one pixel: 3 at size 50, 1 at
  // size 10.
  const float o = shadow ? std::max(1.0f, sizePx * 0.06f) : 0.0f;
  const Color shade(0, 0, 0, 0.55f * c.a);
  for (size_t i = 0; i < lines.size(); ++i) {
    float w = font_.width(lines[i], sizePx, bold);
    float x = col == 0 ? r.min.x : col == 1 ? r.center().x - w * 0.5f : r.max.x - w;
    // Baseline of the line in layout space; quads come with y growing downward from it.
    float baseline = top - lh * static_cast<float>(i) - font_.ascent(sizePx);
    glyphs_.clear();
    // Starting on a whole pixel keeps the glyphs from being blurred sideways by a fractional
    // position. The baseline is passed as 0 and added below, where y is flipped.
    font_.quads(lines[i], sizePx, bold, std::round(x), 0, glyphs_);
    // A line without glyphs still takes its height, since the baselines are worked out from the
    // line number.
    if (glyphs_.empty()) continue;
    Rect box{Vec2(1e30f), Vec2(-1e30f)};
    for (const Font::Quad& q : glyphs_) {
      box.min = glm::min(box.min, Vec2(q.x0, baseline - q.y1));
      box.max = glm::max(box.max, Vec2(q.x1, baseline - q.y0));
    }
    // The box must include the shadow, or batchFor() could let the text join a batch below
    // something its shadow overlaps.
    box.min.y -= o;
    box.max.x += o;
    if (!visible(box)) continue;
    std::vector<float>& v = batchFor(key, box).verts;
    auto emit = [&](Vec2 offset, const Color& color) {
      const float pr = color.r * color.a, pg = color.g * color.a, pb = color.b * color.a, pa = color.a;
      for (const Font::Quad& q : glyphs_) {
        const float x0 = q.x0 + offset.x, x1 = q.x1 + offset.x;
        const float y0 = baseline - q.y1 + offset.y, y1 = baseline - q.y0 + offset.y;
        // Bottom-left, bottom-right, top-right; bottom-left, top-right, top-left (atlas v runs down).
        const float corners[6][4] = {{x0, y0, q.u0, q.v1}, {x1, y0, q.u1, q.v1}, {x1, y1, q.u1, q.v0},
                                     {x0, y0, q.u0, q.v1}, {x1, y1, q.u1, q.v0}, {x0, y1, q.u0, q.v0}};
        // The last five values fill the offset and shape, which the shader for plain batches does
        // not read.
        for (const auto& k : corners) v.insert(v.end(), {k[0], k[1], k[2], k[3], pr, pg, pb, pa, 0, 0, 0, 0, 1});
      }
    };
    // Shadow and text go into one batch, and triangles are drawn in the order written, so the
    // shadow has to come first.
    if (shadow) emit({o, -o}, shade);
    emit({0, 0}, c);
  }
}

// Three passes over the components fix the layers whatever order they were added in: backgrounds
// and pictures, then sliders and joysticks, then text on top. Disabled components are skipped in
// each.
void UIRenderer::drawItem(const UI::DrawItem& it) {
  const GameObject& o = *it.object;
  const float s = it.scale;
  for (auto& comp : o.components()) {
    if (!comp->enabled()) continue;
    if (auto* p = dynamic_cast<const Panel*>(comp.get())) {
      // The outline is a larger rectangle beneath the panel, showing as a border 2 scaled units
      // wide. Its radius grows by the same 2 so that both corners share a centre.
      if (p->outline.a > 0) rect({it.rect.min - Vec2(2 * s), it.rect.max + Vec2(2 * s)}, mul(p->outline, it.multiply),
                                 (p->cornerRadius + 2) * s);
      Color c = mul(p->color, it.multiply);
      if (!p->icon.empty()) icon(p->icon, it.rect, c, FillMethod::None, 1, true, false, false);
      else rect(it.rect, c, p->cornerRadius * s);
    } else if (auto* im = dynamic_cast<const Image*>(comp.get())) {
      Color c = mul(mul(im->color, im->tint), it.multiply);
      if (!im->icon.empty()) {
        icon(im->icon, it.rect, c, im->fillMethod, im->fillAmount, im->fillClockwise, im->fillFromEnd,
             im->preserveAspect, im->rotation);
      } else {
        float flags = (im->fillClockwise ? 1.0f : 0.0f) + (im->fillFromEnd ? 2.0f : 0.0f);
        roundedQuad(it.rect, im->rotation, nullptr, c, 0, 0, im->cornerRadius * s, static_cast<int>(im->fillMethod),
                    im->fillAmount, flags);
      }
    } else if (auto* raw = dynamic_cast<const RawImage*>(comp.get())) {
      rawImage(*raw, it.rect, mul(raw->color, it.multiply), s);
    }
  }
  for (auto& comp : o.components()) {
    if (!comp->enabled()) continue;
    if (auto* sl = dynamic_cast<const Slider*>(comp.get())) {
      Color dim = sl->interactable ? it.multiply : mul(it.multiply, Color(0.6f, 0.6f, 0.6f, 0.6f));
      float h = it.rect.size().y;
      // The track is 36% of the control's height about its middle: a height of 50 gives 18, with
      // ends rounded by 9.
      Rect track{{it.rect.min.x, it.rect.center().y - h * 0.18f}, {it.rect.max.x, it.rect.center().y + h * 0.18f}};
      rect(track, mul(sl->trackColor, dim), h * 0.18f);
      float x = math::lerp(it.rect.min.x, it.rect.max.x, sl->normalizedValue());
      // At the lowest value this has no width and is dropped by roundedQuad(), leaving just the
      // track and the knob.
      rect({track.min, {x, track.max.y}}, mul(sl->fillColor, dim), h * 0.18f);
      float kr = h * 0.5f;
      icon("circle", {{x - kr, it.rect.center().y - kr}, {x + kr, it.rect.center().y + kr}}, mul(sl->knobColor, dim));
    } else if (auto* j = dynamic_cast<const Joystick*>(comp.get())) {
      Rect base = squareIn(it.rect);
      // While dragged, a floating joystick is drawn about its current centre instead of its
      // rectangle, at the same size.
      if (j->floating && j->dragging()) base = {j->center() - base.size() * 0.5f, j->center() + base.size() * 0.5f};
      icon("circle", base, mul(j->baseColor, it.multiply));
      icon("ring", base, mul(Color(1, 1, 1, j->baseColor.a * 1.6f), it.multiply));
      float travel = j->radius * s;
      // The knob moves by value() times the scaled radius, so a value of length 1 puts it a full
      // radius from the centre.
      Vec2 c = base.center() + j->value() * travel;
      float kr = base.size().x * 0.22f;
      icon("circle", {c - Vec2(kr), c + Vec2(kr)}, mul(j->knobColor, it.multiply));
    }
  }
  for (auto& comp : o.components()) {
    if (!comp->enabled()) continue;
    if (auto* t = dynamic_cast<const Text*>(comp.get()))
      text(t->text, it.rect, t->fontSize * s, mul(t->color, it.multiply), t->alignment, t->bold, t->wrap, t->shadow);
  }
}

// Items are drawn in the order collected, and the focus frame comes last so that it lies over the
// widgets.
void UIRenderer::drawWorldUI(World& w) {
  std::vector<UI::DrawItem> items;
  UI::collect(w, items);
  for (const UI::DrawItem& it : items) drawItem(it);
  // The keyboard and controller focus: a bright frame around the focused control.
  if (GameObject* f = UI::focused(w); f && UI::focusVisible()) {
    const float s = UI::scaleOf(*f);
    const Rect r = UI::rectOf(*f);
    // The frame starts 5 units out and is 4 thick, leaving 1 unit clear around the control. The
    // bars overlap at the corners, which does not show because the colour is opaque.
    const float gap = 5 * s, t = 4 * s;
    const Color c(1.0f, 0.84f, 0.2f, 1);
    const Vec2 lo = r.min - Vec2(gap), hi = r.max + Vec2(gap);
    rect({{lo.x, lo.y}, {hi.x, lo.y + t}}, c);
    rect({{lo.x, hi.y - t}, {hi.x, hi.y}}, c);
    rect({{lo.x, lo.y}, {lo.x + t, hi.y}}, c);
    rect({{hi.x - t, lo.y}, {hi.x, hi.y}}, c);
  }
}

// Sends the gathered batches to GL in the order they were opened. They are kept until the next
// begin(), so a second call would draw them again.
void UIRenderer::end() {
  drawCalls_ = 0;
  triangles_ = 0;
  size_t total = 0;
  for (int i = 0; i < used_; ++i) total += batches_[i].verts.size();
  // With nothing gathered, the GL state is left as it was.
  if (total == 0) return;
  // One buffer for the whole frame, given new storage each time so that llvmpipe need not wait for the
  // draws that read the last one.
  upload_.clear();
  upload_.reserve(total);
  for (int i = 0; i < used_; ++i) upload_.insert(upload_.end(), batches_[i].verts.begin(), batches_[i].verts.end());
  // Depth testing and culling stay off afterwards; blending, the vertex array and the sampler are
  // reset at the end.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Colours and textures are already multiplied by alpha, so the source factor is GL_ONE;
  // GL_SRC_ALPHA would apply alpha twice and darken soft edges.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_.size() * sizeof(float)), upload_.data(),
               GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  // What is bound so far, to skip repeated calls. init() refuses a program with id 0, so the first
  // batch drawn always sets its program.
  GLuint program = 0, texture = 0, sampler = 0;
  GLint first = 0;
  for (int i = 0; i < used_; ++i) {
    const Batch& b = batches_[i];
    const GLsizei count = static_cast<GLsizei>(b.verts.size() / kFloats);
    if (count == 0) continue;
    const Program& p = programs_[(b.key.texture ? 1 : 0) + (b.key.round ? 2 : 0)];
    if (p.id != program) {
      program = p.id;
      glUseProgram(p.id);
      // Uniforms belong to a program, and the window may have been resized since it was last used,
      // so the size is set at each switch.
      glUniform2f(p.screen, static_cast<float>(width_), static_cast<float>(height_));
      if (p.texture >= 0) glUniform1i(p.texture, 0);
    }
    // Flat batches sample nothing, so they leave the last texture and sampler bound for a later
    // textured batch to reuse.
    if (b.key.texture && b.key.texture != texture) {
      texture = b.key.texture;
      glBindTexture(GL_TEXTURE_2D, texture);
    }
    if (b.key.texture && b.key.sampler != sampler) {
      sampler = b.key.sampler;
      glBindSampler(0, sampler);
    }
    glDrawArrays(GL_TRIANGLES, first, count);
    // Batches lie end to end in the buffer in this same order, so the running count is where the
    // next one starts.
    first += count;
    ++drawCalls_;
    triangles_ += count / 3;
  }
  // A sampler left on unit 0 would override the filters of textures that other code draws with.
  glBindSampler(0, 0);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

}  // namespace sky::render
