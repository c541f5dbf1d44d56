// Reading and checking scene and template files. Nothing here touches a World: the result is a checked
// description that build.cpp turns into objects.
#include "platform/scene/data/desc.h"
#include "platform/scene/data/field_json.h"
#include "platform/scene/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace sky::scenedata {

namespace fs = std::filesystem;

// ---- Errors -----------------------------------------------------------------------------------------

std::string pointerKey(const std::string& key) {
  // Escapes a key for a JSON Pointer path, where '/' separates steps: "a/b" becomes "a~1b" and
  // "a~b" becomes "a~0b". A single pass over the input matters, since a second replacement would
  // escape the '~' just written.
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// The path is appended to the base, so code checking a nested part can work with short paths: base
// "/builders/0/params" and path "/count" give "/builders/0/params/count". The sink is borrowed and
// must outlive this object.
void DataErrors::add(const std::string& path, std::string reason) const {
  DataError e;
  e.file = file_;
  e.path = base_ + path;
  e.reason = std::move(reason);
  sink_->push_back(std::move(e));
}

std::string DataError::text() const {
  // Malformed JSON has a line and column, set by parseJsonText; problems found in a parsed
  // document have a path instead.
  if (line > 0)
    return fmt::format("{}:{}:{}: {}{}", file, line, column, path.empty() ? "" : path + ": ", reason);
  if (path.empty()) return fmt::format("{}: {}", file, reason);
  return fmt::format("{}: {}: {}", file, path, reason);
}

// Puts a newline between messages and none after the last, so an empty list gives an empty string.
std::string joinErrors(const std::vector<DataError>& errors) {
  std::string out;
  for (auto& e : errors) out += (out.empty() ? "" : "\n") + e.text();
  return out;
}

// "Menu" under the data root "data" gives data/scenes/Menu.json. Templates follow the same pattern
// in their own folder.
std::string sceneFile(const std::string& dataRoot, const std::string& name) {
  return (fs::path(dataRoot) / "scenes" / (name + ".json")).string();
}
std::string templateFile(const std::string& dataRoot, const std::string& name) {
  return (fs::path(dataRoot) / "templates" / (name + ".json")).string();
}

namespace {

// The root counts as depth 0, so 64 levels may lie below it. A template file starts again at 0 for
// its own objects.
constexpr int kMaxDepth = 64;          // objects inside objects
// Limits the chain of templates being parsed at one time, not how many templates a scene uses.
constexpr size_t kMaxTemplateNesting = 16;

// Drops repeats among the errors added since from, keeping the first of each and their order.
// Earlier entries are neither changed nor compared: with from = 1, A B A B becomes A B A. Repeats
// arise when a faulty template is used several times, as each use reports its errors again.
void dedupe(std::vector<DataError>& errors, size_t from) {
  std::vector<DataError> kept(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(from));
  for (size_t i = from; i < errors.size(); ++i)
    if (std::find(kept.begin() + static_cast<std::ptrdiff_t>(from), kept.end(), errors[i]) == kept.end())
      kept.push_back(errors[i]);
  errors = std::move(kept);
}

// On failure error holds a phrase that callers append to their own message, such as "cannot read
// the scene file: no such file". The error_code overloads keep the file system calls from
// throwing.
bool readFile(const std::string& path, std::string& text, std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    error = "no such file";
    return false;
  }
  // Tested separately because some systems let a folder be opened as a stream and fail only on
  // reading.
  if (fs::is_directory(path, ec)) {
    error = "is a folder, not a file";
    return false;
  }
  // Binary mode leaves line ends as they are, so the text matches the file byte for byte.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be opened for reading";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    error = "cannot be read";
    return false;
  }
  text = ss.str();
  return true;
}

// A false result means the file is missing or cannot be queried; out is then only partly filled
// and must not be used as a stamp.
bool stampOf(const std::string& path, FileStamp& out) {
  std::error_code ec;
  out.path = path;
  out.mtime = fs::last_write_time(path, ec);
  if (ec) return false;
  out.size = fs::file_size(path, ec);
  return !ec;
}

// Follows the parser on a text that failed to parse, to say where in the document it stopped.
class PathSax : public nlohmann::json_sax<Json> {
 public:
  // Joins one step per open container: the index in an array, the latest key in an object, nothing
  // for an object that has no key yet. In {"objects":[{},{"name": followed by a bad token, the
  // result is /objects/1/name.
  std::string path() const {
    std::string p;
    for (auto& l : stack_) {
      if (l.array) p += "/" + std::to_string(l.index);
      else if (l.hasKey) p += "/" + pointerKey(l.key);
    }
    return p;
  }
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    stack_.push_back({false, 0, {}, false});
    return true;
  }
  // The key stays after its value has ended, so an error between members, such as a missing comma,
  // is placed at the member just read.
  bool key(string_t& k) override {
    if (!stack_.empty()) {
      stack_.back().key = k;
      stack_.back().hasKey = true;
    }
    return true;
  }
  // The level is removed before value() runs, so the finished container counts as one element of
  // the array around it, not of itself.
  bool end_object() override {
    if (!stack_.empty()) stack_.pop_back();
    return value();
  }
  bool start_array(std::size_t) override {
    stack_.push_back({true, 0, {}, false});
    return true;
  }
  bool end_array() override {
    if (!stack_.empty()) stack_.pop_back();
    return value();
  }
  // Returning false ends the parse; the position and message are kept for parseJsonText to read
  // afterwards.
  bool parse_error(std::size_t pos, const std::string&, const nlohmann::detail::exception& e) override {
    stop_ = pos;
    message_ = e.what();
    return false;
  }
  size_t stopByte() const { return stop_; }
  const std::string& message() const { return message_; }

 private:
  struct Level {
    bool array;
    size_t index;
    std::string key;
    bool hasKey;
  };
  // The index moves on once a value is complete, so while element i is being read it equals i.
  // Objects are located by key and need no count.
  bool value() {
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
    return true;
  }
  std::vector<Level> stack_;
  size_t stop_ = 0;
  std::string message_;
};

}  // namespace

bool parseJsonText(const std::string& file, const std::string& text, Json& out, std::vector<DataError>& errors) {
  try {
    out = Json::parse(text);
    return true;
  } catch (const Json::exception& e) {
    // Parsing again event by event tells where in the document it stopped (numbers too large for a
    // double fail the same way as syntax errors).
    PathSax sax;
    // The result is ignored because the text is already known to fail; this pass is run for the
    // path, position and message it leaves in sax.
    Json::sax_parse(text, &sax);
    DataError err;
    err.file = file;
    err.path = sax.path();
    size_t stop = std::min<size_t>(sax.stopByte() == 0 ? 0 : sax.stopByte() - 1, text.size());
    err.line = 1;
    err.column = 1;
    for (size_t i = 0; i < stop; ++i) {
      if (text[i] == '\n') {
        ++err.line;
        err.column = 1;
      } else {
        ++err.column;
      }
    }
    // If the second pass gave no message, the text of the first exception is used.
    std::string what = sax.message().empty() ? e.what() : sax.message();
    // "[json.exception.parse_error.101] parse error at line 4, column 22: syntax error ..." -> "syntax error ..."
    size_t cut = what.find("] ");
    if (cut != std::string::npos) what = what.substr(cut + 2);
    // The library's own position is cut out of the message because err already carries line and
    // column.
    if (auto col = what.find("column "); col != std::string::npos)
      if (auto colon = what.find(": ", col); colon != std::string::npos) what = what.substr(colon + 2);
    err.reason = "malformed JSON: " + what;
    errors.push_back(std::move(err));
    return false;
  }
}

namespace {

// Errors are kept next to the result so that a faulty template can report them again without being
// parsed again; desc is then null. The stamps in files decide whether the entry still holds.
struct TemplateCacheEntry {
  std::shared_ptr<const TemplateDesc> desc;
  std::vector<DataError> errors;
  std::vector<FileStamp> files;
};

// A function-local static is created on first use, so the cache does not depend on the order in
// which globals are set up.
std::map<std::string, TemplateCacheEntry>& templateCache() {
  static std::map<std::string, TemplateCacheEntry> c;
  return c;
}

bool stampsCurrent(const std::vector<FileStamp>& files) {
  // No stamps means nothing to compare with, so such an entry counts as out of date and the file
  // is read again.
  if (files.empty()) return false;
  for (auto& f : files) {
    FileStamp now;
    // Any difference counts, not just a newer time, so putting back an older file is noticed too.
    // One changed file among the copied templates is enough.
    if (!stampOf(f.path, now) || now.mtime != f.mtime || now.size != f.size) return false;
  }
  return true;
}

// Declared ahead because loading is recursive: loadTemplateImpl calls parseTemplateImpl, whose
// Parser meets a "template" key and calls loadTemplateImpl again. The stack of names passed along
// ties these levels together.
std::shared_ptr<const TemplateDesc> loadTemplateImpl(const std::string& dataRoot, const std::string& name,
                                                     std::vector<DataError>& errors,
                                                     std::vector<std::string>& stack);
std::shared_ptr<const TemplateDesc> parseTemplateImpl(const std::string& dataRoot, const std::string& name,
                                                      const std::string& file, const std::string& text,
                                                      std::vector<DataError>& errors,
                                                      std::vector<std::string>& stack);

// Text for the message about an unknown key; the keys really accepted are those compared in
// object(), so the two must change together.
const char* kObjectKeys = "name, tag, layer, active, transform, components, children, template, overrides";

// Reads one file: call object() for its roots, then resolve() once with all of them. A problem is
// added to the shared sink and reading goes on, so one run reports as many as it can and the
// caller learns of failure by comparing error counts. Nested template files get parsers of their
// own that share the sink's type and the stack.
class Parser {
 public:
  // The sink and the stack are held by reference or pointer and must outlive the parser. sink_
  // points at the list errs_ writes to, kept so that errors can be counted.
  Parser(std::string dataRoot, std::string file, std::vector<DataError>& sink, std::vector<std::string>& stack)
      : root_(std::move(dataRoot)), errs_(std::move(file), sink), stack_(stack), sink_(&sink) {}

  const DataErrors& errors() const { return errs_; }
  std::vector<FileStamp>& files() { return files_; }

  // One object and everything below it; nullptr when it cannot even be described (not an object).
  std::unique_ptr<ObjectDesc> object(const Json& j, const std::string& path, int depth,
                                     const std::string* defaultName) {
    if (!j.is_object()) {
      errs_.add(path, "expected an object, got " + describeJson(j));
      return nullptr;
    }
    if (depth > kMaxDepth) {
      errs_.add(path, fmt::format("objects are nested more than {} deep", kMaxDepth));
      return nullptr;
    }
    std::unique_ptr<ObjectDesc> d;
    bool copied = false;
    // The template comes first, whatever the key order in the file, because the remaining keys
    // change or extend the copy it yields.
    if (auto t = j.find("template"); t != j.end()) d = instance(*t, path + "/template", copied);
    // After a failed template a blank object takes its place, so the other keys are still checked
    // and reported.
    if (!d) d = std::make_unique<ObjectDesc>();
    // A template's root without a name takes the template's own name, even if it is itself a copy
    // of another template. Scene roots and children pass no default and keep the copied name or
    // the plain one.
    if (defaultName && !j.contains("name")) d->name = *defaultName;
    // Overrides reach the copy's own components, so they apply before the object's own components join.
    if (auto o = j.find("overrides"); o != j.end()) {
      // If the template could not be made, none of these branches applies and the earlier error
      // stands alone. Code templates are refused because they have no component descriptions to
      // change.
      if (!j.contains("template")) errs_.add(path + "/overrides", "overrides need a \"template\" to override");
      else if (copied) overrides(*o, path + "/overrides", *d);
      else if (d->codeTemplate) errs_.add(path + "/overrides", "a template made by code cannot be overridden");
    }

    for (auto& [key, v] : j.items()) {
      std::string at = path + "/" + pointerKey(key);
      if (key == "template" || key == "comment" || key == "overrides") continue;
      if (key == "name") {
        if (!v.is_string()) errs_.add(at, "expected a string, got " + describeJson(v));
        else if (v.get<std::string>().empty()) errs_.add(at, "an object's name must not be empty");
        else if (v.get<std::string>().find('/') != std::string::npos)
          errs_.add(at, "an object's name must not contain '/' (paths join names with it)");
        else d->name = v.get<std::string>();
      } else if (key == "tag") {
        if (!v.is_string()) errs_.add(at, "expected a tag string, got " + describeJson(v));
        else if (v.get<std::string>().empty()) errs_.add(at, "a tag must not be empty (use \"Untagged\")");
        else d->tag = v.get<std::string>();
      } else if (key == "layer") {
        layer(v, at, *d);
      } else if (key == "active") {
        if (!v.is_boolean()) errs_.add(at, "expected a bool, got " + describeJson(v));
        else d->active = v.get<bool>();
      } else if (key == "transform") {
        transform(v, at, *d);
      } else if (key == "components") {
        if (!v.is_array()) {
          errs_.add(at, "expected an array of components, got " + describeJson(v));
          continue;
        }
        // Components are appended to those that came with the template, and children below
        // likewise; neither list replaces the copied one.
        for (size_t i = 0; i < v.size(); ++i) component(v[i], at + "/" + std::to_string(i), *d);
      } else if (key == "children") {
        if (!v.is_array()) {
          errs_.add(at, "expected an array of objects, got " + describeJson(v));
          continue;
        }
        for (size_t i = 0; i < v.size(); ++i)
          if (auto child = object(v[i], at + "/" + std::to_string(i), depth + 1, nullptr))
            d->children.push_back(std::move(child));
      } else {
        errs_.add(at, fmt::format("unknown key '{}' (an object has {})", key, kObjectKeys));
      }
    }
    return d;
  }

  // Resolves every reference gathered while reading, now that the whole hierarchy is known.
  void resolve(const std::vector<const ObjectDesc*>& roots) {
    // The base is empty because the jsonPath of each request is already complete.
    const DataErrors top(errs_.file(), sinkOf(), "");
    for (auto& p : pending_) {
      // The empty slot was reserved when the reference was read, so filling it here keeps refs in
      // walk order. References inside copied templates are not in this list: they were resolved in
      // their own file and carried over by cloneDesc.
      ResolvedRef& out = p.comp->fields[p.field].refs[p.refIndex];
      const ObjectDesc* target = findPath(roots, p.req.path);
      if (!target) {
        top.add(p.req.jsonPath, fmt::format("'{}' resolves to nothing (no object has that path)", p.req.path));
        continue;
      }
      out.object = target;
      if (p.req.kind == RefRequest::Kind::Component) {
        // The first component that is of the wanted type or derives from it is taken, the same
        // rule Templates::spawnCopy follows.
        for (auto& c : target->components)
          if (p.req.componentType && c->type->isA(*p.req.componentType)) {
            out.component = c.get();
            break;
          }
        if (!out.component)
          top.add(p.req.jsonPath,
                  fmt::format("'{}' resolves to nothing: that object has no {} component", p.req.path,
                              p.req.componentType ? p.req.componentType->name : "such"));
      } else if (p.req.kind == RefRequest::Kind::UIAction) {
        bool any = false;
        // All components offering the operation are checked, not just the first, so the argument
        // has to suit each of them. The converted value is dropped; the conversion serves as a
        // test here.
        for (auto& c : target->components) {
          const OpInfo* op = c->type->findOp(p.req.op);
          if (!op) continue;
          any = true;
          OpArg converted;
          if (!convertArg(p.req.arg, op->arg, converted)) {
            const float* f = std::get_if<float>(&p.req.arg);
            // A whole-number float that fails to become an int must be too large or small, which
            // deserves its own message: 3000000000.0 is out of range, while 2.5 is simply of the
            // wrong kind.
            const bool outOfRange = f && op->arg == ArgKind::Int && std::floor(*f) == *f;
            top.add(p.req.jsonPath + "/arg",
                    outOfRange ? fmt::format("{}.{} takes an int; {} is out of range", c->type->name, p.req.op, *f)
                               : fmt::format("{}.{} takes {}, which the argument cannot be", c->type->name,
                                             p.req.op, argKindName(op->arg)));
          }
        }
        if (!any) {
          // Say whether the name is offered anywhere at all: a typo or a receiver still to be written
          // reads differently from a binding aimed at the wrong object.
          std::string offeredBy;
          for (const TypeInfo* t : TypeRegistry::all())
            if (t->ops.count(p.req.op)) offeredBy += (offeredBy.empty() ? "" : ", ") + t->name;
          top.add(p.req.jsonPath + "/op",
                  offeredBy.empty()
                      ? fmt::format("unknown operation '{}': no registered behaviour offers it", p.req.op)
                      : fmt::format("unknown operation '{}': no component of '{}' has it (offered by {})", p.req.op,
                                    p.req.path, offeredBy));
        }
      }
    }
    // Emptied so that a further call would not report the same references again.
    pending_.clear();
  }

  // Walks the path by name from the roots: "Ship/Gun" picks the root Ship, then its child Gun.
  // Among siblings of the same name the first wins. A missing step gives nullptr.
  static const ObjectDesc* findPath(const std::vector<const ObjectDesc*>& roots, const std::string& path) {
    if (path.empty()) return nullptr;
    size_t start = 0;
    const ObjectDesc* cur = nullptr;
    // The bound includes the end so that a trailing slash is noticed: for "Ship/" the second round
    // starts at 5, reads an empty segment and returns nullptr.
    while (start <= path.size()) {
      size_t slash = path.find('/', start);
      std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (seg.empty()) return nullptr;
      const ObjectDesc* next = nullptr;
      if (!cur) {
        for (auto* r : roots)
          if (r && r->name == seg) {
            next = r;
            break;
          }
      } else {
        for (auto& c : cur->children)
          if (c->name == seg) {
            next = c.get();
            break;
          }
      }
      if (!next) return nullptr;
      cur = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return cur;
  }

  // Looks for a file first and then for a template made by code. The file is not parsed, so a
  // field may name the very template it stands in without being taken for a copying cycle.
  bool templateExists(const std::string& name) {
    std::error_code ec;
    if (fs::is_regular_file(templateFile(root_, name), ec)) return true;
    return Templates::exists(name);
  }

 private:
  // Field and reference are kept as indices because both vectors can grow and move their elements.
  // The component pointer holds, as each ComponentDesc is allocated on its own.
  struct Pending {
    ComponentDesc* comp;
    size_t field;
    size_t refIndex;
    RefRequest req;
  };

  std::vector<DataError>& sinkOf() { return *sink_; }

  // {"Path/In/Copy": {"ComponentType": {"field": value}}}: "" is the copy's root. Each field is checked
  // like any other and replaces the value the template gave the first component of that type there.
  void overrides(const Json& v, const std::string& at, ObjectDesc& copy) {
    if (!v.is_object()) {
      errs_.add(at, "expected {\"path in the copy\": {\"ComponentType\": {fields}}}, got " + describeJson(v));
      return;
    }
    for (auto& [target, comps] : v.items()) {
      const std::string p = at + "/" + pointerKey(target);
      // findPath expects the root's name as the first step, so it is put in front: target "Gun" in
      // a copy named Ship becomes "Ship/Gun". The \"name\" key of the object is applied later, so
      // copy.name is not yet the name given there.
      ObjectDesc* o = target.empty() ? &copy : const_cast<ObjectDesc*>(findPath({&copy}, copy.name + "/" + target));
      if (!o) {
        errs_.add(p, fmt::format("'{}' is no object of the copy of the template", target));
        continue;
      }
      if (!comps.is_object()) {
        errs_.add(p, "expected {\"ComponentType\": {fields}}, got " + describeJson(comps));
        continue;
      }
      for (auto& [typeName, fieldValues] : comps.items()) {
        const std::string cp = p + "/" + pointerKey(typeName);
        ComponentDesc* c = nullptr;
        // Compared by exact type name, unlike references, which also accept derived types.
        for (auto& have : o->components)
          if (have->type->name == typeName) {
            c = have.get();
            break;
          }
        if (!c) {
          errs_.add(cp, fmt::format("'{}' has no {} component to override", target.empty() ? o->name : target,
                                    typeName));
          continue;
        }
        // References in an override are queued with those of the current file, so their paths
        // start at this file's roots and not at the copied template.
        fields(fieldValues, cp, *c);
      }
    }
  }

  // Makes the starting description for a "template" key, preferring a file over a template made by
  // code. fromFile tells the caller whether the result has components that overrides can reach.
  std::unique_ptr<ObjectDesc> instance(const Json& t, const std::string& at, bool& fromFile) {
    fromFile = false;
    if (!t.is_string() || t.get<std::string>().empty()) {
      errs_.add(at, "expected a template name, got " + describeJson(t));
      return nullptr;
    }
    const std::string name = t.get<std::string>();
    // The stack holds the templates being parsed at this moment, so meeting one again is a cycle.
    // When A copies B and B copies A, the stack is A, B and the message shows A -> B -> A.
    if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
      std::string chain;
      for (auto& s : stack_) chain += s + " -> ";
      errs_.add(at, fmt::format("template '{}' copies itself ({}{})", name, chain, name));
      return nullptr;
    }
    if (stack_.size() >= kMaxTemplateNesting) {
      errs_.add(at, fmt::format("templates copy each other more than {} deep", kMaxTemplateNesting));
      return nullptr;
    }
    std::error_code ec;
    if (fs::is_regular_file(templateFile(root_, name), ec)) {
      size_t before = sinkOf().size();
      auto desc = loadTemplateImpl(root_, name, sinkOf(), stack_);
      if (!desc) {
        // A load that failed normally explains itself; the general message is added only if the
        // sink did not grow.
        if (sinkOf().size() == before) errs_.add(at, fmt::format("template '{}' cannot be loaded", name));
        return nullptr;
      }
      // The stamps pass up to the template that copies this one, so an edit deep in the chain also
      // outdates the outer cache entries.
      files_.insert(files_.end(), desc->files.begin(), desc->files.end());
      fromFile = true;
      // The loaded description is shared and const, while the caller renames, overrides and
      // extends its own, so it gets a deep copy.
      return cloneDesc(*desc->root);
    }
    TemplateBuild build;
    std::string why;
    if (Templates::prepare(name, build, why)) {
      auto d = std::make_unique<ObjectDesc>();
      d->name = name;
      // Only the function is stored; the object itself is made when buildObject calls it.
      d->codeTemplate = std::move(build);
      return d;
    }
    errs_.add(at, fmt::format("unknown template '{}' (no file {})", name, templateFile(root_, name)));
    return nullptr;
  }

  void layer(const Json& v, const std::string& at, ObjectDesc& d) {
    if (v.is_string()) {
      int l = Layers::fromName(v.get<std::string>());
      if (l < 0) errs_.add(at, fmt::format("unknown layer '{}'", v.get<std::string>()));
      else d.layer = l;
      return;
    }
    // Signed and unsigned integers both pass this test, but 3.0 does not, although an Int field
    // would take it.
    if (v.is_number_integer()) {
      auto l = v.get<int64_t>();
      if (l < 0 || l > 31) errs_.add(at, fmt::format("layer {} is outside 0 to 31", v.dump()));
      else d.layer = static_cast<int>(l);
      return;
    }
    errs_.add(at, "expected a layer number (0 to 31) or name, got " + describeJson(v));
  }

  bool vec3(const Json& v, const std::string& at, Vec3& out) {
    // checkValue has no result, so a grown error list is the sign of failure and out is then left
    // alone.
    size_t before = sinkOf().size();
    FieldType t;
    t.kind = FieldKind::Vector3;
    checkValue(t, v, at, errs_, {});
    if (sinkOf().size() != before) return false;
    // A vector holds no references, so the target function is there just to satisfy the signature.
    applyValue(t, &out, v, [] { return nullptr; });
    return true;
  }

  // Values that are absent or faulty leave the optionals untouched, so a copied template keeps its
  // own position, rotation or scale. Rotation takes exactly three Euler angles here, while a
  // Rotation field also takes a quaternion.
  void transform(const Json& v, const std::string& at, ObjectDesc& d) {
    if (!v.is_object()) {
      errs_.add(at, "expected an object with position, rotation and scale, got " + describeJson(v));
      return;
    }
    for (auto& [key, val] : v.items()) {
      std::string p = at + "/" + pointerKey(key);
      Vec3 out{0};
      if (key == "position") {
        if (vec3(val, p, out)) d.position = out;
      } else if (key == "rotation") {
        if (vec3(val, p, out)) d.rotation = out;
      } else if (key == "scale") {
        if (vec3(val, p, out)) d.scale = out;
      } else if (key != "comment") {
        errs_.add(p, fmt::format("unknown key '{}' (a transform has position, rotation and scale)", key));
      }
    }
  }

  void component(const Json& j, const std::string& at, ObjectDesc& owner) {
    if (!j.is_object()) {
      errs_.add(at, "expected a component {\"type\": NAME, \"fields\": {...}}, got " + describeJson(j));
      return;
    }
    // The type is looked up before the other keys because fields can only be checked against a
    // known type.
    auto t = j.find("type");
    if (t == j.end()) {
      errs_.add(at, "a component needs a \"type\"");
      return;
    }
    if (!t->is_string()) {
      errs_.add(at + "/type", "expected a component type name, got " + describeJson(*t));
      return;
    }
    const TypeInfo* type = TypeRegistry::find(t->get<std::string>());
    if (!type) {
      errs_.add(at + "/type", fmt::format("unknown component type '{}'", t->get<std::string>()));
      return;
    }
    if (!type->create) {
      errs_.add(at + "/type", fmt::format("component type '{}' cannot be added to an object", type->name));
      return;
    }
    auto c = std::make_unique<ComponentDesc>();
    c->type = type;
    for (auto& [key, v] : j.items()) {
      std::string p = at + "/" + pointerKey(key);
      if (key == "type" || key == "comment") continue;
      if (key == "enabled") {
        if (!v.is_boolean()) errs_.add(p, "expected a bool, got " + describeJson(v));
        else c->enabled = v.get<bool>();
      } else if (key == "fields") {
        fields(v, p, *c);
      } else {
        errs_.add(p, fmt::format("unknown key '{}' (a component has type, enabled and fields)", key));
      }
    }
    // Added even if some of its fields were faulty. fields() may have queued references holding
    // its address, so it must stay alive until resolve(); moving the unique_ptr does not move the
    // component itself.
    owner.components.push_back(std::move(c));
  }

  void fields(const Json& v, const std::string& at, ComponentDesc& c) {
    if (!v.is_object()) {
      errs_.add(at, "expected an object of field values, got " + describeJson(v));
      return;
    }
    for (auto& [key, val] : v.items()) {
      std::string p = at + "/" + pointerKey(key);
      const FieldInfo* f = c.type->findField(key);
      if (!f) {
        errs_.add(p, fmt::format("unknown field '{}' of {}", key, c.type->name));
        continue;
      }
      // A field given again (an override of a template's value) replaces the earlier value.
      size_t index = c.fields.size();
      for (size_t i = 0; i < c.fields.size(); ++i)
        if (c.fields[i].field == f) index = i;
      // The new FieldSet starts with empty refs, so references of a replaced value are gone and
      // numbering begins at 0 again. Replacing in place also keeps the order in which fields are
      // written.
      if (index == c.fields.size()) c.fields.push_back(FieldSet{f, val, {}});
      else c.fields[index] = FieldSet{f, val, {}};
      ValueContext ctx;
      ctx.templateExists = [this](const std::string& n) { return templateExists(n); };
      // Runs inside checkValue below, once per non-null reference. A blank entry is added at once
      // so that the count and order match the walk before any target is known. The index is
      // captured rather than a reference to the FieldSet.
      ctx.onRef = [this, &c, index](const RefRequest& r) {
        size_t refIndex = c.fields[index].refs.size();
        c.fields[index].refs.emplace_back();
        pending_.push_back(Pending{&c, index, refIndex, r});
      };
      checkValue(f->type, val, p, errs_, ctx);
    }
  }

  std::string root_;
  DataErrors errs_;
  // Shared by the whole chain of nested parsers, which is what lets instance() see a cycle across
  // files.
  std::vector<std::string>& stack_;
  std::vector<DataError>* sink_;
  // References read so far and waiting for resolve().
  std::vector<Pending> pending_;
  // Stamps of the template files copied by this one, nested ones included.
  std::vector<FileStamp> files_;
};

std::shared_ptr<const TemplateDesc> parseTemplateImpl(const std::string& dataRoot, const std::string& name,
                                                      const std::string& file, const std::string& text,
                                                      std::vector<DataError>& errors,
                                                      std::vector<std::string>& stack) {
  size_t before = errors.size();
  Json j;
  if (!parseJsonText(file, text, j, errors)) return nullptr;
  // The name must be on the stack while the file is read, or a template that copies itself would
  // not be noticed. It is removed before the error test, so the stack is balanced on failure too.
  stack.push_back(name);
  Parser p(dataRoot, file, errors, stack);
  auto root = p.object(j, "", 0, &name);
  // The template's root is the only one offered, so its references must stay inside it and their
  // paths begin with the root's name.
  if (root) p.resolve({root.get()});
  stack.pop_back();
  // Compared with the earlier count because the caller's list may already hold errors that have
  // nothing to do with this template.
  if (!root || errors.size() != before) return nullptr;
  auto desc = std::make_shared<TemplateDesc>();
  desc->name = name;
  desc->file = file;
  desc->root = std::move(root);
  FileStamp own;
  // If the file cannot be stamped, as when the text did not come from disk, its own entry is left
  // out.
  if (stampOf(file, own)) desc->files.push_back(own);
  desc->files.insert(desc->files.end(), p.files().begin(), p.files().end());
  return desc;
}

std::shared_ptr<const TemplateDesc> loadTemplateImpl(const std::string& dataRoot, const std::string& name,
                                                     std::vector<DataError>& errors,
                                                     std::vector<std::string>& stack) {
  const std::string file = templateFile(dataRoot, name);
  auto& cache = templateCache();
  // A hit needs all recorded files unchanged. The stored errors are added again, so a faulty
  // template is reported for each place that uses it until dedupe removes the repeats.
  if (auto it = cache.find(file); it != cache.end() && stampsCurrent(it->second.files)) {
    errors.insert(errors.end(), it->second.errors.begin(), it->second.errors.end());
    return it->second.desc;
  }
  std::string text, why;
  TemplateCacheEntry entry;
  // Taken before the text is read, so an edit made after that does not match the stamp. It serves
  // the entry when parsing fails; success replaces it with the full list of files.
  if (!stampOf(file, entry.files.emplace_back())) entry.files.clear();
  if (!readFile(file, text, why)) {
    DataErrors(file, errors).add("", "cannot read the template file: " + why);
    // Returns before the cache is touched, so the next call tries the file again.
    return nullptr;
  }
  // Collected apart from the caller's list so that the cache entry holds this template's errors
  // and no others.
  std::vector<DataError> own;
  entry.desc = parseTemplateImpl(dataRoot, name, file, text, own, stack);
  if (entry.desc) entry.files = entry.desc->files;
  entry.errors = own;
  errors.insert(errors.end(), own.begin(), own.end());
  // Only a result that did not depend on the chain of templates being copied is kept.
  if (stack.empty()) cache[file] = entry;
  return entry.desc;
}

}  // namespace

// ---- Copies -------------------------------------------------------------------------------------------

namespace {
// Maps each original to its copy, so that references can be moved once the whole copy exists.
struct CloneMap {
  std::map<const ObjectDesc*, const ObjectDesc*> objects;
  std::map<const ComponentDesc*, const ComponentDesc*> components;
};

std::unique_ptr<ObjectDesc> cloneStructure(const ObjectDesc& d, CloneMap& m) {
  auto out = std::make_unique<ObjectDesc>();
  out->name = d.name;
  out->tag = d.tag;
  out->layer = d.layer;
  out->active = d.active;
  out->position = d.position;
  out->rotation = d.rotation;
  out->scale = d.scale;
  out->codeTemplate = d.codeTemplate;
  for (auto& c : d.components) {
    // The copied component still has references to the original descriptions; remapRefs corrects
    // them afterwards.
    auto cc = std::make_unique<ComponentDesc>(*c);
    m.components[c.get()] = cc.get();
    out->components.push_back(std::move(cc));
  }
  for (auto& ch : d.children) out->children.push_back(cloneStructure(*ch, m));
  m.objects[&d] = out.get();
  return out;
}

// A second pass is needed because a reference can point at an object that is copied later than its
// holder. Pointers not in the map, null among them, stay as they are.
void remapRefs(ObjectDesc& d, const CloneMap& m) {
  for (auto& c : d.components)
    for (auto& f : c->fields)
      for (auto& r : f.refs) {
        if (auto it = m.objects.find(r.object); it != m.objects.end()) r.object = it->second;
        if (auto it = m.components.find(r.component); it != m.components.end()) r.component = it->second;
      }
  for (auto& ch : d.children) remapRefs(*ch, m);
}
}  // namespace

// The map is only needed between the two passes; the result owns its objects and shares none with
// d.
std::unique_ptr<ObjectDesc> cloneDesc(const ObjectDesc& d) {
  CloneMap m;
  auto out = cloneStructure(d, m);
  remapRefs(*out, m);
  return out;
}

// ---- Entry points -------------------------------------------------------------------------------------

std::shared_ptr<const TemplateDesc> loadTemplate(const std::string& dataRoot, const std::string& name,
                                                 std::vector<DataError>& errors) {
  size_t before = errors.size();
  // An empty stack marks this as the outermost template, which is the condition for its result to
  // be cached.
  std::vector<std::string> stack;
  auto d = loadTemplateImpl(dataRoot, name, errors, stack);
  dedupe(errors, before);
  return d;
}

std::shared_ptr<const TemplateDesc> parseTemplate(const std::string& dataRoot, const std::string& name,
                                                  const std::string& file, const std::string& text,
                                                  std::vector<DataError>& errors) {
  // The given text is parsed afresh and its result is not cached, so it may differ from what is on
  // disk. Templates it copies can still come from the cache.
  size_t before = errors.size();
  std::vector<std::string> stack;
  auto d = parseTemplateImpl(dataRoot, name, file, text, errors, stack);
  dedupe(errors, before);
  return d;
}

// Checks the whole scene and returns it only if no error was added; a partly valid scene is not
// handed out.
std::shared_ptr<const SceneDesc> parseScene(const std::string& dataRoot, const std::string& file,
                                            const std::string& text, std::vector<DataError>& errors) {
  size_t before = errors.size();
  Json j;
  if (!parseJsonText(file, text, j, errors)) return nullptr;
  DataErrors errs(file, errors);
  if (!j.is_object()) {
    errs.add("", "a scene file is an object {\"objects\": [...], \"builders\": [...]}, got " + describeJson(j));
    return nullptr;
  }
  auto scene = std::make_shared<SceneDesc>();
  scene->file = file;
  // The scene is named after its file, so scenes/Menu.json gives "Menu".
  scene->name = fs::path(file).stem().string();
  // No template is being copied at scene level, so templates used directly by the scene start from
  // an empty chain and can be cached.
  std::vector<std::string> stack;
  Parser p(dataRoot, file, errors, stack);
  for (auto& [key, v] : j.items()) {
    std::string at = "/" + pointerKey(key);
    if (key == "comment") continue;
    if (key == "objects") {
      if (!v.is_array()) {
        errs.add(at, "expected an array of objects, got " + describeJson(v));
        continue;
      }
      for (size_t i = 0; i < v.size(); ++i)
        if (auto o = p.object(v[i], at + "/" + std::to_string(i), 0, nullptr)) scene->roots.push_back(std::move(o));
    } else if (key == "builders") {
      if (!v.is_array()) {
        errs.add(at, "expected an array of builders, got " + describeJson(v));
        continue;
      }
      for (size_t i = 0; i < v.size(); ++i) {
        std::string bp = at + "/" + std::to_string(i);
        const Json& b = v[i];
        if (!b.is_object()) {
          errs.add(bp, "expected a builder {\"name\": NAME, \"params\": {...}}, got " + describeJson(b));
          continue;
        }
        BuilderUse use;
        use.jsonPath = bp;
        bool ok = true;
        for (auto& [bk, bv] : b.items()) {
          if (bk == "name") {
            if (!bv.is_string()) {
              errs.add(bp + "/name", "expected a builder name, got " + describeJson(bv));
              ok = false;
            } else {
              use.name = bv.get<std::string>();
            }
          } else if (bk == "params") {
            use.params = bv;
          } else if (bk != "comment") {
            errs.add(bp + "/" + pointerKey(bk), fmt::format("unknown key '{}' (a builder has name and params)", bk));
          }
        }
        // Only a name of the wrong type ends the check of this builder here; an unknown key is
        // reported and the rest is still examined.
        if (!ok) continue;
        if (use.name.empty()) {
          errs.add(bp, "a builder needs a \"name\"");
          continue;
        }
        const SceneBuilder* builder = SceneBuilders::find(use.name);
        if (!builder) {
          std::string known;
          for (auto& n : SceneBuilders::names()) known += (known.empty() ? "" : ", ") + n;
          errs.add(bp + "/name", fmt::format("unknown builder '{}' (known: {})", use.name,
                                             known.empty() ? "none" : known));
          continue;
        }
        // A copy of the registered builder is stored, so buildScene needs no second lookup by
        // name.
        use.builder = *builder;
        // Missing or null params become an empty object, sparing the builder's check and build
        // functions that case.
        if (use.params.is_null()) use.params = Json::object();
        // The same path is given to build later through jsonPath, so problems from checking and
        // building point at the same place.
        if (use.builder.check) use.builder.check(use.params, errs.at(bp + "/params"));
        scene->builders.push_back(std::move(use));
      }
    } else {
      errs.add(at, fmt::format("unknown key '{}' (a scene has objects and builders)", key));
    }
  }
  // Gathered after the loop because a reference may cross from one root to another, in either
  // direction.
  std::vector<const ObjectDesc*> roots;
  for (auto& r : scene->roots) roots.push_back(r.get());
  p.resolve(roots);
  dedupe(errors, before);
  // dedupe keeps one of each new error, so the count still differs from before if anything went
  // wrong.
  if (errors.size() != before) return nullptr;
  return scene;
}

// The scene file is read and checked anew on each call; only the templates it copies are cached.
std::shared_ptr<const SceneDesc> loadScene(const std::string& dataRoot, const std::string& name,
                                           std::vector<DataError>& errors) {
  const std::string file = sceneFile(dataRoot, name);
  std::string text, why;
  if (!readFile(file, text, why)) {
    DataErrors(file, errors).add("", "cannot read the scene file: " + why);
    return nullptr;
  }
  return parseScene(dataRoot, file, text, errors);
}

}  // namespace sky::scenedata
