// Geometry of the built-in shapes and composite models, on the CPU (no GL here, so tests can check it).
#pragma once

#include "platform/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sky::render {

// Vertex layout: position (3), normal (3), material slot (1).
constexpr int kVertexFloats = 7;

struct MeshData {
  std::vector<float> vertices;
  std::vector<uint32_t> indices;
  size_t vertexCount() const { return vertices.size() / kVertexFloats; }
  size_t triangleCount() const { return indices.size() / 3; }
};

// Triangles wind so that cross(b - a, c - a) points out of the surface.
// `smooth` keeps shared normals on curved shapes; otherwise every face gets its own flat normal.
MeshData buildMesh(const std::string& meshName, bool smooth);

// Adds one shape placed by `transform` with its triangles on material `slot`; `segments` around a
// cylinder or cone (0: the usual number).
void appendShape(MeshData& out, const std::string& shape, const Mat4& transform, int slot, bool smooth,
                 int segments = 0);

}  // namespace sky::render
