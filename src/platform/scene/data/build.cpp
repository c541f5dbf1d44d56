// Turning checked descriptions into objects. Everything that could fail was checked while parsing, so
// building only creates objects, adds components and sets fields.
#include "platform/scene/data/desc.h"
#include "platform/scene/data/field_json.h"
#include "platform/scene/log.h"

#include <unordered_map>

namespace sky::scenedata {

namespace {

// Built is keyed by the address of the description, so a ResolvedRef found while parsing leads
// straight to the thing built from it. The separate order list exists because an unordered_map has
// no useful iteration order.
struct Built {
  std::unordered_map<const ObjectDesc*, GameObject*> objects;
  std::unordered_map<const ComponentDesc*, Component*> components;
  std::vector<std::pair<const ComponentDesc*, Component*>> order;  // components in build order
};

// Builds depth first: the object, its components, its children, then its active state. Field
// values are left to applyFields, since a reference may point at an object that has not been built
// yet.
GameObject* buildObject(World& w, const ObjectDesc& d, Transform* parent, Built& b) {
  GameObject* o = nullptr;
  if (d.codeTemplate) {
    o = d.codeTemplate(w);
    if (!o) {
      Log::errorf("template object '{}' could not be made", d.name);
      // A plain object stands in for the failed template, so the children and any references to
      // this description still have a target.
      o = w.createObject(d.name, parent);
    } else if (parent) {
      o->transform().setParent(parent, false);
    }
  } else {
    o = w.createObject(d.name, parent);
  }
  o->setName(d.name);
  // An unset optional leaves the object as it is, so a copy made by a code template keeps the tag,
  // layer or scale that code gave it.
  if (d.tag) o->setTag(*d.tag);
  if (d.layer) o->setLayer(*d.layer);
  if (d.position) o->transform().setLocalPosition(*d.position);
  if (d.rotation) o->transform().setLocalEulerAngles(*d.rotation);
  if (d.scale) o->transform().setLocalScale(*d.scale);
  b.objects[&d] = o;
  for (auto& c : d.components) {
    Component* made = o->addComponent(*c->type);
    if (!made) {
      Log::errorf("component {} could not be added to '{}'", c->type->name, o->path());
      // The component stays out of both the map and the order list: its fields are skipped and
      // references to it become null.
      continue;
    }
    if (!c->enabled) made->setEnabled(false);
    b.components[c.get()] = made;
    b.order.emplace_back(c.get(), made);
  }
  for (auto& ch : d.children) buildObject(w, *ch, &o->transform(), b);
  // Deactivated last, so that children are made under an object whose state is final.
  if (d.active) o->setActive(*d.active);
  return o;
}

// Each field keeps its own cursor into refs, and applyValue asks for targets in the order they
// were recorded. For a list ["A", null, "B"] refs holds two entries: A takes index 0, null asks
// for nothing, and B takes index 1.
void applyFields(const Built& b) {
  for (auto& [desc, comp] : b.order) {
    for (auto& f : desc->fields) {
      size_t next = 0;
      auto nextRef = [&]() -> Object* {
        if (next >= f.refs.size()) return nullptr;
        const ResolvedRef& r = f.refs[next++];
        // Component is set for component references alone; object references and UI targets leave
        // it null and take the object branch.
        if (r.component) {
          auto it = b.components.find(r.component);
          return it == b.components.end() ? nullptr : it->second;
        }
        auto it = b.objects.find(r.object);
        return it == b.objects.end() ? nullptr : it->second;
      };
      applyValue(f.field->type, f.field->ptr(*comp), f.value, nextRef);
    }
  }
}

}  // namespace

// Builders run after the described objects exist and have their fields, so they can look up and
// extend a complete hierarchy. Problems a builder reports here are logged and do not stop the
// scene.
void buildScene(World& world, const SceneDesc& scene) {
  world.beginConstruction();
  Built b;
  for (auto& r : scene.roots) buildObject(world, *r, nullptr, b);
  // References resolve once the whole hierarchy exists.
  applyFields(b);
  for (auto& use : scene.builders) {
    std::vector<DataError> problems;
    DataErrors errs(scene.file, problems, use.jsonPath + "/params");
    if (use.builder.build) use.builder.build(world, use.params, errs);
    for (auto& e : problems) Log::error(e.text());
  }
  world.endConstruction();
}

GameObject* buildTemplate(World& world, const TemplateDesc& t) {
  world.beginConstruction();
  Built b;
  GameObject* root = buildObject(world, *t.root, nullptr, b);
  applyFields(b);
  world.endConstruction();
  return root;
}

}  // namespace sky::scenedata

namespace sky {

namespace {

// Objects need a lookup to move references into the copy; components are just walked in pairs, so
// a list is enough.
struct Copied {
  std::unordered_map<const GameObject*, GameObject*> objects;
  std::vector<std::pair<const Component*, Component*>> components;
};

GameObject* copyObject(World& w, const GameObject& from, Transform* parent, Copied& c) {
  GameObject* o = w.createObject(from.name(), parent);
  o->setTag(from.tag());
  o->setLayer(from.layer());
  const Transform& t = from.transform();
  o->transform().setLocalPosition(t.localPosition());
  o->transform().setLocalRotation(t.localRotation());
  o->transform().setLocalScale(t.localScale());
  c.objects[&from] = o;
  for (auto& comp : from.components()) {
    // A type without a create function cannot be added to an object; the parser refuses such types
    // as well.
    if (!comp->type().create) continue;
    Component* made = o->addComponent(comp->type());
    if (!made) continue;
    if (!comp->enabled()) made->setEnabled(false);
    c.components.emplace_back(comp.get(), made);
  }
  for (Transform* ch : t.children()) copyObject(w, ch->gameObject(), &o->transform(), c);
  if (!from.activeSelf()) o->setActive(false);
  return o;
}

}  // namespace

GameObject* Templates::spawnCopy(const GameObject& original, const Vec3& position, const Quat& rotation,
                                 Transform* parent) {
  using namespace scenedata;
  World& w = original.world();
  w.beginConstruction();
  Copied c;
  GameObject* root = copyObject(w, original, parent, c);
  // Fields go through their JSON form, with each reference found again and moved into the copy.
  std::vector<DataError> ignored;
  const DataErrors quiet("", ignored);
  for (auto& [from, to] : c.components) {
    auto& src = const_cast<Component&>(*from);
    for (const FieldInfo* f : from->type().allFields()) {
      Json v = valueToJson(f->type, f->ptr(src));
      std::vector<Object*> targets;
      ValueContext ctx;
      ctx.onRef = [&](const RefRequest& r) {
        // A path inside the original is swapped for its counterpart in the copy, while an object
        // outside it stays shared. Copying Ship, a reference to Ship/Gun moves to the new Gun, but
        // one to Camera still means the same Camera.
        GameObject* o = w.find(r.path, true);
        if (o) {
          auto moved = c.objects.find(o);
          if (moved != c.objects.end()) o = moved->second;
        }
        Object* target = o;
        if (o && r.kind == RefRequest::Kind::Component) {
          target = nullptr;
          for (auto& have : o->components())
            if (r.componentType && have->type().isA(*r.componentType)) {
              target = have.get();
              break;
            }
        }
        // A target that was not found is pushed as null too, which keeps the list in step with
        // what applyValue asks for.
        targets.push_back(target);
      };
      // Run for its onRef calls, which list the references in walk order; the messages go to a
      // list that is dropped.
      checkValue(f->type, v, "", quiet, ctx);
      size_t next = 0;
      applyValue(f->type, f->ptr(*to), v, [&]() -> Object* { return next < targets.size() ? targets[next++] : nullptr; });
    }
  }
  // Replaces the position and rotation copyObject gave the root; the children keep their copied
  // local values.
  root->transform().setPositionAndRotation(position, rotation);
  w.endConstruction();
  return root;
}

}  // namespace sky
