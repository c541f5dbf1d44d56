// UI drawing: rounded rectangles, icons with fills, text, sliders and joysticks as textured quads.
#include "render/ui_renderer.h"

#include <algorithm>
#include <cmath>

namespace sky::render {
namespace {

const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

constexpr int kFloats = 17;  // pos 2, uv 2, local 2, colour 4, fill 4, size 2, kind 1

const char* kVS = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec2 a_local;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_fill;
layout(location = 5) in vec2 a_size;
layout(location = 6) in float a_kind;
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_local;
out vec4 v_color;
out vec4 v_fill;
out vec2 v_size;
out float v_kind;
void main() {
  v_uv = a_uv;
  v_local = a_local;
  v_color = a_color;
  v_fill = a_fill;
  v_size = a_size;
  v_kind = a_kind;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Compiled once per kind of quad (KIND 0 icon atlas, 1 font, 2 a made picture; RADIAL for the clock
// fill): llvmpipe runs every branch of a shader for every pixel, so one shader for all kinds would
// sample all three textures everywhere.
const char* kFS = R"(
precision highp float;
in vec2 v_uv;
in vec2 v_local;
in vec4 v_color;
in vec4 v_fill;  // mode, amount, flags (1 clockwise, 2 from the end), corner radius in pixels
in vec2 v_size;
in float v_kind;  // 0 icon atlas, 1 font, 2 a made picture
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
  vec4 c = v_color;
#if KIND == 1
  c.a *= texture(u_texture, v_uv).r;  // glyphs: no corners, no fill
#else
  c *= texture(u_texture, v_uv);
  float r = min(v_fill.w, 0.5 * min(v_size.x, v_size.y));
  if (r > 0.0) {
    vec2 p = v_local * v_size;
    vec2 q = min(p, v_size - p);
    if (q.x < r && q.y < r) c.a *= clamp(r - length(vec2(r) - q) + 0.5, 0.0, 1.0);
  }
  int mode = int(v_fill.x + 0.5);
  float amount = v_fill.y;
  bool clockwise = mod(v_fill.z, 2.0) >= 1.0;
  bool fromEnd = v_fill.z >= 2.0;
  if (mode == 1 && (fromEnd ? 1.0 - v_local.x : v_local.x) > amount) discard;
  if (mode == 2 && (fromEnd ? 1.0 - v_local.y : v_local.y) > amount) discard;
#if RADIAL
  if (mode == 3 && amount < 1.0) {
    vec2 d = v_local - 0.5;
    float t = atan(d.x, d.y) / 6.2831853;  // 0 at twelve o'clock, growing clockwise
    if (t < 0.0) t += 1.0;
    if (!clockwise) t = 1.0 - t;
    if (t > amount) discard;
  }
#endif
#endif
  if (c.a < 0.003) discard;
  o_color = c;
}
)";

Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Rect squareIn(const Rect& r) {
  Vec2 s = r.size();
  float side = std::min(s.x, s.y);
  Vec2 c = r.center();
  return {c - Vec2(side * 0.5f), c + Vec2(side * 0.5f)};
}

}  // namespace

UIRenderer::UIRenderer() = default;

UIRenderer::~UIRenderer() {
  for (const Program& p : programs_)
    if (p.id) glDeleteProgram(p.id);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  GLuint tex[2] = {iconTex_, fontTex_};
  glDeleteTextures(2, tex);
  for (auto& [key, p] : pictures_) glDeleteTextures(1, &p.texture);
}

bool UIRenderer::init(std::string& error) {
  std::string e;
  for (int v = 0; v < kVariants; ++v) {
    const int kind = v == kFontQuads ? 1 : v == kPictureQuads ? 2 : 0;
    const std::string fs = "#version 300 es\n#define KIND " + std::to_string(kind) + "\n#define RADIAL " +
                           (v == kRadialQuads ? "1" : "0") + "\n" + kFS;
    Program& p = programs_[v];
    p.id = buildProgram(kVS, fs.c_str(), e);
    if (!p.id) return error = e, false;
    p.screen = uniform(p.id, "u_screen");
    p.texture = uniform(p.id, "u_texture");
  }
  if (!font_.load(kRegularFont, kBoldFont, e)) return error = e, false;
  icons_ = buildIconAtlas(64);

  glGenTextures(1, &iconTex_);
  glBindTexture(GL_TEXTURE_2D, iconTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, icons_.width, icons_.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, icons_.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenerateMipmap(GL_TEXTURE_2D);

  glGenTextures(1, &fontTex_);
  glBindTexture(GL_TEXTURE_2D, fontTex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.atlasWidth(), font_.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
               font_.atlas().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenerateMipmap(GL_TEXTURE_2D);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = kFloats * sizeof(float);
  const int sizes[7] = {2, 2, 2, 4, 4, 2, 1};
  size_t offset = 0;
  for (int i = 0; i < 7; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
    offset += sizes[i];
  }
  glBindVertexArray(0);
  return true;
}

void UIRenderer::begin(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  verts_.clear();
  drawCalls_ = 0;
  boundPicture_ = 0;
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

GLuint UIRenderer::pictureTexture(const std::shared_ptr<const PixelImage>& p) {
  if (!p || p->width <= 0 || p->height <= 0 ||
      p->rgba.size() < static_cast<size_t>(p->width) * static_cast<size_t>(p->height) * 4)
    return 0;
  auto it = pictures_.find(p.get());
  // A freed picture's address may come back for a new one: its texture is made again.
  if (it != pictures_.end() && it->second.source.lock() == p) return it->second.texture;
  GLuint tex = it != pictures_.end() ? it->second.texture : 0;
  if (!tex) glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p->width, p->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p->rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenerateMipmap(GL_TEXTURE_2D);
  pictures_[p.get()] = {p, tex};
  return tex;
}

void UIRenderer::quad(const Rect& r, const Vec4& uv, const Color& c, float mode, float amount, float flags,
                      float radius, float kind, float rotationDeg) {
  // uv rows run from the top.
  const Vec2 corners[4] = {{uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}, {uv.x, uv.y}};
  quadUV(r, corners, c, mode, amount, flags, radius, kind, rotationDeg);
}

void UIRenderer::quadUV(const Rect& r, const Vec2 (&uv)[4], const Color& c, float mode, float amount, float flags,
                        float radius, float kind, float rotationDeg) {
  if (c.a <= 0.002f) return;
  Vec2 size = r.size();
  if (size.x <= 0 || size.y <= 0) return;
  // Quads of one kind go in one draw; the order of drawing stays.
  const int variant = kind > 1.5f ? kPictureQuads
                      : kind > 0.5f ? kFontQuads
                      : (mode > 2.5f && amount < 1.0f) ? kRadialQuads : kAtlasQuads;
  if (variant != variant_) {
    flush();
    variant_ = variant;
  }
  // Corners: bottom-left, bottom-right, top-right, top-left, turned about the centre.
  Vec2 p[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  if (rotationDeg != 0) {
    const float a = rotationDeg * math::kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
    const Vec2 o = r.center();
    for (Vec2& q : p) {
      const Vec2 d = q - o;
      q = o + Vec2(cs * d.x - sn * d.y, sn * d.x + cs * d.y);
    }
  }
  const float lx[4] = {0, 1, 1, 0};
  const float ly[4] = {0, 0, 1, 1};
  for (int i : {0, 1, 2, 0, 2, 3})
    verts_.insert(verts_.end(), {p[i].x, p[i].y, uv[i].x, uv[i].y, lx[i], ly[i], c.r, c.g, c.b, c.a, mode, amount,
                                 flags, radius, size.x, size.y, kind});
}

void UIRenderer::rawImage(const RawImage& im, const Rect& r, const Color& c, float scale) {
  GLuint tex = pictureTexture(im.picture);
  if (!tex) {  // no picture: its colour, so that something shows
    rect(r, c, im.cornerRadius * scale);
    return;
  }
  if (tex != boundPicture_) {
    flush();
    boundPicture_ = tex;
  }
  const std::array<Vec2, 4> c4 = im.cornerUVs();
  const Vec2 uv[4] = {c4[0], c4[1], c4[2], c4[3]};
  quadUV(r, uv, c, 0, 1, 0, im.cornerRadius * scale, 2, 0);
}

void UIRenderer::rect(const Rect& r, const Color& c, float radius) {
  quad(r, icons_.white, c, 0, 1, 0, radius, 0);
}

void UIRenderer::icon(const std::string& name, const Rect& r, const Color& c, FillMethod fill, float amount,
                      bool clockwise, bool fromEnd, bool preserveAspect, float rotationDeg) {
  auto it = icons_.uv.find(name);
  Rect box = preserveAspect ? squareIn(r) : r;
  float flags = (clockwise ? 1.0f : 0.0f) + (fromEnd ? 2.0f : 0.0f);
  if (it == icons_.uv.end()) {  // unknown icon: a plain rectangle, so that something shows
    quad(r, icons_.white, c, static_cast<float>(fill), math::clamp01(amount), flags, 0, 0, rotationDeg);
    return;
  }
  quad(box, it->second, c, static_cast<float>(fill), math::clamp01(amount), flags, 0, 0, rotationDeg);
}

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
  int a = static_cast<int>(align);
  int col = a % 3, row = a / 3;  // 0 left / upper, 1 centre / middle, 2 right / lower
  float top = row == 0 ? r.max.y : row == 1 ? r.center().y + total * 0.5f : r.min.y + total;
  std::vector<Font::Quad> qs;
  for (size_t i = 0; i < lines.size(); ++i) {
    float w = font_.width(lines[i], sizePx, bold);
    float x = col == 0 ? r.min.x : col == 1 ? r.center().x - w * 0.5f : r.max.x - w;
    // Baseline of the line in layout space; quads come with y growing downward from it.
    float baseline = top - lh * static_cast<float>(i) - font_.ascent(sizePx);
    qs.clear();
    font_.quads(lines[i], sizePx, bold, std::round(x), 0, qs);
    auto emit = [&](Vec2 offset, const Color& color) {
      for (const Font::Quad& q : qs) {
        Rect gr{{q.x0 + offset.x, baseline - q.y1 + offset.y}, {q.x1 + offset.x, baseline - q.y0 + offset.y}};
        quad(gr, Vec4(q.u0, q.v0, q.u1, q.v1), color, 0, 1, 0, 0, 1);
      }
    };
    if (shadow) {
      float o = std::max(1.0f, sizePx * 0.06f);
      emit({o, -o}, Color(0, 0, 0, 0.55f * c.a));
    }
    emit({0, 0}, c);
  }
}

void UIRenderer::drawItem(const UI::DrawItem& it) {
  const GameObject& o = *it.object;
  const float s = it.scale;
  for (auto& comp : o.components()) {
    if (!comp->enabled()) continue;
    if (auto* p = dynamic_cast<const Panel*>(comp.get())) {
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
        quad(it.rect, icons_.white, c, static_cast<float>(im->fillMethod), math::clamp01(im->fillAmount), flags,
             im->cornerRadius * s, 0, im->rotation);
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
      Rect track{{it.rect.min.x, it.rect.center().y - h * 0.18f}, {it.rect.max.x, it.rect.center().y + h * 0.18f}};
      rect(track, mul(sl->trackColor, dim), h * 0.18f);
      float x = math::lerp(it.rect.min.x, it.rect.max.x, sl->normalizedValue());
      rect({track.min, {x, track.max.y}}, mul(sl->fillColor, dim), h * 0.18f);
      float kr = h * 0.5f;
      icon("circle", {{x - kr, it.rect.center().y - kr}, {x + kr, it.rect.center().y + kr}}, mul(sl->knobColor, dim));
    } else if (auto* j = dynamic_cast<const Joystick*>(comp.get())) {
      Rect base = squareIn(it.rect);
      if (j->floating && j->dragging()) base = {j->center() - base.size() * 0.5f, j->center() + base.size() * 0.5f};
      icon("circle", base, mul(j->baseColor, it.multiply));
      icon("ring", base, mul(Color(1, 1, 1, j->baseColor.a * 1.6f), it.multiply));
      float travel = j->radius * s;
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

void UIRenderer::drawWorldUI(World& w) {
  std::vector<UI::DrawItem> items;
  UI::collect(w, items);
  for (const UI::DrawItem& it : items) drawItem(it);
  // The keyboard and controller focus: a bright frame around the focused control.
  if (GameObject* f = UI::focused(w); f && UI::focusVisible()) {
    const float s = UI::scaleOf(*f);
    const Rect r = UI::rectOf(*f);
    const float gap = 5 * s, t = 4 * s;
    const Color c(1.0f, 0.84f, 0.2f, 1);
    const Vec2 lo = r.min - Vec2(gap), hi = r.max + Vec2(gap);
    rect({{lo.x, lo.y}, {hi.x, lo.y + t}}, c);
    rect({{lo.x, hi.y - t}, {hi.x, hi.y}}, c);
    rect({{lo.x, lo.y}, {lo.x + t, hi.y}}, c);
    rect({{hi.x - t, lo.y}, {hi.x, hi.y}}, c);
  }
}

void UIRenderer::end() {
  flush();
  boundPicture_ = 0;
}

void UIRenderer::flush() {
  if (verts_.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const Program& p = programs_[variant_];
  glUseProgram(p.id);
  glUniform2f(p.screen, static_cast<float>(width_), static_cast<float>(height_));
  glActiveTexture(GL_TEXTURE0);
  GLuint tex = variant_ == kFontQuads ? fontTex_ : variant_ == kPictureQuads && boundPicture_ ? boundPicture_ : iconTex_;
  glBindTexture(GL_TEXTURE_2D, tex);
  glUniform1i(p.texture, 0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * sizeof(float)), verts_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts_.size() / kFloats));
  ++drawCalls_;
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  verts_.clear();
}

}  // namespace sky::render
