// The material library and the references that name its entries or write colours out.
#include "platform/render_components.h"

#include <cctype>
#include <map>
#include <set>

namespace sky {
namespace {

Material mat(const char* name, Color c, Color e = Color::black(), MaterialPattern p = MaterialPattern::None,
             bool unlit = false) {
  Material m;
  m.name = name;
  m.color = c;
  m.emissive = e;
  m.pattern = p;
  m.unlit = unlit;
  return m;
}

std::map<std::string, Material>& library() {
  // Filled once, by the first caller. Map entries do not move when others are added, so pointers
  // handed out by Materials::find outlast later definitions.
  static std::map<std::string, Material> lib = [] {
    std::map<std::string, Material> l;
    // The key is the material's own name, so a repeated name replaces the earlier entry.
    auto put = [&](Material m) { l[m.name] = m; };
    // An ordinary entry: resolve does not fall back to it for unknown names.
    put(mat("default", {0.8f, 0.8f, 0.8f}));
    // People.
    put(mat("skin", {0.87f, 0.68f, 0.52f}));
    put(mat("skin_dark", {0.55f, 0.38f, 0.26f}));
    put(mat("hair", {0.22f, 0.14f, 0.09f}));
    put(mat("cloth_blue", {0.18f, 0.32f, 0.7f}));
    put(mat("cloth_red", {0.75f, 0.14f, 0.12f}));
    put(mat("cloth_grey", {0.45f, 0.46f, 0.5f}));
    put(mat("cloth_dark", {0.14f, 0.15f, 0.2f}));
    put(mat("police_uniform", {0.1f, 0.16f, 0.35f}));
    // Hero suits, one per hero.
    put(mat("hero1_suit", {0.8f, 0.1f, 0.12f}));
    put(mat("hero2_suit", {0.12f, 0.3f, 0.85f}));
    put(mat("hero3_suit", {0.95f, 0.45f, 0.05f}));
    put(mat("hero4_suit", {0.95f, 0.85f, 0.15f}));
    put(mat("hero5_suit", {0.15f, 0.65f, 0.3f}));
    // City.
    put(mat("concrete", {0.7f, 0.69f, 0.66f}, Color::black(), MaterialPattern::Windows));
    put(mat("brick", {0.62f, 0.33f, 0.25f}, Color::black(), MaterialPattern::Windows));
    put(mat("glass_tower", {0.42f, 0.58f, 0.7f}, Color::black(), MaterialPattern::Windows));
    put(mat("sandstone", {0.83f, 0.74f, 0.56f}, Color::black(), MaterialPattern::Windows));
    put(mat("roof", {0.36f, 0.36f, 0.38f}));
    put(mat("road", {0.27f, 0.27f, 0.29f}));
    put(mat("road_marking", {0.92f, 0.9f, 0.8f}));
    put(mat("sidewalk", {0.6f, 0.59f, 0.57f}));
    put(mat("grass", {0.33f, 0.55f, 0.25f}));
    put(mat("water", {0.2f, 0.42f, 0.62f}));
    put(mat("tree_leaves", {0.2f, 0.5f, 0.22f}));
    put(mat("tree_trunk", {0.4f, 0.27f, 0.16f}));
    put(mat("metal", {0.5f, 0.52f, 0.55f}));
    // The second colour is the emissive one. The lamp, headlight and siren entries glow but stay
    // lit, unlike the glow_ ones below.
    put(mat("lamp", {1, 0.95f, 0.75f}, {1, 0.9f, 0.6f}));
    // Vehicles.
    put(mat("car_red", {0.75f, 0.1f, 0.1f}));
    put(mat("car_blue", {0.15f, 0.3f, 0.7f}));
    put(mat("car_white", {0.9f, 0.9f, 0.9f}));
    put(mat("car_black", {0.1f, 0.1f, 0.12f}));
    put(mat("taxi_yellow", {0.98f, 0.78f, 0.1f}));
    put(mat("bus_orange", {0.95f, 0.5f, 0.1f}));
    put(mat("ambulance_white", {0.95f, 0.95f, 0.93f}));
    put(mat("police_blue", {0.12f, 0.2f, 0.5f}));
    put(mat("garbage_green", {0.25f, 0.45f, 0.22f}));
    put(mat("army_green", {0.33f, 0.4f, 0.24f}));
    put(mat("window_glass", {0.18f, 0.24f, 0.3f}));
    put(mat("tyre", {0.08f, 0.08f, 0.09f}));
    put(mat("headlight", {1, 1, 0.85f}, {1, 1, 0.8f}));
    put(mat("siren_red", {1, 0.1f, 0.1f}, {1, 0.1f, 0.05f}));
    put(mat("siren_blue", {0.1f, 0.3f, 1}, {0.1f, 0.3f, 1}));
    // Effects and markers.
    put(mat("glow_yellow", {1, 0.9f, 0.2f}, {1, 0.85f, 0.2f}, MaterialPattern::None, true));
    // The pattern has to be spelled out here because the unlit flag comes after it.
    put(mat("glow_green", {0.2f, 1, 0.3f}, {0.2f, 1, 0.3f}, MaterialPattern::None, true));
    put(mat("glow_red", {1, 0.2f, 0.15f}, {1, 0.2f, 0.1f}, MaterialPattern::None, true));
    put(mat("glow_blue", {0.3f, 0.6f, 1}, {0.3f, 0.6f, 1}, MaterialPattern::None, true));
    // A faint emission on a lit material, so ice still takes shading.
    put(mat("ice", {0.7f, 0.88f, 1}, {0.1f, 0.15f, 0.2f}));
    put(mat("fire", {1, 0.45f, 0.1f}, {1, 0.4f, 0.05f}, MaterialPattern::None, true));
    return l;
  }();
  return lib;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // The cast to unsigned char matters because tolower is undefined for negative char values. 'B'
  // becomes 'b' and gives 11.
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "#rrggbb", "#rrggbbaa", either with a trailing "!" for a glowing colour.
bool parseLiteral(const std::string& ref, Material& out) {
  // Seven characters is the shortest literal, "#rrggbb", and the size test also guards the read of
  // the first character.
  if (ref.size() < 7 || ref[0] != '#') return false;
  std::string hex = ref.substr(1);
  bool glow = !hex.empty() && hex.back() == '!';
  if (glow) hex.pop_back();
  // Measured after the "!" is gone: "#12345!" passes the first length test but is refused here
  // with five digits.
  if (hex.size() != 6 && hex.size() != 8) return false;
  // Alpha stays 1 when just six digits are given.
  float v[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // Two digits make one channel: "80" is 8 * 16 + 0 = 128, or about 0.502.
    v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  // Written after every digit has passed, so a refused literal leaves the caller's material
  // untouched.
  out = Material{};
  out.name = ref;
  out.color = Color(v[0], v[1], v[2], v[3]);
  // The glow repeats the colour but keeps alpha 1 even for a translucent literal. The material is
  // not made unlit.
  if (glow) out.emissive = Color(v[0], v[1], v[2], 1);
  return true;
}

}  // namespace

void Materials::define(Material m) {
  std::string name = m.name;
  // An existing entry is assigned in place, so pointers from an earlier find see the new values.
  library()[name] = std::move(m);
}

const Material* Materials::find(const std::string& name) {
  // Matches the exact name, case included, and does not read colour literals.
  auto& lib = library();
  auto it = lib.find(name);
  return it == lib.end() ? nullptr : &it->second;
}

bool Materials::valid(const std::string& ref) {
  Material m;
  // Takes the same two steps as resolve, in the same order, but logs nothing for a bad reference.
  return find(ref) || parseLiteral(ref, m);
}

Material Materials::resolve(const std::string& ref) {
  // Returns a copy, so changing the result does not touch the library. A library entry wins over a
  // literal of the same text.
  if (const Material* m = find(ref)) return *m;
  Material lit;
  if (parseLiteral(ref, lit)) return lit;
  static std::set<std::string> warned;
  // insert reports whether the name is new, so a bad reference resolved over and over is logged
  // once.
  if (warned.insert(ref).second) Log::warningf("unknown material '{}'", ref);
  Material bad;
  bad.name = ref;
  // Magenta makes the missing material easy to spot, while the kept name tells which one it was.
  bad.color = Color(1, 0, 1, 1);
  return bad;
}

}  // namespace sky
