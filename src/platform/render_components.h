// What the renderer draws: meshes with materials, cameras, lights, the sky and fog, rope lines and
// particle effects. These are plain components with data; the renderer (src/render/) reads them and the
// game never sees a GL call. Everything here works headless.
//
// Meshes are built-in shapes or composite models made of shapes:
//   shapes  all centred on the origin: "box" (1 m cube), "sphere" (1 m across), "capsule" (1 m across,
//           2 m tall, along Y), "cylinder" (1 m across, 2 m tall), "cone" (1 m across, 1 m tall, tip up),
//           "plane" (10 m square facing up), "quad" (1 m square facing -Z)
//   models  "figure" (a person 1.8 m tall, feet at the origin, facing +Z; slots 0 clothes, 1 skin,
//           2 trousers, 3 hair; beyond 25 m it is drawn as "figure_far", all boxes), "car", "taxi", "bus", "van", "policecar", "tank", "helicopter", "tree",
//           "streetlight", "building" (1 m cube with its base at the origin; slots 0 walls, 1 windows,
//           2 roof), and any model added with Models::define.
// Material slots: a shape has one (slot 0); each part of a model names its slot.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

// An axis-aligned box given by its centre and half size.
struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};
};

// Surface patterns drawn by the shader from world position (no textures).
enum class MaterialPattern { None, Windows };

// How a surface looks.
struct Material {
  std::string name;
  Color color{0.8f, 0.8f, 0.8f, 1};
  Color emissive = Color::black();  // added light; black for none
  bool unlit = false;               // shows its colour as is (signs, effects)
  MaterialPattern pattern = MaterialPattern::None;  // Windows: rows of windows on the walls, 3 m floors
};

// Named materials. A material reference in data is a name from here or a colour literal "#rrggbb" or
// "#rrggbbaa"; emissive literals are written "#rrggbb!" (glowing in their own colour).
class Materials {
 public:
  static void define(Material m);  // adds or replaces by name
  static const Material* find(const std::string& name);
  // Resolves a reference; an unknown one gives a magenta material and one log line.
  static Material resolve(const std::string& ref);
  static bool valid(const std::string& ref);
};

// One shape of a composite model, placed in the model's space.
struct ModelPart {
  std::string shape;
  Vec3 position{0};
  Vec3 eulerAngles{0};  // degrees
  Vec3 scale{1};
  int slot = 0;
  int segments = 0;  // around a cylinder or cone (0: the usual 10); fewer for far versions
};

class Models {
 public:
  static bool isShape(const std::string& name);
  // Adds or replaces a model; `defaults` are its material references per slot.
  static void define(const std::string& name, std::vector<ModelPart> parts,
                     std::vector<std::string> defaults = {});
  static const std::vector<std::string>& defaultMaterials(const std::string& name);
  // The parts of a model, or nullptr (also for shapes).
  static const std::vector<ModelPart>* find(const std::string& name);
  static bool exists(const std::string& name) { return isShape(name) || find(name); }
  // Bounds of a mesh in its own space.
  static Bounds bounds(const std::string& name);
  // Number of material slots a mesh uses.
  static int slotCount(const std::string& name);
  // Changes whenever a model is defined (renderers rebuild their meshes).
  static uint64_t version();

  // A simpler version of a model drawn from `distance` metres on (same material slots). A far version
  // may have a far version of its own, drawn from farther still.
  struct Lod {
    std::string farModel;
    float distance = 0;
  };
  static void setLod(const std::string& model, const std::string& farModel, float distance);
  static const Lod* lod(const std::string& model);
};

// Draws a mesh at its object's transform.
class MeshRenderer : public Component {
  SKY_TYPE(MeshRenderer, Component)
  std::string mesh = "box";
  std::vector<std::string> materials;  // per slot; a missing slot uses the model's own default look
  Color tint = Color::white();         // multiplies every slot (freeze tint, random clothes)
  bool castShadows = true;
  bool smoothShading = false;          // smooth normals on curved shapes instead of flat facets

  // The material reference of a slot ("" when not set).
  const std::string& material(int slot) const;
  void setMaterial(int slot, std::string ref);
  // Bounds in world space (the mesh's bounds through the object's transform).
  Bounds worldBounds() const;

  void onEnable() override;
  void onDisable() override;

 private:
  size_t listed_ = 0;  // its place in the registry's meshes while enabled
};

// A character's body: the same as a MeshRenderer, kept apart so that behaviours can find "the skinned
// mesh" of a figure among its children (costume swaps change its slot 0).
class SkinnedMeshRenderer : public MeshRenderer {
  SKY_TYPE(SkinnedMeshRenderer, MeshRenderer)
  SkinnedMeshRenderer() { mesh = "figure"; }
};

// A perspective camera looking along its object's forward axis (+Z). One camera draws the world: the
// one most recently made active (setActive, or switched on) among those that are active and enabled.
class Camera : public Component {
  SKY_TYPE(Camera, Component)
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;

  // Makes this the camera that draws (it must also be active and enabled to draw).
  void setActive();
  // The camera that draws the current world now, or nullptr.
  static Camera* main();
  static Camera* main(World& w);

  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspect) const;
  // Window pixels (top-left origin) and depth in metres of a world point; z < 0 when it is behind.
  Vec3 worldToScreenPoint(const Vec3& world, Vec2 screenSize) const;
  // A ray from the camera through a window pixel: origin and unit direction.
  void screenPointToRay(Vec2 windowPx, Vec2 screenSize, Vec3& origin, Vec3& direction) const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderRegistry;
  uint64_t activation_ = 0;
};

enum class LightType { Directional, Point };

// A directional light (the sun, along its object's forward axis; it casts the shadows) or a point light
// (muzzle flashes, explosions; up to 4 nearest the camera are used).
class Light : public Component {
  SKY_TYPE(Light, Component)
  LightType lightType = LightType::Directional;
  Color color{1, 0.96f, 0.88f, 1};
  float intensity = 1;
  float range = 10;  // point lights, metres
  bool shadows = true;

  void onEnable() override;
  void onDisable() override;
};

// The look of the world around the objects; the first active one in the scene is used, else defaults.
class RenderSettings : public Component {
  SKY_TYPE(RenderSettings, Component)
  Color skyTop{0.32f, 0.55f, 0.88f, 1};
  Color skyHorizon{0.78f, 0.86f, 0.94f, 1};
  Color ambient{0.5f, 0.53f, 0.6f, 1};
  Color fogColor{0.74f, 0.82f, 0.9f, 1};
  float fogStart = 60;
  float fogEnd = 420;
  float shadowDistance = 70;  // metres from the camera that get shadows

  void onEnable() override;
  void onDisable() override;
};

// A line through two or more points with a width (the rope). Disabling the component hides it.
class LineRenderer : public Component {
  SKY_TYPE(LineRenderer, Component)
  std::vector<Vec3> positions{Vec3(0), Vec3(0, 0, 1)};
  float width = 0.05f;  // metres
  Color color{0.9f, 0.9f, 0.95f, 1};
  bool useWorldSpace = true;  // else the points are in the object's space

  int positionCount() const { return static_cast<int>(positions.size()); }
  void setPositionCount(int n);
  void setPosition(int i, const Vec3& p);
  Vec3 getPosition(int i) const;
  // A point in world space.
  Vec3 worldPosition(int i) const;

  void onEnable() override;
  void onDisable() override;
};

enum class ParticlePreset { Custom, Fire, Smoke, Sparks, Explosion, Trail, Dust, Water, Electric };

// Billboard particles. A preset gives the whole look (scaled by sizeScale and rateScale); Custom uses
// the fields. The simulation runs on game time in the engine's update, headless too.
class ParticleSystem : public Component {
  SKY_TYPE(ParticleSystem, Component)
  ParticlePreset preset = ParticlePreset::Fire;
  bool playOnAwake = true;
  bool looping = true;
  float duration = 1;  // seconds of emission when not looping
  float sizeScale = 1;
  float rateScale = 1;
  // Custom look.
  float rate = 20;   // particles per second
  int burst = 0;     // particles at once when it starts
  float lifetime = 1;
  float speed = 2;
  float spread = 25;  // half angle of the emission cone around the object's up axis, degrees
  float startSize = 0.4f;
  float endSize = 0.1f;
  Color startColor{1, 0.8f, 0.3f, 1};
  Color endColor{1, 0.2f, 0.05f, 0};
  float gravity = 0;  // metres per second squared, downward
  int maxParticles = 300;
  bool additive = true;

  void play();
  void stop(bool clear = false);  // stops emitting; with clear the live particles go too
  void stopEmitting();            // stop() for UI bindings and delayed calls
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;
    float life;
  };
  const std::vector<Particle>& particles() const { return particles_; }
  // The look in use (the preset's or the fields').
  struct Look {
    float rate, lifetime, speed, spread, startSize, endSize, gravity;
    int burst;
    Color startColor, endColor;
    bool additive;
  };
  Look look() const;
  // Advances the effect by dt seconds (the engine does this every frame).
  void simulate(float dt);

  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  std::vector<Particle> particles_;
  bool playing_ = false;
  float elapsed_ = 0;
  float emitDebt_ = 0;
  uint32_t seed_ = 0x9e3779b9u;
};

// The player's graphics choices, read by the renderer at the start of every frame (the settings menu
// writes them; one set for the whole program).
struct GraphicsSettings {
  float renderScale = 1.0f;   // the 3D scene is drawn at this fraction of the window's size (0.25 to 1)
                              // and scaled up; the HUD is always drawn at full resolution
  bool shadows = true;        // the sun's shadows
  float drawDistance = 1.0f;  // multiplies the far plane, the fog distances and the culling distance
                              // (0.25 to 2)
};
GraphicsSettings& graphicsSettings();

// Every drawable component of one world, kept up to date by the components themselves.
class RenderRegistry : public EngineSystem {
 public:
  std::vector<MeshRenderer*> meshes;
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<RenderSettings*> settings;
  std::vector<LineRenderer*> lines;
  std::vector<ParticleSystem*> particles;
  uint64_t activationCounter = 0;

  void update(World& w, float dt) override;  // particle simulation

  template <class T>
  static void add(std::vector<T*>& v, T* c) { v.push_back(c); }
  template <class T>
  static void remove(std::vector<T*>& v, T* c) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == c) {
        v[i] = v.back();
        v.pop_back();
        return;
      }
  }
};

}  // namespace sky
