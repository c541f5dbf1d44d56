// The navigation cache file: a header (format, key, checksum, mesh parameters, build settings) followed by
// every tile's Detour data. A file is trusted only when its format and key match and its checksum holds.
#include "platform/navigation/navmesh_impl.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace sky {
namespace {

// Exactly eight characters with no terminating zero, so sizeof gives the byte count that save
// writes and load compares.
constexpr char kMagic[8] = {'S', 'K', 'Y', 'N', 'A', 'V', 'M', 'S'};
// Feeds both the header and cacheKey. Load reads fields purely by position, so a change to their
// order or width needs a new number here, or old files would be decoded with the wrong layout.
constexpr uint32_t kFormatVersion = 1;

struct Writer {
  std::vector<unsigned char> bytes;
  // Copies the object's raw bytes in the host's byte order, so T must be trivially copyable.
  // Callers cast to fixed-width types where the field width matters.
  template <class T>
  void put(const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  void putBytes(const unsigned char* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
};

// A cursor over bytes it does not own; the buffer must outlive it. p and left move together, and a
// failed call changes neither.
struct Reader {
  const unsigned char* p;
  size_t left;
  template <class T>
  bool get(T& v) {
    if (left < sizeof(T)) return false;
    // Fields sit back to back without padding, so p may be misaligned for T; memcpy avoids a
    // misaligned read.
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    left -= sizeof(T);
    return true;
  }
  bool skip(size_t n) {
    if (left < n) return false;
    p += n;
    left -= n;
    return true;
  }
};

// Writes twelve floats and two int32 values, 56 bytes in all. getSettings must read them in the
// same order, because nothing in the file tags a field.
void putSettings(Writer& w, const NavMeshBuildSettings& s) {
  for (float f : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope,
                  s.regionMinSize, s.regionMergeSize, s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance,
                  s.detailSampleMaxError})
    w.put(f);
  w.put(static_cast<int32_t>(s.vertsPerPoly));
  w.put(static_cast<int32_t>(s.tileSize));
}

// On a short read it returns false with s partly filled, so the caller must discard s.
bool getSettings(Reader& r, NavMeshBuildSettings& s) {
  for (float* f : {&s.cellSize, &s.cellHeight, &s.agentHeight, &s.agentRadius, &s.agentMaxClimb,
                   &s.agentMaxSlope, &s.regionMinSize, &s.regionMergeSize, &s.edgeMaxLength, &s.edgeMaxError,
                   &s.detailSampleDistance, &s.detailSampleMaxError})
    if (!r.get(*f)) return false;
  int32_t nvp = 0, tile = 0;
  if (!r.get(nvp) || !r.get(tile)) return false;
  s.vertsPerPoly = nvp;
  s.tileSize = tile;
  return true;
}

}  // namespace

// Mixes the format version with both hashes, so a change in geometry, settings or file layout
// gives a different key and load reports the old file as Stale.
uint64_t NavMeshData::cacheKey(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings) {
  navdetail::Hasher h;
  h.add(static_cast<uint64_t>(kFormatVersion));
  h.add(geometry.hash());
  h.add(settings.hash());
  return h.value();
}

bool NavMeshData::save(const std::string& path, uint64_t key, std::string* error) const {
  const dtNavMesh* m = impl_->mesh;
  // The payload is built before the header because the header stores its tile count, size and
  // hash.
  Writer payload;
  uint32_t tiles = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* t = m->getTile(i);
    // getMaxTiles counts slots, not loaded tiles; empty slots have no header or data and are not
    // counted in tiles.
    if (!t->header || !t->data) continue;
    // Each record is x, y and size as int32, then the raw tile: 12 bytes plus dataSize, so a
    // 1000-byte tile adds 1012.
    payload.put(static_cast<int32_t>(t->header->x));
    payload.put(static_cast<int32_t>(t->header->y));
    payload.put(static_cast<int32_t>(t->dataSize));
    payload.putBytes(t->data, static_cast<size_t>(t->dataSize));
    ++tiles;
  }
  navdetail::Hasher check;
  check.add(payload.bytes.data(), payload.bytes.size());

  Writer head;
  // From here the order must match load's reads. Magic, version, tile count, key, payload size and
  // hash take 8+4+4+8+8+8 = 40 bytes, and the mesh parameters and settings follow.
  head.putBytes(reinterpret_cast<const unsigned char*>(kMagic), sizeof kMagic);
  head.put(kFormatVersion);
  head.put(tiles);
  head.put(key);
  head.put(static_cast<uint64_t>(payload.bytes.size()));
  head.put(check.value());
  const dtNavMeshParams* params = m->getParams();
  for (float f : {params->orig[0], params->orig[1], params->orig[2], params->tileWidth, params->tileHeight})
    head.put(f);
  head.put(static_cast<int32_t>(params->maxTiles));
  head.put(static_cast<int32_t>(params->maxPolys));
  putSettings(head, impl_->settings);
  for (int i = 0; i < 3; ++i) head.put(impl_->bounds.min[i]);
  for (int i = 0; i < 3; ++i) head.put(impl_->bounds.max[i]);

  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  // A failure here is not reported at once; if the directory is missing, opening the temporary
  // file fails and is caught below.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // A temporary name of its own, so that two processes saving the same cache never mix their bytes.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The temporary file sits beside the target, so the rename stays within one directory and
  // readers see the old file or the complete new one.
  const fs::path tmp = fmt::format("{}.{}.{:x}.tmp", target.string(), static_cast<long>(::getpid()),
                                   static_cast<uint64_t>(stamp));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.bytes.data()), static_cast<std::streamsize>(head.bytes.size()));
    out.write(reinterpret_cast<const char*>(payload.bytes.data()),
              static_cast<std::streamsize>(payload.bytes.size()));
    // Closing flushes buffered bytes, so the test below also catches a late error such as a full
    // disk, as well as a failed open or write.
    out.close();
    if (!out) {
      fs::remove(tmp, ec);
      if (error) *error = "cannot write " + tmp.string();
      return false;
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    if (error) *error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

std::shared_ptr<NavMeshData> NavMeshData::load(const std::string& path, uint64_t key, NavCacheStatus* status,
                                               std::string* error) {
  // Shared exit for failures: fills whichever outputs the caller supplied and returns null.
  auto result = [&](NavCacheStatus st, std::string why) -> std::shared_ptr<NavMeshData> {
    if (status) *status = st;
    if (error) *error = std::move(why);
    return nullptr;
  };
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return result(NavCacheStatus::Missing, "no cache file " + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return result(NavCacheStatus::Corrupt, "cannot open " + path);
  // Read in one go (a character at a time costs more than decoding the mesh).
  in.seekg(0, std::ios::end);
  const std::streamoff fileSize = in.tellg();
  in.seekg(0, std::ios::beg);
  if (!in || fileSize < 0) return result(NavCacheStatus::Corrupt, "cannot read " + path);
  std::vector<unsigned char> bytes(static_cast<size_t>(fileSize));
  // An empty file skips the read and is then rejected as too short by the magic check.
  if (fileSize > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), fileSize))
    return result(NavCacheStatus::Corrupt, "cannot read " + path);

  Reader r{bytes.data(), bytes.size()};
  char magic[8];
  for (char& c : magic)
    if (!r.get(c)) return result(NavCacheStatus::Corrupt, path + ": too short for a navigation cache");
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0)
    return result(NavCacheStatus::Corrupt, path + ": not a navigation cache");
  uint32_t version = 0, tiles = 0;
  uint64_t fileKey = 0, payloadSize = 0, payloadHash = 0;
  if (!r.get(version)) return result(NavCacheStatus::Corrupt, path + ": truncated header");
  // Tested before any later field is read, since another version may lay those out differently.
  if (version != kFormatVersion) return result(NavCacheStatus::Stale, path + ": older cache format");
  if (!r.get(tiles) || !r.get(fileKey) || !r.get(payloadSize) || !r.get(payloadHash))
    return result(NavCacheStatus::Corrupt, path + ": truncated header");
  // A key mismatch is Stale, not Corrupt, and is settled before the payload is hashed.
  if (fileKey != key) return result(NavCacheStatus::Stale, path + ": built for another city or settings");
  dtNavMeshParams params{};
  int32_t maxTiles = 0, maxPolys = 0;
  NavMeshBuildSettings settings;
  NavBounds bounds;
  bool ok = r.get(params.orig[0]) && r.get(params.orig[1]) && r.get(params.orig[2]) && r.get(params.tileWidth) &&
            r.get(params.tileHeight) && r.get(maxTiles) && r.get(maxPolys) && getSettings(r, settings);
  for (int i = 0; ok && i < 3; ++i) ok = r.get(bounds.min[i]);
  for (int i = 0; ok && i < 3; ++i) ok = r.get(bounds.max[i]);
  if (!ok) return result(NavCacheStatus::Corrupt, path + ": truncated header");
  // The reader now stands at the first tile record, so the remaining bytes must equal the stored
  // size exactly; this catches both missing and extra bytes.
  if (payloadSize != r.left) return result(NavCacheStatus::Corrupt, path + ": truncated or padded tile data");
  navdetail::Hasher check;
  check.add(r.p, r.left);
  if (check.value() != payloadHash) return result(NavCacheStatus::Corrupt, path + ": checksum mismatch");
  // The sign tests come first so that the cast of maxTiles is meaningful. Writing the width test
  // as a negated comparison also rejects NaN.
  if (maxTiles <= 0 || maxPolys <= 0 || tiles > static_cast<uint32_t>(maxTiles) || !(params.tileWidth > 0))
    return result(NavCacheStatus::Corrupt, path + ": bad mesh parameters");
  params.maxTiles = maxTiles;
  params.maxPolys = maxPolys;

  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    dtFreeNavMesh(mesh);
    return result(NavCacheStatus::Corrupt, path + ": Detour refused the mesh parameters");
  }
  for (uint32_t i = 0; i < tiles; ++i) {
    int32_t x = 0, y = 0, size = 0;
    // The size is checked against the remaining bytes before allocating and copying, which is why
    // the result of skip below can be ignored.
    if (!r.get(x) || !r.get(y) || !r.get(size) || size <= 0 || static_cast<size_t>(size) > r.left) {
      dtFreeNavMesh(mesh);
      return result(NavCacheStatus::Corrupt, path + ": bad tile record");
    }
    // Detour will release this block itself, so it must come from dtAlloc and be a copy, not a
    // pointer into the file buffer.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(size), DT_ALLOC_PERM));
    std::memcpy(data, r.p, static_cast<size_t>(size));
    r.skip(static_cast<size_t>(size));
    const auto* header = reinterpret_cast<const dtMeshHeader*>(data);
    // The size test must come first, as it makes reading header->x and header->y valid. With
    // DT_TILE_FREE_DATA the mesh owns data once addTile succeeds; on failure it is still ours, so
    // it is freed separately from the mesh, which releases the tiles already added.
    if (static_cast<size_t>(size) < sizeof(dtMeshHeader) || header->x != x || header->y != y ||
        dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      dtFreeNavMesh(mesh);
      return result(NavCacheStatus::Corrupt, path + ": Detour rejected a tile");
    }
  }
  // On success error is left as the caller passed it, so status or the returned pointer tells the
  // outcome.
  if (status) *status = NavCacheStatus::Loaded;
  return Impl::wrap(mesh, settings, bounds);
}

}  // namespace sky
