// The city's own random numbers: PCG32, so that a seed gives the same city on every machine and compiler
// (the standard library's distributions differ between implementations).
#pragma once

#include <cstdint>

namespace sky::city {

class CityRandom {
 public:
  explicit CityRandom(uint64_t seed, uint64_t stream = 0xda3e39cb94b95bdbull) {
    inc_ = (stream << 1u) | 1u;
    next();
    state_ += seed;
    next();
  }

  uint32_t next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }

  // Integer in [lo, hi); lo when the range is empty.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint32_t span = static_cast<uint32_t>(hi - lo);
    // Rejection keeps the draw unbiased.
    uint32_t limit = (0xffffffffu / span) * span;
    uint32_t v;
    do v = next();
    while (v >= limit);
    return lo + static_cast<int>(v % span);
  }
  // Float in [0, 1) from 24 bits, exact in single precision.
  float unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
  bool chance(float p) { return unit() < p; }
  // Multiple of `step` in [lo, hi] (both multiples of step): keeps sizes on a tidy grid.
  float steps(float lo, float hi, float step) {
    int n = static_cast<int>((hi - lo) / step + 0.5f);
    return lo + step * static_cast<float>(range(0, n + 1));
  }

  // An independent generator for one part of the city, so that changing one part leaves the others alone.
  CityRandom fork(uint64_t salt) const {
    uint64_t s = state_ ^ (salt * 0x9e3779b97f4a7c15ull);
    s ^= s >> 31;
    s *= 0xbf58476d1ce4e5b9ull;
    s ^= s >> 27;
    return CityRandom(s, salt * 2 + 1);
  }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 1;
};

}  // namespace sky::city
