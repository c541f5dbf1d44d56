// Checked descriptions of scenes and templates: what the parser produces and the builder turns into
// objects. Internal to the loader.
#pragma once

#include "platform/scene/data/scene_data.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sky::scenedata {

struct ObjectDesc;
struct ComponentDesc;

// A reference, resolved while checking: the described object (and component) it points at.
struct ResolvedRef {
  const ObjectDesc* object = nullptr;
  const ComponentDesc* component = nullptr;
};

struct FieldSet {
  const FieldInfo* field = nullptr;
  Json value;
  std::vector<ResolvedRef> refs;  // every non-null reference inside `value`, in walk order
};

struct ComponentDesc {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<FieldSet> fields;
};

struct ObjectDesc {
  std::string name = "GameObject";
  std::optional<std::string> tag;
  std::optional<int> layer;
  std::optional<bool> active;
  std::optional<Vec3> position;
  std::optional<Vec3> rotation;  // Euler degrees
  std::optional<Vec3> scale;
  TemplateBuild codeTemplate;  // set when the object is a copy of a template made by code
  std::vector<std::unique_ptr<ComponentDesc>> components;
  std::vector<std::unique_ptr<ObjectDesc>> children;
};

struct BuilderUse {
  std::string name;
  SceneBuilder builder;
  Json params;
  std::string jsonPath;
};

// A file the description was read from, to notice edits.
struct FileStamp {
  std::string path;
  std::filesystem::file_time_type mtime;
  uintmax_t size = 0;
};

class SceneDesc {
 public:
  std::string name;
  std::string file;
  std::vector<std::unique_ptr<ObjectDesc>> roots;
  std::vector<BuilderUse> builders;
};

class TemplateDesc {
 public:
  std::string name;
  std::string file;
  std::unique_ptr<ObjectDesc> root;
  std::vector<FileStamp> files;  // this file and every template it copies
};

// Deep copy; references inside the copy point into the copy.
std::unique_ptr<ObjectDesc> cloneDesc(const ObjectDesc& d);

}  // namespace sky::scenedata
