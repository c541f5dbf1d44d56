// What the drawing benchmarks share: an offscreen GL ES 3 context with a 1280x720 target, the bare-box
// reference world, and the median frame rate of drawing a world into the target.
#pragma once

#include "platform/render_components.h"
#include "platform/scene.h"
#include "render/gl_context.h"
#include "render/renderer.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace sky::bench {

struct Offscreen {
  static constexpr int kWidth = 1280, kHeight = 720;
  render::GLWindow window;
  std::unique_ptr<render::Renderer> renderer;
  GLuint fbo = 0, color = 0, depth = 0;
  std::string error;
  render::FrameStats lastStats;  // of the last frame medianFps drew
  double lastCpuMs = 0;          // CPU time of all the process's threads per frame, in the last medianFps
  // Of the last medianFps's frames (medians, ms): the draw call on this thread (choosing what to draw,
  // and llvmpipe's vertex work and binning, which run on the calling thread) and the wait for the read
  // back (llvmpipe's raster threads finishing the pixels).
  double lastIssueMs = 0, lastFinishMs = 0;
  double lastGatherMs = 0;  // median of the frames' FrameStats::gatherMs
  double issueSeconds = 0;  // of the last drawFinished

  // False with `error` when no context or renderer can be made.
  bool open() {
    if (!render::openGLWindow("bench", 64, 64, true, false, window, error)) return false;
    renderer = std::make_unique<render::Renderer>();
    if (!renderer->init(error)) return false;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return true;
  }

  // One frame, finished (the read back waits for llvmpipe's threads); seconds it took. Not inlined, so
  // that a profiler can count one frame (valgrind --toggle-collect on this function).
  [[gnu::noinline]] double drawFinished(World& w) {
    unsigned char px[4];
    auto t0 = std::chrono::steady_clock::now();
    renderer->draw(w, kWidth, kHeight, fbo);
    issueSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  // Frames per second from the median of `frames` frames, so that bursts of other work on the machine
  // count less.
  double medianFps(World& w, int frames) {
    drawFinished(w);  // meshes and batches exist after the first frame
    std::vector<double> t, issue, finish, gather;
    const std::clock_t cpu0 = std::clock();
    for (int i = 0; i < frames; ++i) {
      t.push_back(drawFinished(w));
      issue.push_back(issueSeconds);
      finish.push_back(t.back() - issueSeconds);
      gather.push_back(renderer->stats().gatherMs);
    }
    lastCpuMs = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC / std::max(1, frames);
    std::sort(issue.begin(), issue.end());
    std::sort(finish.begin(), finish.end());
    lastIssueMs = 1000.0 * issue[issue.size() / 2];
    lastFinishMs = 1000.0 * finish[finish.size() / 2];
    std::sort(gather.begin(), gather.end());
    lastGatherMs = gather[gather.size() / 2];
    std::sort(t.begin(), t.end());
    lastStats = renderer->stats();
    return t[t.size() / 2] > 0 ? 1.0 / t[t.size() / 2] : 0;
  }
};

// 3,000 plain grey boxes on a 30 m grid seen from street level, drawn without shadows: what the machine
// gives right now, the floor every other figure is compared with.
inline void buildBareBoxes(World& b) {
  uint32_t seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 50; ++j) {
      GameObject* o = b.createObject("Box");
      auto* r = o->addComponent<MeshRenderer>();
      r->materials = {"default"};
      float h = rnd() < 0.2f ? 40 + rnd() * 50 : 10 + rnd() * 25;
      o->transform().setPosition({(i - 30) * 30.0f + 15, h * 0.5f, (j - 5) * 30.0f});
      o->transform().setLocalScale({16 + rnd() * 6, h, 16 + rnd() * 6});
    }
  GameObject* bc = b.createObject("Camera");
  bc->addComponent<Camera>()->farClipPlane = 1000;
  bc->transform().setPosition({0, 1.7f, -4});
  bc->transform().setEulerAngles({3, 0, 0});
  b.step();
}

}  // namespace sky::bench
