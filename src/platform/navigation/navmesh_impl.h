// Internals shared by the navigation sources: the Detour mesh behind NavMeshData and a small hasher.
#pragma once

#include "platform/navigation.h"

#include <DetourNavMesh.h>

#include <cstring>
#include <mutex>

namespace sky {

struct NavMeshData::Impl {
  dtNavMesh* mesh = nullptr;
  NavMeshBuildSettings settings;
  NavBounds bounds;
  int sharedTiles = 0;
  mutable std::once_flag triangulationOnce;
  mutable NavMeshTriangulation triangulation;
  ~Impl();
  // A NavMeshData that owns `mesh`.
  static std::shared_ptr<NavMeshData> wrap(dtNavMesh* mesh, const NavMeshBuildSettings& settings,
                                           const NavBounds& bounds);
};

namespace navdetail {

// 64-bit FNV-1a over 8-byte words with a final avalanche: the same bytes give the same value everywhere.
class Hasher {
 public:
  void add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      h_ = (h_ ^ w) * 0x100000001b3ull;
      h_ ^= h_ >> 29;
    }
    for (; i < size; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
  }
  void add(uint64_t v) { add(&v, sizeof v); }
  void add(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    add(static_cast<uint64_t>(bits));
  }
  uint64_t value() const {
    uint64_t x = h_;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
  }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

// Recast area id of a navigation area (0 is Recast's "not walkable").
inline unsigned char recastArea(NavArea a) {
  return a == NavArea::None ? 0 : static_cast<unsigned char>(static_cast<int>(a) + 1);
}

}  // namespace navdetail
}  // namespace sky
