// The world renderer. Sections: shaders; meshes on the GPU; batching and culling; the shadow map; the
// passes of a frame (sky, meshes, lines, particles, UI).
#include "render/renderer.h"

#include "platform/physics.h"
#include "platform/render_components.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "render/mesh_builder.h"
#include "render/occlusion.h"
#include "render/sky_cover.h"
#include "render/ui_renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace sky::render {
namespace {

// ---- Shaders ------------------------------------------------------------------------------------------

// Faces are flat, so lighting per vertex is exact for them: the vertex shader does the material lookup
// and the sun and ambient light; the fragment shader adds the shadow and fog. On llvmpipe every varying
// and every instruction of the fragment shader counts, so the window pattern, point lights, the
// shadow lookup and the fog are compiled in only for the batches, frames and objects that need them
// (PATTERN, POINT_LIGHTS, SHADOW: objects outside the sun's shadow volume are drawn without it; FOG:
// objects wholly nearer than where the fog starts have none of it).
const char* kLitVS = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in float a_slot;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
layout(location = 7) in vec4 i_tint;
uniform mat4 u_viewProj;
uniform mat4 u_lightViewProj;
uniform vec2 u_shadowArea;   // the corner of the shadow map in use, as a share of its side
uniform vec4 u_color[8];
uniform vec4 u_emissive[8];  // w: 1 for unlit
uniform float u_pattern[8];
uniform vec3 u_sunDir;       // towards the sun
uniform vec3 u_sunColor;
uniform vec3 u_skyAmbient;
uniform vec3 u_groundAmbient;
uniform int u_sunSide;  // 0: every face; 1: only the faces the sun lights; 2: only the others
out vec3 v_world;
out vec3 v_lit;       // colour under the light that shadows do not block, plus glow
out vec3 v_sunlit;    // colour added by the sun where it is not shadowed
#if SHADOW
out vec3 v_shadow;
#endif
#if PATTERN
out vec3 v_wall;      // xy: place on the wall in window bays and floors; z: 1 wall with windows, 2 roof, 0 plain
#endif
#if POINT_LIGHTS
out vec3 v_normal;
out vec3 v_base;
#endif
void main() {
  mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
  vec4 w = m * vec4(a_pos, 1.0);
  mat3 m3 = mat3(m);
  // Normals through the inverse scale, so that stretched boxes keep square edges lit right.
  vec3 s2 = vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
  vec3 n = normalize(m3 * (a_normal / max(s2, vec3(1e-8))));
  int slot = clamp(int(a_slot + 0.5), 0, 7);
  vec4 em = u_emissive[slot];
  vec3 base = u_color[slot].rgb * i_tint.rgb;
  if (em.w > 0.5) {
    v_lit = base + em.rgb;
    v_sunlit = vec3(0.0);
  } else {
    v_lit = base * mix(u_groundAmbient, u_skyAmbient, n.y * 0.5 + 0.5) + em.rgb;
    v_sunlit = base * u_sunColor * max(dot(n, u_sunDir), 0.0);
  }
#if PATTERN
  float kind = u_pattern[slot] < 0.5 ? 0.0 : (abs(n.y) < 0.5 ? 1.0 : (n.y > 0.5 ? 2.0 : 0.0));
  // Rows of windows: 3.2 m floors, 2.6 m bays along the wall. Linear on a flat face, so worked out here and
  // interpolated exactly instead of per pixel.
  vec2 along = normalize(vec2(-n.z, n.x) + vec2(1e-6, 0.0));
  v_wall = vec3(dot(w.xz, along) / 2.6, w.y / 3.2, kind);
#endif
#if POINT_LIGHTS
  v_normal = n;
  v_base = em.w > 0.5 ? vec3(0.0) : base;
#endif
  v_world = w.xyz;
#if SHADOW
  vec4 ls = u_lightViewProj * vec4(w.xyz + n * 0.06, 1.0);
  v_shadow = vec3((ls.xy / ls.w * 0.5 + 0.5) * u_shadowArea, ls.z / ls.w * 0.5 + 0.5);
#endif
  gl_Position = u_viewProj * w;
  // A face the sun does not light has nothing for the shadow lookup to darken, so the objects that may
  // be shadowed are drawn in two parts: the sunlit faces with the lookup, the others without it. A flat
  // face's vertices agree on which part it is in; the dropped ones are moved outside the view.
  if (u_sunSide != 0 && (u_sunSide == 1) != (em.w < 0.5 && dot(n, u_sunDir) > 0.0))
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
}
)";

const char* kLitFS = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 v_world;
in vec3 v_lit;
in vec3 v_sunlit;
#if SHADOW
in vec3 v_shadow;
#endif
#if PATTERN
in vec3 v_wall;
#endif
#if POINT_LIGHTS
in vec3 v_normal;
in vec3 v_base;
uniform vec4 u_plPos[4];     // w: range
uniform vec4 u_plColor[4];
uniform int u_plCount;
#endif
uniform vec3 u_camPos;
uniform vec3 u_fogColor;
uniform vec2 u_fog;
uniform sampler2DShadow u_shadowMap;
uniform float u_shadowOn;
uniform vec2 u_shadowArea;
out vec4 o_color;

void main() {
  vec3 lit = v_lit;
  vec3 sunlit = v_sunlit;
#if SHADOW
  if (u_shadowOn > 0.5 && sunlit != vec3(0.0) && v_shadow.x > 0.0 && v_shadow.y > 0.0 &&
      v_shadow.x < u_shadowArea.x && v_shadow.y < u_shadowArea.y && v_shadow.z < 1.0)
    sunlit *= texture(u_shadowMap, v_shadow);  // one comparison; linear filtering softens the edge
#endif
  vec3 color = lit + sunlit;
#if PATTERN
  if (v_wall.z > 1.5) {
    color *= 0.6;  // roofs
  } else if (v_wall.z > 0.5) {
    // Windows: glass is darker and bluer than the wall.
    vec2 g = v_wall.xy;
    vec2 cell = floor(g);
    vec2 f = g - cell;
    if (f.x > 0.18 && f.x < 0.82 && f.y > 0.3 && f.y < 0.82 && v_world.y > 2.0) {
      float h = fract(fract(dot(cell, vec2(0.754877, 0.569840))) * 97.31);
      color = mix(color * vec3(0.55, 0.65, 0.85), vec3(0.3, 0.4, 0.52), 0.55) * (0.8 + 0.4 * h) +
              (h > 0.96 ? vec3(0.22, 0.18, 0.08) : vec3(0.0));
    }
  }
#endif
#if POINT_LIGHTS
  for (int i = 0; i < u_plCount; ++i) {
    vec3 d = u_plPos[i].xyz - v_world;
    float dist = max(length(d), 1e-3);
    float att = clamp(1.0 - dist / u_plPos[i].w, 0.0, 1.0);
    color += v_base * u_plColor[i].rgb * (att * att * max(dot(v_normal, d / dist), 0.0));
  }
#endif
#if FOG
  float fog = clamp((length(v_world - u_camPos) - u_fog.x) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0);
  o_color = vec4(mix(color, u_fogColor, fog), 1.0);
#else
  o_color = vec4(color, 1.0);
#endif
}
)";

const char* kDepthVS = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
uniform mat4 u_lightViewProj;
void main() { gl_Position = u_lightViewProj * (mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0)); }
)";

const char* kDepthFS = R"(#version 300 es
precision mediump float;
void main() {}
)";

// The sky is a smooth gradient, so it is worked out per vertex of a grid over the screen and the pixels
// only take the interpolated colour (llvmpipe pays for every instruction of every sky pixel). The sharp
// sun disc is drawn on its own small quad over the sun's direction, added on top.
const char* kSkyVS = R"(#version 300 es
layout(location = 0) in vec2 a_ndc;
uniform mat4 u_invViewProj;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_fogColor;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
out vec3 v_color;
void main() {
  vec4 a = u_invViewProj * vec4(a_ndc, 1.0, 1.0);
  vec3 dir = normalize(a.xyz / a.w);
  float e = dir.y;
  vec3 c = e >= 0.0 ? mix(u_horizon, u_top, pow(e, 0.55)) : mix(u_horizon, u_fogColor * 0.85, min(-e * 5.0, 1.0));
  c = mix(u_fogColor, c, smoothstep(-0.02, 0.12, e) * 0.7 + 0.3);
  float s = max(dot(dir, u_sunDir), 0.0);
  v_color = c + u_sunColor * (pow(s, 14.0) * 0.18);
  gl_Position = vec4(a_ndc, 1.0, 1.0);  // on the far plane: drawn only where no mesh is
}
)";

const char* kSkyFS = R"(#version 300 es
precision mediump float;
in vec3 v_color;
out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

// The sun disc: a quad of directions around the sun's, at infinity (on the far plane), added to the sky.
const char* kSunVS = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
uniform mat4 u_viewProjRot;  // the camera's rotation and projection, without its position
uniform vec3 u_sunDir;
uniform vec3 u_right;
uniform vec3 u_up;
uniform float u_size;
out vec3 v_dir;
void main() {
  v_dir = u_sunDir + (u_right * a_corner.x + u_up * a_corner.y) * u_size;
  vec4 p = u_viewProjRot * vec4(v_dir, 0.0);
  gl_Position = p.xyww;
}
)";

const char* kSunFS = R"(#version 300 es
precision highp float;
in vec3 v_dir;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
out vec4 o_color;
void main() {
  float s = max(dot(normalize(v_dir), u_sunDir), 0.0);
  o_color = vec4(u_sunColor * (pow(s, 900.0) * 1.5), 1.0);
}
)";

// The sky grid's cells across and down the screen, and how far from the sun's direction (the tangent of
// the angle) the disc's quad reaches: beyond 0.14 rad the disc adds less than 1/1000.
constexpr int kSkyCellsX = 32, kSkyCellsY = 18;
constexpr float kSunQuadSize = 0.15f;

// Lines and particles: a colour per vertex, soft round sprites, fog.
const char* kFxVS = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_viewProj;
out vec4 v_color;
out vec2 v_uv;
out vec3 v_world;
void main() {
  v_color = a_color;
  v_uv = a_uv;
  v_world = a_pos;
  gl_Position = u_viewProj * vec4(a_pos, 1.0);
}
)";

const char* kFxFS = R"(#version 300 es
precision highp float;
in vec4 v_color;
in vec2 v_uv;
in vec3 v_world;
uniform float u_round;
uniform float u_additive;
uniform vec3 u_camPos;
uniform vec3 u_fogColor;
uniform vec2 u_fog;
out vec4 o_color;
void main() {
  vec4 c = v_color;
  if (u_round > 0.5) {
    float d = length(v_uv * 2.0 - 1.0);
    c.a *= smoothstep(1.0, 0.15, d);
  }
  float fog = clamp((length(v_world - u_camPos) - u_fog.x) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0);
  if (u_additive > 0.5) c.rgb *= (1.0 - fog);
  else c.rgb = mix(c.rgb, u_fogColor, fog);
  if (c.a < 0.003) discard;
  o_color = c;
}
)";

constexpr int kInstanceFloats = 20;  // model matrix (16) and tint (4)
constexpr long long kSplitTriangles = 12;  // meshes drawn in sunlit and unlit parts: up to a box's faces
constexpr int kMaxSlots = 8;
constexpr float kNearBand2 = 10.0f * 10.0f;  // the nearest band of distance for the draw order

// ---- Meshes and batches -------------------------------------------------------------------------------

struct MeshGL {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  long long triangles = 0;
  uint64_t modelsVersion = 0;
};

struct Batch {
  std::string meshKey;
  MeshGL* mesh = nullptr;
  Material mats[kMaxSlots];
  std::vector<float> instances;  // visible this frame: in the shadow volume nearest first, then the rest
  std::vector<float> casters;    // casting into the shadow map this frame
  struct Seen {
    float distance2;
    bool inShadowVolume;  // may be shadowed: drawn with the shadow lookup
    bool fogged;          // may reach into the fog: drawn with it
    const MeshRenderer* renderer;
    int shifted;  // its drawn matrix in the frame's list of moved ones, or -1: where its transform is
  };
  std::vector<Seen> visible;
  size_t shadowed = 0;         // the first instances, in the shadow volume
  size_t shadowedClear = 0;    // of those, the first ones wholly nearer than the fog
  size_t unshadowedClear = 0;  // of the others, the first ones wholly nearer than the fog
  float nearest = 0;
  size_t firstInstance = 0, firstCaster = 0;  // offsets in the frame's instance buffer, in instances
};

// A draw of some of a batch's instances (`first`, `n`, counted in its instances): with the shadow lookup
// or not, the fog or not, all faces or only those the sun lights (1) or does not (2).
struct Part {
  bool lookup, fog;
  int sunSide;
  size_t first, n;
};
struct DrawItem {
  int band;         // how far its nearest instance is: 0 within 10 m, then one more each time it doubles
  int program;      // the lit shader's variant
  float distance2;  // of its nearest instance
  int batch;
  Part part;
};

// The fields every frame reads for every renderer come first, in the entry's first cache line or two.
struct alignas(64) RendererCache {
  uint32_t generation = 0;  // of the renderer's handle: an entry is its renderer's only while they agree
  int batch = -1;
  bool bodyLooked = false;
  bool smooth = false;
  // A building hides what is behind it: the unit cube through occluderBox (in the object's space) is its box.
  bool occluder = false;
  bool solidBox = false;  // the mesh is that box itself (covers the sky behind it)
  int lods = 0;
  uint64_t modelsVersion = 0;
  // Static content keeps its mesh and materials: its world bounds are kept until its transform changes.
  uint64_t boundsVersion = 0;
  // The nearest rigid body on the object or its parents that asks to be drawn interpolated.
  const Transform* bodyParent = nullptr;  // the parent when `body` was looked up
  Ref<Rigidbody> body;
  Bounds bounds;
  // The far versions of the mesh, nearest first, and the squared distances from which each is used.
  static constexpr int kMaxLods = 3;
  int lodBatch[kMaxLods] = {-1, -1, -1};
  float lodDistance2[kMaxLods] = {0, 0, 0};
  Mat4 occluderBox{1};
  std::string mesh;
  std::vector<std::string> materials;
};

// True when the mesh is exactly its bounding box: the box shape, or a model of one box part not turned.
bool isSolidBox(const std::string& mesh) {
  if (mesh == "box") return true;
  const std::vector<ModelPart>* parts = Models::find(mesh);
  return parts && parts->size() == 1 && parts->front().shape == "box" && parts->front().eulerAngles == Vec3(0);
}

// Nearest body on `t` or its parents whose interpolation setting is not None.
Ref<Rigidbody> interpolatedBody(const Transform& t) {
  for (const Transform* x = &t; x; x = x->parent())
    if (auto* b = x->gameObject().getComponent<Rigidbody>())
      return b->interpolation != RigidbodyInterpolation::None ? Ref<Rigidbody>(b) : Ref<Rigidbody>();
  return {};
}

struct Plane {
  Vec3 n;
  float d;
};

std::array<Plane, 6> frustumPlanes(const Mat4& vp) {
  Mat4 t = glm::transpose(vp);  // rows of vp
  Vec4 r0 = t[0], r1 = t[1], r2 = t[2], r3 = t[3];
  Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  std::array<Plane, 6> out;
  for (int i = 0; i < 6; ++i) {
    Vec3 n(raw[i]);
    float len = glm::length(n);
    out[i] = {n / len, raw[i].w / len};
  }
  return out;
}

bool boxVisible(const std::array<Plane, 6>& planes, const Bounds& b) {
  for (const Plane& p : planes) {
    float r = std::fabs(p.n.x) * b.extents.x + std::fabs(p.n.y) * b.extents.y + std::fabs(p.n.z) * b.extents.z;
    if (glm::dot(p.n, b.center) + p.d < -r) return false;
  }
  return true;
}

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

void pushQuad(std::vector<float>& v, const Vec3 p[4], const Color& c) {
  static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  static const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) {
    v.insert(v.end(), {p[i].x, p[i].y, p[i].z, c.r, c.g, c.b, c.a, uv[i][0], uv[i][1]});
  }
}

}  // namespace

struct Renderer::Impl {
  static constexpr int kLitVariants = 16;
  GLuint lit[kLitVariants] = {};  // by PATTERN (1), POINT_LIGHTS (2), SHADOW (4) and FOG (8)
  GLuint depth = 0, sky = 0, sun = 0, fx = 0;
  GLuint instanceVbo = 0, casterVbo = 0, fxVbo = 0, fxVao = 0, skyVao = 0, skyVbo = 0, skyIbo = 0, sunVao = 0, sunVbo = 0;
  GLsizei skyIndexCount = 0;
  GLuint shadowTex = 0, shadowFbo = 0;
  int shadowSize = 0;
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneW = 0, sceneH = 0;
  std::map<std::string, MeshGL> meshes;
  std::vector<Batch> batches;
  std::unordered_map<std::string, int> batchIndex;
  // What is kept of each renderer between frames, found through its handle's slot (no hashing: the
  // gather visits every renderer every frame): cacheOf[handle index] is 1 + the entry's index in `cache`.
  std::vector<uint32_t> cacheOf;
  std::vector<RendererCache> cache;
  const World* cacheWorld = nullptr;
  std::vector<float> frameInstances, frameCasters;
  // The meshes in view or casting shadows this frame, before the occlusion test.
  struct Candidate {
    const MeshRenderer* renderer;
    uint32_t cache;  // index in `cache`
    int shifted;     // as in Batch::Seen
    bool inLight;
  };
  std::vector<Candidate> candidates;
  std::vector<Mat4> shiftedMatrices;  // this frame's drawn matrices of what moving bodies carry
  OcclusionGrid occlusion;
  SkyCover skyCover;
  std::vector<uint16_t> skyIndices, skyDrawn;  // the sky grid's triangles; those of the cells drawn this frame
  GLuint skyPartIbo = 0;
  std::vector<int> drawOrder;
  std::vector<DrawItem> drawItems;
  std::vector<float> fxVerts;
  UIRenderer ui;
  FrameStats stats;
  RenderSettings fallbackEnv;  // never attached to an object: the default look

  struct LitUniforms {
    GLint viewProj, lightViewProj, color, emissive, pattern, sunDir, sunColor, skyAmbient, groundAmbient, camPos,
        fogColor, fog, shadowMap, shadowOn, plPos, plColor, plCount, sunSide, shadowArea;
  } u[kLitVariants]{};

  // The entry of `r`, made afresh when its handle's slot was last some other renderer's.
  uint32_t cacheIndex(const MeshRenderer& r) {
    const uint32_t h = r.handleIndex();
    if (h >= cacheOf.size()) cacheOf.resize(static_cast<size_t>(h) + 1 + h / 2, 0);
    if (cacheOf[h] == 0) {
      cache.emplace_back();
      cacheOf[h] = static_cast<uint32_t>(cache.size());
    }
    RendererCache& c = cache[cacheOf[h] - 1];
    if (c.generation != r.handleGeneration()) {
      c = RendererCache{};
      c.generation = r.handleGeneration();
    }
    return cacheOf[h] - 1;
  }

  MeshGL& mesh(const std::string& key, const std::string& name, bool smooth) {
    MeshGL& m = meshes[key];
    if (m.vao && m.modelsVersion == Models::version()) return m;
    MeshData data = buildMesh(name, smooth);
    if (!m.vao) {
      glGenVertexArrays(1, &m.vao);
      glGenBuffers(1, &m.vbo);
      glGenBuffers(1, &m.ibo);
    }
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.triangles = static_cast<long long>(data.triangleCount());
    m.modelsVersion = Models::version();
    return m;
  }

  // The batch of a renderer's materials on `meshName` (its own mesh, or that mesh's far version).
  int batchFor(const MeshRenderer& r, const std::string& meshName) {
    std::string key = meshName + (r.smoothShading ? "~" : "");
    std::string full = key;
    for (const std::string& m : r.materials) full += "|" + m;
    auto it = batchIndex.find(full);
    if (it != batchIndex.end()) return it->second;
    Batch b;
    b.meshKey = key;
    const auto& defaults = Models::defaultMaterials(r.mesh);
    for (int s = 0; s < kMaxSlots; ++s) {
      std::string ref = r.material(s);
      if (ref.empty()) ref = s < static_cast<int>(defaults.size()) ? defaults[s] : "default";
      b.mats[s] = Materials::resolve(ref);
    }
    batches.push_back(std::move(b));
    int idx = static_cast<int>(batches.size()) - 1;
    batchIndex[full] = idx;
    return idx;
  }

  void bindInstances(GLuint vbo, size_t first) {
    const GLsizei stride = kInstanceFloats * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    for (int i = 0; i < 5; ++i) {
      GLuint loc = 3 + i;
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>((first * kInstanceFloats + i * 4) * sizeof(float)));
      glVertexAttribDivisor(loc, 1);
    }
  }

  // Draws `count` instances from `data`, which buffer `vbo` holds from instance `first` on (one draw, or
  // one per object).
  void drawInstances(MeshGL& m, GLuint vbo, size_t first, size_t count, const float* data, bool instancing) {
    glBindVertexArray(m.vao);
    if (instancing) {
      bindInstances(vbo, first);
      glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
      ++stats.drawCalls;
    } else {
      for (int i = 0; i < 5; ++i) glDisableVertexAttribArray(3 + i);
      for (size_t k = 0; k < count; ++k) {
        const float* inst = data + k * kInstanceFloats;
        for (int i = 0; i < 5; ++i) glVertexAttrib4fv(3 + i, inst + i * 4);
        glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
      }
    }
    stats.triangles += m.triangles * static_cast<long long>(count);
    glBindVertexArray(0);
  }

  void ensureShadowMap(int size) {
    if (shadowTex && shadowSize == size) return;
    if (!shadowTex) {
      glGenTextures(1, &shadowTex);
      glGenFramebuffers(1, &shadowFbo);
    }
    shadowSize = size;
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // The framebuffer the scene is drawn into at a lower render scale, made or resized to w x h.
  GLuint ensureSceneTarget(int w, int h) {
    if (sceneFbo && sceneW == w && sceneH == h) return sceneFbo;
    if (!sceneFbo) {
      glGenFramebuffers(1, &sceneFbo);
      glGenRenderbuffers(1, &sceneColor);
      glGenRenderbuffers(1, &sceneDepth);
    }
    sceneW = w;
    sceneH = h;
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return sceneFbo;
  }

  void drawFrame(World& w, int width, int height, GLuint fbo, const RenderOptions& opt);
  void drawEffects(World& w, const Mat4& viewProj, const Vec3& camPos, const Vec3& camFwd, const Vec3& camRight,
                   const Vec3& camUp, const RenderSettings& env, Vec2 fog);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
  Impl& m = *impl_;
  for (auto& [k, mesh] : m.meshes) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.ibo);
  }
  GLuint bufs[7] = {m.instanceVbo, m.casterVbo, m.fxVbo, m.skyVbo, m.skyIbo, m.sunVbo, m.skyPartIbo};
  glDeleteBuffers(7, bufs);
  GLuint vaos[3] = {m.fxVao, m.skyVao, m.sunVao};
  glDeleteVertexArrays(3, vaos);
  if (m.shadowTex) glDeleteTextures(1, &m.shadowTex);
  if (m.shadowFbo) glDeleteFramebuffers(1, &m.shadowFbo);
  if (m.sceneFbo) {
    glDeleteFramebuffers(1, &m.sceneFbo);
    GLuint rb[2] = {m.sceneColor, m.sceneDepth};
    glDeleteRenderbuffers(2, rb);
  }
  for (GLuint p : m.lit)
    if (p) glDeleteProgram(p);
  for (GLuint p : {m.depth, m.sky, m.sun, m.fx})
    if (p) glDeleteProgram(p);
}

UIRenderer& Renderer::ui() { return impl_->ui; }
const FrameStats& Renderer::stats() const { return impl_->stats; }

bool Renderer::init(std::string& error) {
  Impl& m = *impl_;
  std::string e;
  for (int v = 0; v < Impl::kLitVariants; ++v) {
    std::string defs = std::string("#version 300 es\n#define PATTERN ") + (v & 1 ? "1" : "0") +
                       "\n#define POINT_LIGHTS " + (v & 2 ? "1" : "0") + "\n#define SHADOW " + (v & 4 ? "1" : "0") +
                       "\n#define FOG " + (v & 8 ? "1" : "0") + "\n";
    std::string vs = defs + kLitVS, fs = defs + kLitFS;
    if (!(m.lit[v] = buildProgram(vs.c_str(), fs.c_str(), e))) return error = "lit shader: " + e, false;
    GLuint p = m.lit[v];
    m.u[v] = {uniform(p, "u_viewProj"),  uniform(p, "u_lightViewProj"), uniform(p, "u_color"),
              uniform(p, "u_emissive"),  uniform(p, "u_pattern"),       uniform(p, "u_sunDir"),
              uniform(p, "u_sunColor"),  uniform(p, "u_skyAmbient"),    uniform(p, "u_groundAmbient"),
              uniform(p, "u_camPos"),    uniform(p, "u_fogColor"),      uniform(p, "u_fog"),
              uniform(p, "u_shadowMap"), uniform(p, "u_shadowOn"),      uniform(p, "u_plPos"),
              uniform(p, "u_plColor"),   uniform(p, "u_plCount"),       uniform(p, "u_sunSide"),
              uniform(p, "u_shadowArea")};
  }
  if (!(m.depth = buildProgram(kDepthVS, kDepthFS, e))) return error = "depth shader: " + e, false;
  if (!(m.sky = buildProgram(kSkyVS, kSkyFS, e))) return error = "sky shader: " + e, false;
  if (!(m.sun = buildProgram(kSunVS, kSunFS, e))) return error = "sun shader: " + e, false;
  if (!(m.fx = buildProgram(kFxVS, kFxFS, e))) return error = "effects shader: " + e, false;
  glGenBuffers(1, &m.instanceVbo);
  glGenBuffers(1, &m.casterVbo);
  glGenBuffers(1, &m.fxVbo);
  glGenVertexArrays(1, &m.fxVao);
  glGenVertexArrays(1, &m.skyVao);
  {
    // The sky grid in normalised device coordinates, and the sun's quad.
    std::vector<float> grid;
    std::vector<uint16_t> idx;
    for (int y = 0; y <= kSkyCellsY; ++y)
      for (int x = 0; x <= kSkyCellsX; ++x)
        grid.insert(grid.end(), {-1.0f + 2.0f * x / kSkyCellsX, -1.0f + 2.0f * y / kSkyCellsY});
    for (int y = 0; y < kSkyCellsY; ++y)
      for (int x = 0; x < kSkyCellsX; ++x) {
        auto at = [](int i, int j) { return static_cast<uint16_t>(j * (kSkyCellsX + 1) + i); };
        idx.insert(idx.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)});
      }
    m.skyIndexCount = static_cast<GLsizei>(idx.size());
    m.skyIndices = idx;
    glGenBuffers(1, &m.skyVbo);
    glGenBuffers(1, &m.skyIbo);
    glGenBuffers(1, &m.skyPartIbo);
    glBindVertexArray(m.skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.skyVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.skyIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    const float corners[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &m.sunVao);
    glGenBuffers(1, &m.sunVbo);
    glBindVertexArray(m.sunVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.sunVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
  }
  glBindVertexArray(m.fxVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.fxVbo);
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
  glBindVertexArray(0);
  if (!m.ui.init(e)) return error = "UI: " + e, false;
  return true;
}

void Renderer::draw(World& world, int width, int height, GLuint fbo) {
  impl_->drawFrame(world, width, height, fbo, options);
}

void Renderer::Impl::drawFrame(World& w, int width, int height, GLuint fbo, const RenderOptions& opt) {
  stats = FrameStats{};
  if (cacheWorld != &w) {  // another world: its objects' state starts afresh
    cache.clear();
    cacheOf.clear();
    cacheWorld = &w;
  }
  RenderRegistry& reg = w.system<RenderRegistry>();
  const GraphicsSettings& gs = graphicsSettings();
  const float renderScale = std::isfinite(gs.renderScale) ? math::clamp(gs.renderScale, 0.25f, 1.0f) : 1.0f;
  const float drawDistance = std::isfinite(gs.drawDistance) ? math::clamp(gs.drawDistance, 0.25f, 2.0f) : 1.0f;
  // The look of the world, with the fog pushed out or pulled in by the draw distance.
  const RenderSettings& env = !reg.settings.empty() ? *reg.settings.front() : fallbackEnv;
  const Vec2 fog(env.fogStart * drawDistance, env.fogEnd * drawDistance);
  // The 3D scene goes into a smaller framebuffer when the render scale asks for it; the UI does not.
  const int drawW = std::max(1, static_cast<int>(std::lround(width * renderScale)));
  const int drawH = std::max(1, static_cast<int>(std::lround(height * renderScale)));
  const bool scaled = drawW != width || drawH != height;
  const GLuint drawFbo = scaled ? ensureSceneTarget(drawW, drawH) : fbo;

  Camera* cam = Camera::main(w);
  const float aspect = static_cast<float>(width) / std::max(1, height);
  Mat4 view(1), proj(1);
  Vec3 camPos(0, 2, -10), camFwd(0, 0, 1), camRight(1, 0, 0), camUp(0, 1, 0);
  float fovY = 60 * math::kDeg2Rad;
  float nearPlane = 0.3f, farPlane = 1000.0f * drawDistance;
  if (cam) {
    view = cam->viewMatrix();
    const float n = std::max(0.01f, cam->nearClipPlane);
    const float f = std::max(n + 0.01f, cam->farClipPlane * drawDistance);
    nearPlane = n;
    farPlane = f;
    proj = glm::perspectiveLH_NO(math::clamp(cam->fieldOfView, 1.0f, 179.0f) * math::kDeg2Rad, aspect, n, f);
    camPos = cam->transform().position();
    camFwd = cam->transform().forward();
    camRight = cam->transform().right();
    camUp = cam->transform().up();
    fovY = math::clamp(cam->fieldOfView, 1.0f, 179.0f) * math::kDeg2Rad;
  } else {
    view = glm::lookAtLH(camPos, camPos + camFwd, Vec3(0, 1, 0));
    proj = glm::perspectiveLH_NO(fovY, aspect, nearPlane, farPlane);
  }
  const Mat4 viewProj = proj * view;
  const auto planes = frustumPlanes(viewProj);

  // The sun: the first directional light, else a default from above and to the side.
  Vec3 sunTravel = math::normalize(Vec3(-0.45f, -1.0f, 0.35f));
  Vec3 sunColor(1.0f, 0.96f, 0.88f);
  bool sunShadows = true;
  std::vector<const Light*> points;
  bool haveSun = false;
  for (const Light* l : reg.lights) {
    if (l->lightType == LightType::Directional && !haveSun) {
      haveSun = true;
      sunTravel = l->transform().forward();
      sunColor = rgb(l->color) * l->intensity;
      sunShadows = l->shadows;
    } else if (l->lightType == LightType::Point) {
      points.push_back(l);
    }
  }
  std::sort(points.begin(), points.end(), [&](const Light* a, const Light* b) {
    return math::distance(a->transform().position(), camPos) < math::distance(b->transform().position(), camPos);
  });
  if (points.size() > 4) points.resize(4);

  // Shadow volume: an orthographic box along the sun's rays around the part of the view that gets
  // shadows (from the near plane to the shadow distance), reaching 250 m towards the sun for what casts
  // into it. Its texels keep one size (a square map's side covers that part of the view seen from any
  // side) and its corner sits on their grid, so shadows neither shimmer nor change sharpness as the
  // camera moves or turns; only the map's corner that the box needs is drawn and read.
  const bool shadows = opt.shadows && gs.shadows && sunShadows && env.shadowDistance > 0;
  const int shadowMapSize = math::clamp(opt.shadowMapSize, 64, 4096);
  Mat4 lightVP(1);
  std::array<Plane, 6> lightPlanes{};
  int shadowW = 0, shadowH = 0;
  if (shadows) {
    const float D = std::max(5.0f, env.shadowDistance);
    const float slope = std::tan(fovY * 0.5f);
    const float hh = D * slope, hw = hh * aspect;
    const float texel = 2.0f * std::sqrt(D * D * 0.25f + hw * hw + hh * hh) / static_cast<float>(shadowMapSize);
    const Vec3 up = std::fabs(sunTravel.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 lv = glm::lookAtLH(Vec3(0), sunTravel, up);  // the sun's view, turned only
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    const float nearZ = cam ? std::max(0.01f, cam->nearClipPlane) : 0.3f;
    for (float z : {std::min(nearZ, D), D})
      for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
          const Vec3 p = camPos + camFwd * z + camRight * (sx * z * slope * aspect) + camUp * (sy * z * slope);
          const Vec3 q(lv * Vec4(p, 1));
          lo = glm::min(lo, q);
          hi = glm::max(hi, q);
        }
    lo.x = std::floor(lo.x / texel) * texel;
    lo.y = std::floor(lo.y / texel) * texel;
    shadowW = math::clamp(static_cast<int>(std::ceil((hi.x - lo.x) / texel)), 1, shadowMapSize);
    shadowH = math::clamp(static_cast<int>(std::ceil((hi.y - lo.y) / texel)), 1, shadowMapSize);
    const Mat4 lp = glm::orthoLH_NO(lo.x, lo.x + static_cast<float>(shadowW) * texel, lo.y,
                                    lo.y + static_cast<float>(shadowH) * texel, lo.z - 250.0f, hi.z + 1.0f);
    lightVP = lp * lv;
    lightPlanes = frustumPlanes(lightVP);
  }
  const Vec2 shadowArea(static_cast<float>(shadowW) / static_cast<float>(shadowMapSize),
                        static_cast<float>(shadowH) / static_cast<float>(shadowMapSize));

  // Gather: every mesh into its batch if the camera sees it, and into the casters if it shadows the view.
  auto gatherStart = std::chrono::steady_clock::now();
  double gatherMs = 0;
  for (Batch& b : batches) {
    b.instances.clear();
    b.casters.clear();
    b.visible.clear();
  }
  // Bodies moved by physics are drawn between their last two steps, so motion is smooth at any frame
  // rate: the object's matrix is moved by the body's offset from its last stepped pose.
  const float alpha = w.time().fixedDeltaTime > 0
                          ? static_cast<float>(w.time().accumulator / w.time().fixedDeltaTime)
                          : 1.0f;
  std::unordered_map<const Rigidbody*, Mat4> bodyShift;
  shiftedMatrices.clear();
  auto shiftOf = [&](const Rigidbody& b) -> const Mat4& {
    auto it = bodyShift.find(&b);
    if (it != bodyShift.end()) return it->second;
    const Transform& t = b.transform();
    // A body put somewhere new by game code (a respawn, a rope arrival) is drawn where it is.
    if (math::distance(b.previousPosition(), t.position()) > 3.0f) return bodyShift.emplace(&b, Mat4(1)).first->second;
    Vec3 p;
    Quat q;
    b.drawPose(alpha, p, q);
    Mat4 drawn = glm::translate(Mat4(1), p) * glm::mat4_cast(q);
    Mat4 stepped = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    return bodyShift.emplace(&b, drawn * glm::inverse(stepped)).first->second;
  };
  auto drawMatrix = [&](const MeshRenderer* r, int shifted) -> const Mat4& {
    return shifted >= 0 ? shiftedMatrices[static_cast<size_t>(shifted)] : r->transform().localToWorldMatrix();
  };
  // The batch a renderer is drawn with: its far version from where its nearest point is that far (a
  // road's marks are long).
  auto drawnBatch = [&](const RendererCache& c) {
    int drawn = c.batch;
    if (c.lods > 0) {
      const Bounds& wb = c.bounds;
      const float near2 = math::sqrLength(glm::max(glm::abs(camPos - wb.center) - wb.extents, Vec3(0)));
      for (int k = 0; k < c.lods && near2 > c.lodDistance2[k]; ++k) drawn = c.lodBatch[k];
    }
    return drawn;
  };
  occlusion.begin(viewProj, camPos, cam ? std::max(0.01f, cam->nearClipPlane) : 0.3f);
  candidates.clear();
  for (MeshRenderer* r : reg.meshes) {
    const uint32_t ci = cacheIndex(*r);
    RendererCache& c = cache[ci];
    if (!c.bodyLooked || c.bodyParent != r->transform().parent()) {
      c.body = interpolatedBody(r->transform());
      c.bodyParent = r->transform().parent();
      c.bodyLooked = true;
    }
    int shifted = -1;
    if (const Rigidbody* b = c.body.get(); b && b->isActiveAndEnabled() && !b->isKinematic) {
      shifted = static_cast<int>(shiftedMatrices.size());
      shiftedMatrices.push_back(shiftOf(*b) * r->transform().localToWorldMatrix());
    }
    const bool fixedLook = r->gameObject().isStatic() && c.batch >= 0 && c.modelsVersion == Models::version();
    if (!fixedLook && (c.batch < 0 || c.mesh != r->mesh || c.materials != r->materials ||
                       c.smooth != r->smoothShading || c.modelsVersion != Models::version())) {
      c.modelsVersion = Models::version();
      c.mesh = r->mesh;
      c.materials = r->materials;
      c.smooth = r->smoothShading;
      c.batch = batchFor(*r, r->mesh);
      c.occluder = r->mesh == "building";
      c.solidBox = isSolidBox(r->mesh) && !Models::lod(r->mesh);
      if (c.occluder || c.solidBox) {
        const Bounds mb = Models::bounds(r->mesh);
        c.occluderBox = glm::scale(glm::translate(Mat4(1), mb.center), mb.extents * 2.0f);
      }
      c.lods = 0;
      float from = 0;
      for (const Models::Lod* lod = Models::lod(r->mesh); lod && c.lods < RendererCache::kMaxLods;
           lod = Models::lod(lod->farModel)) {
        if (lod->distance <= from) break;  // each far version from farther than the one before
        from = lod->distance;
        c.lodBatch[c.lods] = batchFor(*r, lod->farModel);
        c.lodDistance2[c.lods++] = lod->distance * lod->distance;
      }
    }
    const uint64_t version = r->transform().version();
    if (!fixedLook || c.boundsVersion != version) {
      c.bounds = r->worldBounds();
      c.boundsVersion = version;
    }
    const Bounds& wb = c.bounds;
    const bool seen = boxVisible(planes, wb);
    const bool inLight = shadows && boxVisible(lightPlanes, wb);
    if (inLight && r->castShadows) {
      Batch& b = batches[drawnBatch(c)];
      const float* mp = glm::value_ptr(drawMatrix(r, shifted));
      b.casters.insert(b.casters.end(), mp, mp + 16);
      b.casters.insert(b.casters.end(), {1, 1, 1, 1});
      ++stats.shadowCasters;
    }
    if (!seen) {
      ++stats.culled;
      continue;
    }
    // Static buildings in view are the occluders; what moves between steps is drawn where it is drawn,
    // not where its bounds are, so it is never taken as hidden.
    const bool moving = shifted >= 0;
    if (!moving && c.occluder && r->gameObject().isStatic() && opt.occlusion)
      occlusion.addBox(r->transform().localToWorldMatrix() * c.occluderBox);
    candidates.push_back({r, ci, shifted, inLight});
  }

  // The shadow map is drawn first and handed to llvmpipe's raster threads at once, so that they draw it
  // while this thread chooses what the camera sees.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // our triangles wind outward in a left-handed frame: clockwise on screen
  glDisable(GL_BLEND);
  if (shadows) {
    frameCasters.clear();
    for (Batch& b : batches) {
      b.firstCaster = frameCasters.size() / kInstanceFloats;
      frameCasters.insert(frameCasters.end(), b.casters.begin(), b.casters.end());
    }
    gatherMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gatherStart).count();
    glBindBuffer(GL_ARRAY_BUFFER, casterVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frameCasters.size() * sizeof(float)),
                 frameCasters.empty() ? nullptr : frameCasters.data(), GL_STREAM_DRAW);
    ensureShadowMap(shadowMapSize);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowW, shadowH);
    glDepthMask(GL_TRUE);
    // The corner in use and a texel's border around it, which the filtered lookup at its edge reads.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, std::min(shadowW + 1, shadowSize), std::min(shadowH + 1, shadowSize));
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(depth);
    glUniformMatrix4fv(uniform(depth, "u_lightViewProj"), 1, GL_FALSE, glm::value_ptr(lightVP));
    for (Batch& b : batches) {
      if (b.casters.empty()) continue;
      if (!b.mesh || b.mesh->modelsVersion != Models::version()) {
        size_t sep = b.meshKey.find('~');
        b.mesh = &mesh(b.meshKey, b.meshKey.substr(0, sep), sep != std::string::npos);
      }
      drawInstances(*b.mesh, casterVbo, b.firstCaster, b.casters.size() / kInstanceFloats, b.casters.data(),
                    opt.instancing);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glFlush();
    gatherStart = std::chrono::steady_clock::now();
  }

  occlusion.finish();
  stats.occluders = occlusion.occluders();
  skyCover.begin(viewProj, camPos, nearPlane, farPlane, kSkyCellsX, kSkyCellsY, drawW, drawH);
  for (const Candidate& k : candidates) {
    const MeshRenderer* r = k.renderer;
    const RendererCache& c = cache[k.cache];
    const bool moving = k.shifted >= 0;
    const Bounds& wb = c.bounds;
    if (!moving && opt.occlusion && occlusion.hidden(wb.center, wb.extents)) {
      ++stats.occluded;
      ++stats.culled;
      continue;
    }
    const Mat4& m = drawMatrix(r, k.shifted);
    const float d2 = math::sqrLength(wb.center - camPos);
    Batch& b = batches[drawnBatch(c)];
    // Fog from where its farthest point may be drawn (what moves between steps is drawn up to a few metres
    // from its bounds).
    const float farthest = math::length(glm::abs(camPos - wb.center) + wb.extents) + (moving ? 10.0f : 0.5f);
    const bool fogged = !(farthest < fog.x) || !opt.skipUnseen;
    if (c.solidBox && !moving && opt.skipUnseen) skyCover.addBox(m * c.occluderBox);
    b.visible.push_back({d2, k.inLight, fogged, r, k.shifted});
    ++stats.objects;
  }

  // Nearest first, inside each batch and between batches, so that the depth test rejects what is
  // hidden before it is shaded.
  drawOrder.clear();
  for (size_t i = 0; i < batches.size(); ++i) {
    Batch& b = batches[i];
    if (b.visible.empty()) continue;
    std::sort(b.visible.begin(), b.visible.end(), [](const Batch::Seen& x, const Batch::Seen& y) {
      if (x.inShadowVolume != y.inShadowVolume) return x.inShadowVolume;
      return x.fogged != y.fogged ? y.fogged : x.distance2 < y.distance2;
    });
    b.nearest = b.visible.front().distance2;
    b.shadowed = b.shadowedClear = b.unshadowedClear = 0;
    for (const Batch::Seen& v : b.visible) {
      b.nearest = std::min(b.nearest, v.distance2);
      b.shadowed += v.inShadowVolume ? 1 : 0;
      (v.inShadowVolume ? b.shadowedClear : b.unshadowedClear) += v.fogged ? 0 : 1;
      const MeshRenderer* r = v.renderer;
      const float* mp = glm::value_ptr(drawMatrix(r, v.shifted));
      b.instances.insert(b.instances.end(), mp, mp + 16);
      b.instances.insert(b.instances.end(), {r->tint.r, r->tint.g, r->tint.b, r->tint.a});
    }
    drawOrder.push_back(static_cast<int>(i));
  }
  std::sort(drawOrder.begin(), drawOrder.end(),
            [&](int x, int y) { return batches[x].nearest < batches[y].nearest; });

  // One instance buffer for the frame's visible instances.
  frameInstances.clear();
  for (Batch& b : batches) {
    b.firstInstance = frameInstances.size() / kInstanceFloats;
    frameInstances.insert(frameInstances.end(), b.instances.begin(), b.instances.end());
  }
  stats.gatherMs =
      gatherMs + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gatherStart).count();
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frameInstances.size() * sizeof(float)),
               frameInstances.empty() ? nullptr : frameInstances.data(), GL_STREAM_DRAW);

  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  glViewport(0, 0, drawW, drawH);
  glDepthMask(GL_TRUE);
  // Only the depth: every pixel gets its colour from a mesh or from the sky, which is drawn wherever no
  // mesh is.
  glClear(GL_DEPTH_BUFFER_BIT);
  // Meshes.
  const int plBit = points.empty() ? 0 : 2;
  Vec3 toSun = -sunTravel;
  Vec3 amb = rgb(env.ambient);
  Vec3 ground = amb * Vec3(0.62f, 0.58f, 0.55f);
  Vec4 plPos[4]{}, plCol[4]{};
  for (size_t i = 0; i < points.size(); ++i) {
    plPos[i] = Vec4(points[i]->transform().position(), std::max(0.1f, points[i]->range));
    plCol[i] = Vec4(rgb(points[i]->color) * points[i]->intensity, 1);
  }
  for (int v : {plBit, plBit | 1, plBit | 4, plBit | 5, plBit | 8, plBit | 9, plBit | 12, plBit | 13}) {
    const LitUniforms& lu = u[v];
    glUseProgram(lit[v]);
    glUniformMatrix4fv(lu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(lu.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightVP));
    glUniform3fv(lu.sunDir, 1, &toSun[0]);
    glUniform3fv(lu.sunColor, 1, &sunColor[0]);
    glUniform3fv(lu.skyAmbient, 1, &amb[0]);
    glUniform3fv(lu.groundAmbient, 1, &ground[0]);
    glUniform3fv(lu.camPos, 1, &camPos[0]);
    glUniform3fv(lu.fogColor, 1, &rgb(env.fogColor)[0]);
    glUniform2f(lu.fog, fog.x, fog.y);
    glUniform1f(lu.shadowOn, shadows ? 1.0f : 0.0f);
    glUniform2f(lu.shadowArea, shadowArea.x, shadowArea.y);
    glUniform1i(lu.shadowMap, 0);
    if (plBit) {
      glUniform4fv(lu.plPos, 4, &plPos[0][0]);
      glUniform4fv(lu.plColor, 4, &plCol[0][0]);
      glUniform1i(lu.plCount, static_cast<int>(points.size()));
    }
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
  int current = -1;
  // The parts of every batch, each cut where its instances get twice as far as its first one (from
  // 10 m on), drawn band by band of distance across all batches, nearest first, so that the depth test
  // rejects what is hidden before it is shaded; within a band by shader, so that the shader changes
  // seldom (each change costs llvmpipe's main thread).
  drawItems.clear();
  for (int bi : drawOrder) {
    Batch& b = batches[bi];
    if (!b.mesh || b.mesh->modelsVersion != Models::version()) {
      size_t sep = b.meshKey.find('~');
      b.mesh = &mesh(b.meshKey, b.meshKey.substr(0, sep), sep != std::string::npos);
    }
    // The instances in the shadow volume with the shadow lookup, then the others without it; in each, the
    // ones wholly nearer than the fog without it, then the rest. A flat box-like mesh (walls, blocks, the
    // ground: few, big faces, so drawing them twice costs little vertex work) has the lookup only on its
    // sunlit faces, its other faces drawn without it.
    const size_t count = b.instances.size() / kInstanceFloats;
    const bool flat = b.meshKey.find('~') == std::string::npos && b.mesh->triangles <= kSplitTriangles;
    bool anyPattern = false;
    for (const Material& mt : b.mats) anyPattern = anyPattern || mt.pattern == MaterialPattern::Windows;
    const size_t sc = b.shadowedClear, sf = b.shadowed - sc, uc = b.unshadowedClear, uf = count - b.shadowed - uc;
    const Part parts[6] = {{true, false, flat ? 1 : 0, 0, sc}, {false, false, 2, 0, flat ? sc : 0},
                           {true, true, flat ? 1 : 0, sc, sf}, {false, true, 2, sc, flat ? sf : 0},
                           {false, false, 0, b.shadowed, uc},  {false, true, 0, b.shadowed + uc, uf}};
    for (const Part& part : parts) {
      if (part.n == 0) continue;
      const int program = plBit | (anyPattern ? 1 : 0) | (part.lookup ? 4 : 0) | (part.fog ? 8 : 0);
      const size_t end = part.first + part.n;
      for (size_t from = part.first; from < end;) {
        const float d0 = b.visible[from].distance2;
        const float limit = std::max(d0, kNearBand2) * 4.0f;
        size_t to = from + 1;
        while (to < end && b.visible[to].distance2 <= limit) ++to;
        Part piece = part;
        piece.first = from;
        piece.n = to - from;
        const int band = d0 < kNearBand2 ? 0 : 1 + static_cast<int>(std::log2(d0 / kNearBand2) * 0.5f);
        drawItems.push_back({band, program, d0, bi, piece});
        from = to;
      }
    }
  }
  std::stable_sort(drawItems.begin(), drawItems.end(), [](const DrawItem& x, const DrawItem& y) {
    if (x.band != y.band) return x.band < y.band;
    if (x.program != y.program) return x.program < y.program;
    return x.distance2 < y.distance2;
  });
  for (const DrawItem& item : drawItems) {
    Batch& b = batches[static_cast<size_t>(item.batch)];
    const Part& part = item.part;
    Vec4 colors[kMaxSlots], emissive[kMaxSlots];
    float pattern[kMaxSlots];
    for (int s = 0; s < kMaxSlots; ++s) {
      const Material& mt = b.mats[s];
      colors[s] = Vec4(mt.color.r, mt.color.g, mt.color.b, mt.color.a);
      emissive[s] = Vec4(mt.emissive.r, mt.emissive.g, mt.emissive.b, mt.unlit ? 1.0f : 0.0f);
      pattern[s] = mt.pattern == MaterialPattern::Windows ? 1.0f : 0.0f;
    }
    const int v = item.program;
    if (v != current) {
      glUseProgram(lit[v]);
      current = v;
    }
    const LitUniforms& lu = u[v];
    glUniform4fv(lu.color, kMaxSlots, &colors[0][0]);
    glUniform4fv(lu.emissive, kMaxSlots, &emissive[0][0]);
    glUniform1fv(lu.pattern, kMaxSlots, pattern);
    glUniform1i(lu.sunSide, part.sunSide);
    drawInstances(*b.mesh, instanceVbo, b.firstInstance + part.first, part.n,
                  b.instances.data() + part.first * kInstanceFloats, opt.instancing);
  }
  // Leave the instance attributes as plain arrays for whoever binds these VAOs next.
  for (int i = 0; i < 5; ++i) glVertexAttribDivisor(3 + i, 0);
  // Sky.
  {
    Mat4 rotView = view;
    rotView[3] = Vec4(0, 0, 0, 1);
    Mat4 inv = glm::inverse(proj * rotView);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky);
    glUniformMatrix4fv(uniform(sky, "u_invViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(uniform(sky, "u_top"), 1, &rgb(env.skyTop)[0]);
    glUniform3fv(uniform(sky, "u_horizon"), 1, &rgb(env.skyHorizon)[0]);
    glUniform3fv(uniform(sky, "u_fogColor"), 1, &rgb(env.fogColor)[0]);
    glUniform3fv(uniform(sky, "u_sunDir"), 1, &toSun[0]);
    glUniform3fv(uniform(sky, "u_sunColor"), 1, &sunColor[0]);
    glBindVertexArray(skyVao);
    stats.skyCellsCovered = skyCover.coveredCount();
    if (skyCover.coveredCount() == 0) {
      glDrawElements(GL_TRIANGLES, skyIndexCount, GL_UNSIGNED_SHORT, nullptr);
      ++stats.drawCalls;
    } else if (skyCover.coveredCount() < kSkyCellsX * kSkyCellsY) {
      // Only the cells that may show: the same triangles, so the same pixels.
      skyDrawn.clear();
      for (int y = 0; y < kSkyCellsY; ++y)
        for (int x = 0; x < kSkyCellsX; ++x)
          if (!skyCover.covered(x, y)) {
            const uint16_t* cell = &skyIndices[(static_cast<size_t>(y) * kSkyCellsX + x) * 6];
            skyDrawn.insert(skyDrawn.end(), cell, cell + 6);
          }
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyPartIbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(skyDrawn.size() * sizeof(uint16_t)),
                   skyDrawn.data(), GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(skyDrawn.size()), GL_UNSIGNED_SHORT, nullptr);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo);
      ++stats.drawCalls;
    }
    // The sun disc, where the sun is ahead.
    if (glm::dot(toSun, camFwd) > -0.2f) {
      Vec3 r = glm::cross(Vec3(0, 1, 0), toSun);
      r = math::sqrLength(r) < 1e-6f ? Vec3(1, 0, 0) : math::normalize(r);
      const Vec3 up = glm::cross(toSun, r);
      const Mat4 vpRot = proj * rotView;
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glUseProgram(sun);
      glUniformMatrix4fv(uniform(sun, "u_viewProjRot"), 1, GL_FALSE, glm::value_ptr(vpRot));
      glUniform3fv(uniform(sun, "u_sunDir"), 1, &toSun[0]);
      glUniform3fv(uniform(sun, "u_sunColor"), 1, &sunColor[0]);
      glUniform3fv(uniform(sun, "u_right"), 1, &r[0]);
      glUniform3fv(uniform(sun, "u_up"), 1, &up[0]);
      glUniform1f(uniform(sun, "u_size"), kSunQuadSize);
      glBindVertexArray(sunVao);
      glDrawArrays(GL_TRIANGLES, 0, 6);
      ++stats.drawCalls;
      glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
  }

  drawEffects(w, viewProj, camPos, camFwd, camRight, camUp, env, fog);

  // A scene drawn at a lower scale is stretched over the whole target, smoothed.
  if (scaled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, drawW, drawH, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
  }

  // UI on top, at full resolution.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  if (opt.drawUI) {
    Vec2 saved = UI::screenSize();
    UI::setScreenSize(width, height);
    ui.begin(width, height);
    ui.drawWorldUI(w);
    ui.end();
    stats.drawCalls += ui.drawCalls();
    UI::setScreenSize(static_cast<int>(saved.x), static_cast<int>(saved.y));
  }
}

void Renderer::Impl::drawEffects(World& w, const Mat4& viewProj, const Vec3& camPos, const Vec3& camFwd,
                                 const Vec3& camRight, const Vec3& camUp, const RenderSettings& env, Vec2 fog) {
  RenderRegistry& reg = w.system<RenderRegistry>();
  auto setup = [&](bool round, bool additive) {
    glUseProgram(fx);
    glUniformMatrix4fv(uniform(fx, "u_viewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1f(uniform(fx, "u_round"), round ? 1.0f : 0.0f);
    glUniform1f(uniform(fx, "u_additive"), additive ? 1.0f : 0.0f);
    glUniform3fv(uniform(fx, "u_camPos"), 1, &camPos[0]);
    glUniform3fv(uniform(fx, "u_fogColor"), 1, &rgb(env.fogColor)[0]);
    glUniform2f(uniform(fx, "u_fog"), fog.x, fog.y);
  };
  auto flush = [&]() {
    if (fxVerts.empty()) return;
    glBindVertexArray(fxVao);
    glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fxVerts.size() * sizeof(float)), fxVerts.data(),
                 GL_STREAM_DRAW);
    GLsizei n = static_cast<GLsizei>(fxVerts.size() / 9);
    glDrawArrays(GL_TRIANGLES, 0, n);
    ++stats.drawCalls;
    stats.triangles += n / 3;
    glBindVertexArray(0);
    fxVerts.clear();
  };

  // Rope lines: flat ribbons turned toward the camera, opaque.
  glDisable(GL_CULL_FACE);
  fxVerts.clear();
  for (const LineRenderer* l : reg.lines) {
    for (int i = 0; i + 1 < l->positionCount(); ++i) {
      Vec3 a = l->worldPosition(i), b = l->worldPosition(i + 1);
      Vec3 dir = b - a;
      if (math::sqrLength(dir) < 1e-10f) continue;
      Vec3 side = glm::cross(dir, camPos - (a + b) * 0.5f);
      if (math::sqrLength(side) < 1e-10f) side = camRight;
      side = math::normalize(side) * (std::max(0.002f, l->width) * 0.5f);
      Vec3 q[4] = {a - side, b - side, b + side, a + side};
      pushQuad(fxVerts, q, l->color);
    }
  }
  if (!fxVerts.empty()) {
    setup(false, false);
    flush();
  }

  // Particles: soft round billboards; blended ones first (back to front), then additive ones.
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  for (int pass = 0; pass < 2; ++pass) {
    bool additive = pass == 1;
    struct Sprite {
      float depth;
      Vec3 p;
      float size;
      Color c;
    };
    std::vector<Sprite> sprites;
    for (const ParticleSystem* ps : reg.particles) {
      ParticleSystem::Look look = ps->look();
      if (look.additive != additive) continue;
      for (const auto& p : ps->particles()) {
        float t = p.life > 0 ? math::clamp01(p.age / p.life) : 1;
        Color c = math::lerp(look.startColor, look.endColor, t);
        float size = math::lerp(look.startSize, look.endSize, t);
        sprites.push_back({glm::dot(p.position - camPos, camFwd), p.position, size, c});
      }
    }
    if (sprites.empty()) continue;
    if (!additive)
      std::sort(sprites.begin(), sprites.end(), [](const Sprite& a, const Sprite& b) { return a.depth > b.depth; });
    fxVerts.clear();
    for (const Sprite& s : sprites) {
      Vec3 right = camRight * (s.size * 0.5f), up = camUp * (s.size * 0.5f);
      Vec3 q[4] = {s.p - right - up, s.p + right - up, s.p + right + up, s.p - right + up};
      pushQuad(fxVerts, q, s.c);
    }
    if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setup(true, additive);
    flush();
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}

}  // namespace sky::render
