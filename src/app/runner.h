// The headless runner: plays a scene without a window at a fixed frame time, feeds it a script, dumps
// what happened (docs/runner.md).
#pragma once

#include "app/options.h"
#include "app/script.h"
#include "platform/scene.h"

#include <string>

namespace sky::runner {

// Carries out script events against a world. A step that cannot be carried out (no such object, type,
// field or operation) fails the run with a reason that names the step.
class ScriptPlayer {
 public:
  ScriptPlayer(World& world, std::string scriptFile) : world_(world), file_(std::move(scriptFile)) {}
  bool apply(const TimelineEvent& e, std::string& error);

  // "Canvas/Panel" from the scene root (inactive objects included), else any object of that name.
  GameObject* findObject(const std::string& path) const;
  // The first live component of `type` (active and enabled first, else any).
  Component* firstOfType(const TypeInfo& type) const;

 private:
  bool click(const ScriptStep& s, std::string& error);
  bool call(const ScriptStep& s, std::string& error);
  // On failure `key` is the assignment that failed.
  bool set(const ScriptStep& s, std::string& key, std::string& error);
  bool move(const ScriptStep& s, std::string& error);
  // "PATH" or "Type.field" (an object or component reference field of the first behaviour of Type).
  GameObject* objectOf(const std::string& spec, std::string& error) const;
  // "Type.member" or "PATH:Type.member": the component and the member name.
  Component* componentOf(const std::string& spec, std::string& member, std::string& error) const;

  World& world_;
  std::string file_;
};

int runHeadless(const app::AppOptions& options);

}  // namespace sky::runner
