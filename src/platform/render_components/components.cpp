// Mesh renderers, cameras, lights, render settings and lines: their data and the registry they keep.
#include "platform/render_components.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace sky {
namespace {
// Mesh renderers, cameras, lights, render settings and lines put a pointer to themselves in a list
// of their world's RenderRegistry when enabled and take it out when disabled. This helper finds
// that registry through the component's game object, so the object must belong to a world. Camera
// builds its matrices from the transform and the lens fields, and its pixel conversions go through
// those same matrices. The registry's update steps the particle effects.
RenderRegistry& reg(const Component& c) { return c.gameObject().world().system<RenderRegistry>(); }
}  // namespace

GraphicsSettings& graphicsSettings() {
  // Built on the first call and shared by reference, so a change made through one caller is seen
  // by the others.
  static GraphicsSettings s;
  return s;
}

// ---- MeshRenderer -------------------------------------------------------------------------------------

void MeshRenderer::reflect(Reflector<MeshRenderer>& r) {
  // The place in the registry's list, listed_, is left out: it has meaning just while the renderer
  // is enabled.
  r.field("mesh", &MeshRenderer::mesh);
  r.field("materials", &MeshRenderer::materials);
  r.field("tint", &MeshRenderer::tint);
  r.field("castShadows", &MeshRenderer::castShadows);
  r.field("smoothShading", &MeshRenderer::smoothShading);
}
SKY_REGISTER(MeshRenderer)

const std::string& MeshRenderer::material(int slot) const {
  static const std::string none;
  // A bad slot gives a reference to one shared blank string, so the result can be bound without a
  // check. A good one refers into materials, and setMaterial may move that storage when it grows
  // the list.
  return slot >= 0 && slot < static_cast<int>(materials.size()) ? materials[slot] : none;
}

void MeshRenderer::setMaterial(int slot, std::string ref) {
  if (slot < 0) return;
  // Slots skipped over are filled with blank names: setting slot 3 on a one-entry list leaves 1
  // and 2 blank.
  if (slot >= static_cast<int>(materials.size())) materials.resize(slot + 1);
  materials[slot] = std::move(ref);
}

Bounds MeshRenderer::worldBounds() const {
  Bounds local = Models::bounds(mesh);
  const Mat4& m = transform().localToWorldMatrix();
  Vec3 c = Vec3(m * Vec4(local.center, 1));
  // The 3x3 part drops the translation, which belongs to the centre alone.
  Mat3 a(m);
  Vec3 e(0);
  // Each world axis sums the absolute share of the three local half sizes, which gives the
  // tightest axis-aligned box around the turned one without visiting eight corners. A unit cube
  // turned 45 degrees about Y gets 0.707 * 0.5 + 0.707 * 0.5 = 0.707 along X and Z.
  for (int i = 0; i < 3; ++i)
    e[i] = std::fabs(a[0][i]) * local.extents.x + std::fabs(a[1][i]) * local.extents.y +
           std::fabs(a[2][i]) * local.extents.z;
  return {c, e};
}

void MeshRenderer::onEnable() {
  std::vector<MeshRenderer*>& v = reg(*this).meshes;
  // Taken before the push, so it is the index this renderer is about to get.
  listed_ = v.size();
  v.push_back(this);
}
// The same swap with the last one as RenderRegistry::remove, found from its place rather than by a walk
// over a city's thousands of renderers (a walk still if the list was reordered since).
void MeshRenderer::onDisable() {
  std::vector<MeshRenderer*>& v = reg(*this).meshes;
  size_t i = listed_;
  if (i >= v.size() || v[i] != this) i = static_cast<size_t>(std::find(v.begin(), v.end(), this) - v.begin());
  if (i >= v.size()) return;
  // Removing A from [A, B, C] gives [C, B], and C must learn its new index 0 or its own removal
  // would have to search. If this is the last entry, it is written over itself and then popped.
  v[i] = v.back();
  v[i]->listed_ = i;
  v.pop_back();
}

void SkinnedMeshRenderer::reflect(Reflector<SkinnedMeshRenderer>&) {}
SKY_REGISTER(SkinnedMeshRenderer)

// ---- Camera -------------------------------------------------------------------------------------------

void Camera::reflect(Reflector<Camera>& r) {
  r.field("fieldOfView", &Camera::fieldOfView);
  r.field("nearClipPlane", &Camera::nearClipPlane);
  r.field("farClipPlane", &Camera::farClipPlane);
  r.bind("setActive", &Camera::setActive);
}
SKY_REGISTER(Camera)

void Camera::setActive() { activation_ = ++reg(*this).activationCounter; }

Camera* Camera::main() {
  World* w = World::currentOrNull();
  return w ? main(*w) : nullptr;
}

Camera* Camera::main(World& w) {
  RenderRegistry* r = w.findSystem<RenderRegistry>();
  if (!r) return nullptr;
  Camera* best = nullptr;
  // The highest activation wins, so the order of the list, which removals shuffle, does not
  // matter.
  for (Camera* c : r->cameras)
    if (!best || c->activation_ > best->activation_) best = c;
  return best;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // Scale is fixed at 1, so a scaled object does not distort the view and view-space z stays in
  // world units.
  return glm::inverse(math::trs(t.position(), t.rotation(), Vec3(1)));
}

Mat4 Camera::projectionMatrix(float aspect) const {
  float n = std::max(0.01f, nearClipPlane);
  // Keeps the far plane beyond the near one, since the projection divides by their difference: 0
  // and 0 become 0.01 and 0.02.
  float f = std::max(n + 0.01f, farClipPlane);
  float fov = math::clamp(fieldOfView, 1.0f, 179.0f) * math::kDeg2Rad;
  // Our frame is left-handed with +Z forward, so the projection looks along +Z.
  return glm::perspectiveLH_NO(fov, aspect > 0 ? aspect : 1.0f, n, f);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, Vec2 screen) const {
  Vec4 view = viewMatrix() * Vec4(world, 1);
  Vec4 clip = projectionMatrix(screen.x / std::max(1.0f, screen.y)) * view;
  // With this projection w is the depth along the view axis, so near zero the point lies in the
  // camera's own plane and has no place on screen.
  if (std::fabs(clip.w) < 1e-6f) return {0, 0, view.z};
  Vec3 ndc = Vec3(clip) / clip.w;
  // Pixels count from the top left, so y is flipped: the middle of a 1920x1080 screen is (960,
  // 540). The z returned is view depth, negative for a point behind the camera.
  return {(ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y, view.z};
}

void Camera::screenPointToRay(Vec2 px, Vec2 screen, Vec3& origin, Vec3& direction) const {
  float aspect = screen.x / std::max(1.0f, screen.y);
  Mat4 inv = glm::inverse(projectionMatrix(aspect) * viewMatrix());
  // The inverse of the mapping in worldToScreenPoint, with y flipped back.
  Vec2 ndc(px.x / std::max(1.0f, screen.x) * 2 - 1, 1 - px.y / std::max(1.0f, screen.y) * 2);
  // Depth runs from -1 to 1 in this projection, so these are the pixel's points on the near and
  // far planes. The ray therefore starts on the near plane, not at the camera's position.
  Vec4 nearP = inv * Vec4(ndc, -1, 1);
  Vec4 farP = inv * Vec4(ndc, 1, 1);
  origin = Vec3(nearP) / nearP.w;
  direction = math::normalize(Vec3(farP) / farP.w - origin);
}

void Camera::onEnable() {
  // Enabling counts as activation, so a newly enabled camera becomes the main one until another is
  // enabled or set active.
  activation_ = ++reg(*this).activationCounter;
  RenderRegistry::add(reg(*this).cameras, this);
}
void Camera::onDisable() { RenderRegistry::remove(reg(*this).cameras, this); }

// ---- Light and render settings ------------------------------------------------------------------------

void Light::reflect(Reflector<Light>& r) {
  r.enumField("lightType", &Light::lightType,
              {{"Directional", LightType::Directional}, {"Point", LightType::Point}});
  r.field("color", &Light::color);
  r.field("intensity", &Light::intensity);
  r.field("range", &Light::range);
  r.field("shadows", &Light::shadows);
}
SKY_REGISTER(Light)

void Light::onEnable() { RenderRegistry::add(reg(*this).lights, this); }
void Light::onDisable() { RenderRegistry::remove(reg(*this).lights, this); }

void RenderSettings::reflect(Reflector<RenderSettings>& r) {
  r.field("skyTop", &RenderSettings::skyTop);
  r.field("skyHorizon", &RenderSettings::skyHorizon);
  r.field("ambient", &RenderSettings::ambient);
  r.field("fogColor", &RenderSettings::fogColor);
  r.field("fogStart", &RenderSettings::fogStart);
  r.field("fogEnd", &RenderSettings::fogEnd);
  r.field("shadowDistance", &RenderSettings::shadowDistance);
}
SKY_REGISTER(RenderSettings)

void RenderSettings::onEnable() { RenderRegistry::add(reg(*this).settings, this); }
void RenderSettings::onDisable() { RenderRegistry::remove(reg(*this).settings, this); }

// ---- LineRenderer -------------------------------------------------------------------------------------

void LineRenderer::reflect(Reflector<LineRenderer>& r) {
  r.field("positions", &LineRenderer::positions);
  r.field("width", &LineRenderer::width);
  r.field("color", &LineRenderer::color);
  r.field("useWorldSpace", &LineRenderer::useWorldSpace);
}
SKY_REGISTER(LineRenderer)

void LineRenderer::setPositionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n)), Vec3(0)); }

void LineRenderer::setPosition(int i, const Vec3& p) {
  if (i < 0) return;
  // Writing past the end grows the line, with any skipped points at zero.
  if (i >= positionCount()) setPositionCount(i + 1);
  positions[i] = p;
}

Vec3 LineRenderer::getPosition(int i) const {
  return i >= 0 && i < positionCount() ? positions[i] : Vec3(0);
}

Vec3 LineRenderer::worldPosition(int i) const {
  Vec3 p = getPosition(i);
  // A bad index in local space yields the local origin put through the transform, not the world's
  // origin.
  return useWorldSpace ? p : transform().transformPoint(p);
}

void LineRenderer::onEnable() { RenderRegistry::add(reg(*this).lines, this); }
void LineRenderer::onDisable() { RenderRegistry::remove(reg(*this).lines, this); }

// ---- Registry -----------------------------------------------------------------------------------------

void RenderRegistry::update(World&, float dt) {
  // Copy: an effect may be switched off while the others run.
  std::vector<Ref<ParticleSystem>> live(particles.begin(), particles.end());
  // An effect switched off earlier in this walk is still visited, but its onDisable has cleared
  // its particles and stopped it, so simulate has nothing to do.
  for (auto& p : live)
    if (ParticleSystem* ps = p.get()) ps->simulate(dt);
}

}  // namespace sky
