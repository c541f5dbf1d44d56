// The font atlas: Basic Latin and Latin-1 of both faces packed at one size; other sizes scale it.
#include "render/font.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <fstream>
#include <iterator>

namespace sky::render {
namespace {

// Loads a regular and a bold face, packs their glyphs into one coverage bitmap at a single size,
// and answers measuring, line breaking and quad requests from that bake. load has to succeed
// first: it fills the glyph records and metrics and sets loaded_, without which width returns 0
// and quads adds nothing. Text goes through decodeUtf8 to codepoints, each looked up by
// Impl::glyph, and the results are scaled by size / kBakeSize. wrap measures with width, which
// uses the same glyph records as quads.
constexpr float kBakeSize = 48;
// Covers 32 to 126 and 160 to 255; the control codes between them have no glyph.
constexpr int kRanges[][2] = {{32, 95}, {160, 96}};  // first codepoint, count

// A file that cannot be opened gives an empty result, the same as an empty file; load reports both
// as unreadable.
std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

struct Font::Impl {
  std::vector<unsigned char> files[2];
  // 96 is the larger of the two counts in kRanges. A longer range needs more room here, as packing
  // writes one record per codepoint.
  stbtt_packedchar chars[2][2][96];  // face, range, glyph
  float ascent = 0, descent = 0, lineGap = 0;  // at the bake size

  // Returns the start of the range's records and puts the position in `index`, because
  // stbtt_GetPackedQuad takes the two separately. Codepoint 233 is found in the second range at
  // 233 - 160 = 73.
  const stbtt_packedchar* glyph(uint32_t cp, bool bold, int& index) const {
    for (int r = 0; r < 2; ++r) {
      uint32_t first = static_cast<uint32_t>(kRanges[r][0]);
      if (cp >= first && cp < first + static_cast<uint32_t>(kRanges[r][1])) {
        index = static_cast<int>(cp - first);
        return chars[bold ? 1 : 0][r];
      }
    }
    // Codepoints outside both ranges show as a question mark, record 63 - 32 = 31 of the first
    // range.
    index = '?' - 32;
    return chars[bold ? 1 : 0][0];
  }
};

Font::Font() : impl_(new Impl()) {}
// The raw pointer is owned here; a copied Font would delete it twice, hence the deleted copy
// operations.
Font::~Font() { delete impl_; }

bool Font::load(const std::string& regularPath, const std::string& boldPath, std::string& error) {
  const std::string paths[2] = {regularPath, boldPath};
  for (int f = 0; f < 2; ++f) {
    impl_->files[f] = readFile(paths[f]);
    if (impl_->files[f].empty()) {
      error = "cannot read the font " + paths[f];
      return false;
    }
  }
  width_ = 2048;
  height_ = 1024;
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  stbtt_pack_context pc;
  // Two pixels of padding keep neighbouring glyphs from bleeding into each other when the atlas is
  // sampled with filtering.
  if (!stbtt_PackBegin(&pc, pixels_.data(), width_, height_, 0, 2, nullptr)) {
    error = "cannot start packing the font atlas";
    return false;
  }
  // Has to come before the ranges are packed, as it only affects those packed after it.
  stbtt_PackSetOversampling(&pc, 2, 1);
  for (int f = 0; f < 2; ++f)
    for (int r = 0; r < 2; ++r)
      if (!stbtt_PackFontRange(&pc, impl_->files[f].data(), 0, kBakeSize, kRanges[r][0], kRanges[r][1],
                               impl_->chars[f][r])) {
        // Frees the packer's working memory, which the early return would otherwise leak.
        stbtt_PackEnd(&pc);
        error = "the font " + paths[f] + " does not fit the atlas or is broken";
        return false;
      }
  stbtt_PackEnd(&pc);
  stbtt_fontinfo info;
  // Line metrics come from the regular face alone, so bold text shares its line height and
  // baseline.
  if (!stbtt_InitFont(&info, impl_->files[0].data(), stbtt_GetFontOffsetForIndex(impl_->files[0].data(), 0))) {
    error = "the font " + regularPath + " is broken";
    return false;
  }
  int a, d, g;
  stbtt_GetFontVMetrics(&info, &a, &d, &g);
  float s = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  impl_->ascent = a * s;
  impl_->descent = d * s;
  impl_->lineGap = g * s;
  loaded_ = true;
  return true;
}

float Font::lineHeight(float size) const {
  // stb_truetype gives descent as a negative number below the baseline, so subtracting it adds to
  // the height.
  return (impl_->ascent - impl_->descent + impl_->lineGap) * size / kBakeSize;
}
float Font::ascent(float size) const { return impl_->ascent * size / kBakeSize; }

std::vector<uint32_t> Font::decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits of the first byte tell how many continuation bytes follow: 0xC3 starts with
    // 110, so one.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {  // a stray continuation byte
      out.push_back('?');
      ++i;
      continue;
    }
    // Keeps the payload bits of the first byte. For C3 A9 that is 3, and the loop makes it (3 <<
    // 6) | 0x29 = 233.
    uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    }
    out.push_back(ok ? cp : '?');
    // A broken sequence skips one byte only, so a good character right after it survives: C3
    // followed by 'A' gives '?' and 'A'.
    i += ok ? extra + 1 : 1;
  }
  return out;
}

float Font::width(const std::string& utf8, float size, bool bold) const {
  if (!loaded_) return 0;
  float w = 0;
  for (uint32_t cp : decodeUtf8(utf8)) {
    int idx;
    const stbtt_packedchar* g = impl_->glyph(cp, bold, idx);
    w += g[idx].xadvance;
  }
  return w * size / kBakeSize;
}

std::vector<std::string> Font::wrap(const std::string& utf8, float size, bool bold, float maxWidth) const {
  std::vector<std::string> lines;
  size_t start = 0;
  // The `<=` lets empty text give one empty line, and a newline at the end give an empty last
  // line.
  while (start <= utf8.size()) {
    size_t nl = utf8.find('\n', start);
    std::string para = utf8.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (maxWidth <= 0 || width(para, size, bold) <= maxWidth) {
      lines.push_back(para);
    } else {
      std::string line;
      size_t i = 0;
      while (i < para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        // Only a line that already holds something is broken, so a word wider than the limit gets
        // a line to itself.
        if (!line.empty() && width(candidate, size, bold) > maxWidth) {
          lines.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

void Font::quads(const std::string& utf8, float size, bool bold, float x, float y, std::vector<Quad>& out) const {
  if (!loaded_) return;
  const float k = size / kBakeSize;
  float pen = 0;
  for (uint32_t cp : decodeUtf8(utf8)) {
    int idx;
    const stbtt_packedchar* g = impl_->glyph(cp, bold, idx);
    float gx = 0, gy = 0;
    stbtt_aligned_quad q;
    // The pen passed in starts at 0 for each glyph, so gx comes back as the advance in bake-size
    // pixels. The final 0 turns off snapping to whole pixels, which would be wrong once the quad
    // is scaled.
    stbtt_GetPackedQuad(g, width_, height_, idx, &gx, &gy, &q, 0);
    // A space moves the pen but needs no quad. At size 24 k is 0.5, so with x = 100, a pen of 60
    // and q.x0 of 2 the left edge is 100 + 62 * 0.5 = 131.
    if (cp != ' ')
      out.push_back({x + (pen + q.x0) * k, y + q.y0 * k, x + (pen + q.x1) * k, y + q.y1 * k, q.s0, q.t0, q.s1, q.t1});
    pen += gx;
  }
}

}  // namespace sky::render
