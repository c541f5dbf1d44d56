// Low-poly geometry: each shape is made as triangles with smooth outward normals, then placed, oriented
// and (for the flat look) given one normal per face; equal vertices are shared.
#include "render/mesh_builder.h"

#include "platform/render_components.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace sky::render {
namespace {

// The normals must point outward, but the corners may wind either way: appendShape swaps them to
// agree with the normals.
struct Tri {
  Vec3 p[3];
  Vec3 n[3];
};

// Low-poly on purpose: every triangle costs on a software renderer, and the look is faceted anyway.
constexpr int kSegments = 10;       // around cylinders and cones
constexpr int kSphereSegments = 8;  // around spheres and capsules
// Must stay even: the capsule is split at kRings / 2, which is the equator only then.
constexpr int kRings = 6;           // from pole to pole of spheres

// theta goes around the y axis and phi down from its top. The result has length 1, so it serves as
// the normal and, halved, as the position.
Vec3 spherePoint(float theta, float phi) {
  return {std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
}

// Corners must follow the outline in order, because the split runs along a-c.
void quad(std::vector<Tri>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 na, Vec3 nb, Vec3 nc, Vec3 nd) {
  out.push_back({{a, b, c}, {na, nb, nc}});
  out.push_back({{a, c, d}, {na, nc, nd}});
}

// Rings of points at the given polar angles, each shifted up or down (the capsule's halves).
void ringBody(std::vector<Tri>& out, const std::vector<float>& phis, const std::vector<float>& yShift, int segs) {
  for (size_t i = 0; i + 1 < phis.size(); ++i)
    for (int j = 0; j < segs; ++j) {
      float t0 = 2 * math::kPi * j / segs, t1 = 2 * math::kPi * (j + 1) / segs;
      Vec3 n00 = spherePoint(t0, phis[i]), n01 = spherePoint(t1, phis[i]);
      Vec3 n10 = spherePoint(t0, phis[i + 1]), n11 = spherePoint(t1, phis[i + 1]);
      Vec3 s0(0, yShift[i], 0), s1(0, yShift[i + 1], 0);
      // At phi 0 the two upper corners coincide, so one of the two triangles is empty and
      // appendShape drops it.
      quad(out, n00 * 0.5f + s0, n01 * 0.5f + s0, n11 * 0.5f + s1, n10 * 0.5f + s1, n00, n01, n11, n10);
    }
}

std::vector<Tri> shapeTris(const std::string& shape, int segments) {
  std::vector<Tri> t;
  if (shape == "box") {
    for (int axis = 0; axis < 3; ++axis)
      for (int sign : {-1, 1}) {
        // u and v span the face across `axis`. Both signs use the same corner order, so the
        // negative face starts out wound inward and is turned round later.
        Vec3 n(0);
        n[axis] = static_cast<float>(sign);
        Vec3 u(0), v(0);
        u[(axis + 1) % 3] = 0.5f;
        v[(axis + 2) % 3] = 0.5f;
        Vec3 c = n * 0.5f;
        quad(t, c - u - v, c + u - v, c + u + v, c - u + v, n, n, n, n);
      }
  } else if (shape == "sphere") {
    std::vector<float> phis, shift;
    for (int i = 0; i <= kRings; ++i) {
      phis.push_back(math::kPi * i / kRings);
      shift.push_back(0);
    }
    ringBody(t, phis, shift, kSphereSegments);
  } else if (shape == "capsule") {
    std::vector<float> phis, shift;
    for (int i = 0; i <= kRings / 2; ++i) {
      phis.push_back(math::kPi * i / kRings);
      shift.push_back(0.5f);
    }
    // The equator is listed a second time with the opposite shift; the quads between the two
    // copies form the straight side. The whole reaches from y -1 to 1.
    for (int i = kRings / 2; i <= kRings; ++i) {
      phis.push_back(math::kPi * i / kRings);
      shift.push_back(-0.5f);
    }
    ringBody(t, phis, shift, kSphereSegments);
  } else if (shape == "cylinder" || shape == "cone") {
    bool cone = shape == "cone";
    // Below 3 there is no solid, so 0 and other small counts take the default. Spheres and
    // capsules ignore `segments`.
    const int segs = segments >= 3 ? std::min(segments, 64) : kSegments;
    // Cones are 1 high and cylinders 2, both with radius 0.5.
    float top = cone ? 0.5f : 1.0f, bottom = cone ? -0.5f : -1.0f;
    for (int j = 0; j < segs; ++j) {
      float t0 = 2 * math::kPi * j / segs, t1 = 2 * math::kPi * (j + 1) / segs;
      Vec3 r0(std::cos(t0) * 0.5f, 0, std::sin(t0) * 0.5f), r1(std::cos(t1) * 0.5f, 0, std::sin(t1) * 0.5f);
      Vec3 up(0, 1, 0), down(0, -1, 0);
      if (cone) {
        // The side falls from height 0.5 to -0.5 while the radius grows by 0.5, so (1, 0.5) in
        // radius and height is perpendicular to it.
        Vec3 n0 = math::normalize(Vec3(std::cos(t0), 0.5f, std::sin(t0)));
        Vec3 n1 = math::normalize(Vec3(std::cos(t1), 0.5f, std::sin(t1)));
        // The tip has no single normal, so each segment takes the mean of its two sides there.
        Vec3 nm = math::normalize(n0 + n1);
        t.push_back({{r0 + Vec3(0, bottom, 0), r1 + Vec3(0, bottom, 0), Vec3(0, top, 0)}, {n0, n1, nm}});
      } else {
        Vec3 n0 = math::normalize(r0), n1 = math::normalize(r1);
        quad(t, r0 + Vec3(0, bottom, 0), r1 + Vec3(0, bottom, 0), r1 + Vec3(0, top, 0), r0 + Vec3(0, top, 0), n0,
             n1, n1, n0);
        // Caps have their own normals, so rim vertices are not shared with the side and the edge
        // stays sharp even when smooth.
        t.push_back({{Vec3(0, top, 0), r0 + Vec3(0, top, 0), r1 + Vec3(0, top, 0)}, {up, up, up}});
      }
      t.push_back({{Vec3(0, bottom, 0), r1 + Vec3(0, bottom, 0), r0 + Vec3(0, bottom, 0)}, {down, down, down}});
    }
  } else if (shape == "plane") {
    Vec3 n(0, 1, 0);
    quad(t, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, n, n, n, n);
  } else if (shape == "quad") {
    Vec3 n(0, 0, -1);
    quad(t, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, n, n, n, n);
  }
  // An unknown shape name gives an empty list, and so adds nothing to the mesh.
  return t;
}

struct VertexKey {
  float v[kVertexFloats];
  // Compares bytes, as the hash does, so equal keys hash alike. Only identical bits merge: 0 and
  // -0, or positions that differ by rounding, stay separate.
  bool operator==(const VertexKey& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};
struct VertexHash {
  size_t operator()(const VertexKey& k) const {
    size_t h = 1469598103934665603ull;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(k.v);
    for (size_t i = 0; i < sizeof k.v; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
  }
};

}  // namespace

// Moves each triangle into place, fixes its winding, picks its normals and only then merges
// vertices. The 3x3 part of `transform` must be invertible for the normals.
void appendShape(MeshData& out, const std::string& shape, const Mat4& transform, int slot, bool smooth,
                 int segments) {
  std::vector<Tri> tris = shapeTris(shape, segments);
  Mat3 m3(transform);
  // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2 turns
  // the direction (1, 1, 0) into (0.5, 1, 0).
  Mat3 normalM = glm::transpose(glm::inverse(m3));
  std::unordered_map<VertexKey, uint32_t, VertexHash> seen;
  // Vertices already in `out` are not shared with the new shape: parts keep their own edges.
  for (Tri& tri : tris) {
    Vec3 p[3], n[3];
    for (int i = 0; i < 3; ++i) {
      p[i] = Vec3(transform * Vec4(tri.p[i], 1));
      n[i] = math::normalize(normalM * tri.n[i]);
    }
    Vec3 face = glm::cross(p[1] - p[0], p[2] - p[0]);
    float area = glm::length(face);
    // Must come before the division, which would fail for a triangle with no area.
    if (area < 1e-9f) continue;  // the poles of a sphere
    face /= area;
    Vec3 avg = n[0] + n[1] + n[2];
    if (glm::dot(face, avg) < 0) {  // also undoes the flip of a mirroring transform
      std::swap(p[1], p[2]);
      std::swap(n[1], n[2]);
      face = -face;
    }
    for (int i = 0; i < 3; ++i) {
      Vec3 nn = smooth ? n[i] : face;
      // Position, normal and slot must all match to share. A smooth unit box therefore has 24
      // vertices rather than 8, with 36 indices.
      VertexKey k{{p[i].x, p[i].y, p[i].z, nn.x, nn.y, nn.z, static_cast<float>(slot)}};
      // The count is read before the insertion below, so it is the index a new vertex will get;
      // for a known key emplace keeps the old index.
      auto [it, fresh] = seen.emplace(k, static_cast<uint32_t>(out.vertexCount()));
      if (fresh) out.vertices.insert(out.vertices.end(), std::begin(k.v), std::end(k.v));
      out.indices.push_back(it->second);
    }
  }
}

MeshData buildMesh(const std::string& meshName, bool smooth) {
  MeshData out;
  if (Models::isShape(meshName)) {
    appendShape(out, meshName, Mat4(1), 0, smooth);
    return out;
  }
  const std::vector<ModelPart>* parts = Models::find(meshName);
  if (!parts) {
    appendShape(out, "box", Mat4(1), 0, smooth);  // something to see where a mesh name is wrong
    return out;
  }
  // Parts go into one mesh and stay apart by slot. Each call has its own `seen` map, and its
  // indices continue from the vertices already there.
  for (const ModelPart& p : *parts) {
    Mat4 m = math::trs(p.position, math::euler(p.eulerAngles), p.scale);
    appendShape(out, p.shape, m, p.slot, smooth, p.segments);
  }
  return out;
}

}  // namespace sky::render
