/*
 * Runs worlds frame by frame and compares what comes out (callbacks, log lines, handles, lookups,
 * poses) with expectations spelt out or computed a second way. Recorder components write strings
 * such as "r.update" through one global pointer into the fixture's event list, so the order of
 * work across objects and systems can be read back as plain text. Small behaviours spawn, toggle
 * or destroy from inside a callback, to show what a change in mid-frame does to the rest of that
 * frame. Tests set up objects, run a frame, clear the event list and run on, so that counts cover
 * just the frames after the clear.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace sky;

namespace {

// Components have no link to the fixture, so they reach its event list through this pointer. It is
// null outside a running SceneTest, and events are then dropped.
std::vector<std::string>* g_events = nullptr;
void record(const std::string& e) {
  if (g_events) g_events->push_back(e);
}

// Counts and names every callback it gets.
class Recorder : public Behaviour {
  SKY_TYPE(Recorder, Behaviour)
  std::string label = "r";
  // Raised by both Ping and Add, so a test that uses both reads their sum.
  int pings = 0;
  // The game time of each Ping; Add leaves no entry, so the size matches pings only while Add is
  // unused.
  std::vector<float> pingTimes;
  void awake() override { record(label + ".awake"); }
  void onEnable() override { record(label + ".onEnable"); }
  void onDisable() override { record(label + ".onDisable"); }
  void start() override { record(label + ".start"); }
  void fixedUpdate() override { record(label + ".fixedUpdate"); }
  void update() override { record(label + ".update"); }
  void lateUpdate() override { record(label + ".lateUpdate"); }
  void onDestroy() override { record(label + ".onDestroy"); }
  void Ping() {
    ++pings;
    pingTimes.push_back(Time::time());
    record(label + ".Ping");
  }
  // Writes no event, so pings is the one trace of it. Its argument also makes it the operation
  // that invoke has to refuse.
  void Add(int n) { pings += n; }
};
// The names bound here are what invoke, call, sendMessage and the field lookups find. pings is
// left out, so it is read directly from C++.
void Recorder::reflect(Reflector<Recorder>& r) {
  r.field("label", &Recorder::label);
  r.bind("Ping", &Recorder::Ping);
  r.bind("Add", &Recorder::Add);
}
SKY_REGISTER(Recorder)

// Spawns a recorder object from its update, once.
class Spawner : public Behaviour {
  SKY_TYPE(Spawner, Behaviour)
  Ref<GameObject> spawned;
  void update() override {
    // The handle is the guard: while the child lives no second one is made, but once it is
    // destroyed the handle turns null and the next update would spawn again.
    if (spawned) return;
    World& w = gameObject().world();
    // Holds back awake until the label is set. Without the pair around these lines awake would run
    // inside addComponent and be recorded under the default label, as "r.awake".
    w.beginConstruction();
    GameObject* o = w.createObject("child");
    o->addComponent<Recorder>()->label = "c";
    w.endConstruction();
    spawned = o;
  }
};
void Spawner::reflect(Reflector<Spawner>&) {}
SKY_REGISTER(Spawner)

// Destroys another object from its own onDestroy (a wreck taking its burning fire with it).
class TakesAlong : public Behaviour {
  SKY_TYPE(TakesAlong, Behaviour)
  Ref<GameObject> other;
  void onDestroy() override {
    // The other object may have gone first; its handle is then null and nothing is asked. The
    // request comes while the world is already destroying, so it has to be honoured within that
    // same round.
    if (other) gameObject().world().destroy(other.get());
  }
};
void TakesAlong::reflect(Reflector<TakesAlong>&) {}
SKY_REGISTER(TakesAlong)

class FrameSystem : public EngineSystem {
 public:
  // Each phase leaves its own name, which lets a test place the systems' work before or after the
  // behaviours' callbacks of that phase.
  void fixedStep(World&, float) override { record("sys.fixedStep"); }
  void update(World&, float) override { record("sys.update"); }
  void animatorIK(World&) override { record("sys.ik"); }
  void lateUpdate(World&, float) override { record("sys.lateUpdate"); }
};

class SceneTest : public ::testing::Test {
 protected:
  // The log is shared by the whole program, so it is emptied here; otherwise a check on its lines
  // would also see those of earlier tests.
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    g_events = &events;
  }
  // Runs before the members are destroyed, so callbacks fired while the world is torn down record
  // nothing.
  void TearDown() override { g_events = nullptr; }
  size_t count(const std::string& e) const { return std::count(events.begin(), events.end(), e); }
  // Gives -1 for an event that never came, which sorts before every real position.
  long indexOf(const std::string& e) const {
    auto it = std::find(events.begin(), events.end(), e);
    return it == events.end() ? -1 : it - events.begin();
  }
  // Declared before the world and therefore destroyed after it.
  std::vector<std::string> events;
  World world;
};

TEST_F(SceneTest, CallbacksRunInFrameOrder) {
  world.system<FrameSystem>();
  GameObject* o = world.createObject("a");
  auto* r = o->addComponent<Recorder>();
  // A delay of zero still waits for the frame: the call lands after the updates and before the
  // systems' update, not here.
  r->invoke("Ping", 0);
  world.runFrame(0.02f);  // exactly one fixed step
  // The first two events come from addComponent itself, before the frame runs; start is held back
  // until the frame begins.
  std::vector<std::string> want = {"r.awake",         "r.onEnable",  "r.start",    "r.fixedUpdate",
                                   "sys.fixedStep",   "r.update",    "r.Ping",     "sys.update",
                                   "sys.ik",          "r.lateUpdate", "sys.lateUpdate"};
  EXPECT_EQ(events, want);
}

// In its update of the second frame, does one thing to another recorder's component or object.
class Toggler : public Behaviour {
  SKY_TYPE(Toggler, Behaviour)
  Ref<Component> target;
  std::string action;
  void update() override {
    // By the second frame the target has started, so the effect seen is that of the toggle and not
    // of a first start. Every case makes a new world, whose frame count has to begin afresh for
    // this to match.
    if (Time::frameCount() != 2 || !target) return;
    Component& c = *target;
    if (action == "disable") c.setEnabled(false);
    if (action == "enable") c.setEnabled(true);
    if (action == "deactivate") c.gameObject().setActive(false);
    if (action == "activate") c.gameObject().setActive(true);
    // Takes the component alone and leaves its object; the next line takes the object with
    // everything on it.
    if (action == "destroy") gameObject().world().destroy(&c);
    if (action == "destroyObject") gameObject().world().destroy(&c.gameObject());
  }
};
void Toggler::reflect(Reflector<Toggler>&) {}
SKY_REGISTER(Toggler)

// Made without a registration of its own: it shares Recorder's type but still gets its own callback.
class Unregistered : public Recorder {
 public:
  // Declares no SKY_TYPE, so by registered type it is a Recorder; what it overrides can be found
  // only through the C++ type.
  void lateUpdate() override { record("u.lateUpdate"); }
};

TEST_F(SceneTest, ChangesInACallbackTakeEffectWhereTheFrameOrderSays) {
  // The target is made before or after the toggler; the pass is in creation order.
  struct Case {
    const char* action;
    bool targetFirst;
    bool startsOff;  // the target is disabled or inactive before the second frame
    // Whether the target gets these two callbacks in the second frame, the one in which the
    // toggler acts.
    bool update, lateUpdate;
  };
  // What counts is whether the target's turn in the update pass is already over. Disabled with the
  // target first, it has had its update but misses lateUpdate: true, false. Enabled with the
  // target first, its turn has passed, so it misses update but gets lateUpdate: false, true. With
  // the target after the toggler both callbacks follow the new state.
  const Case cases[] = {
      {"disable", false, false, false, false},  {"disable", true, false, true, false},
      {"deactivate", false, false, false, false}, {"destroy", false, false, false, false},
      {"destroyObject", false, false, false, false}, {"destroy", true, false, true, false},
      {"enable", false, true, true, true},      {"enable", true, true, false, true},
      {"activate", false, true, true, true},    {"activate", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.action << (c.targetFirst ? ", target first" : ", target after"));
    World w;
    Recorder* target = nullptr;
    // Called at one of two places below, because creation order decides which of the two updates
    // first.
    auto makeTarget = [&] {
      target = w.createObject("t")->addComponent<Recorder>();
      target->label = "t";
    };
    if (c.targetFirst) makeTarget();
    auto* toggler = w.createObject("toggler")->addComponent<Toggler>();
    if (!c.targetFirst) makeTarget();
    toggler->target = target;
    toggler->action = c.action;
    w.runFrame(1.0f / 30);  // frame 1: everything starts
    // Switched off between frames, after start has run, so the second frame begins with the target
    // off and no start is pending.
    if (c.startsOff) {
      if (std::string(c.action) == "enable") target->setEnabled(false);
      else target->gameObject().setActive(false);
    }
    // Drops the events of the first frame and of the switching off, leaving just those of the
    // frame under test.
    events.clear();
    w.runFrame(1.0f / 30);  // frame 2: the toggler acts
    EXPECT_EQ(count("t.update"), c.update ? 1u : 0u);
    EXPECT_EQ(count("t.lateUpdate"), c.lateUpdate ? 1u : 0u);
    events.clear();
    w.runFrame(1.0f / 30);
    // The cases that start off are the ones that switch the target on, and the others switch it
    // off or destroy it, so starting off means running afterwards. A destroyed target is gone by
    // now, which is why events are counted and the pointer is not used.
    const bool onAfter = c.startsOff;
    EXPECT_EQ(count("t.update"), onAfter ? 1u : 0u) << "the frame after";
  }
}

TEST_F(SceneTest, ATypeWithoutItsOwnRegistrationGetsItsCallbacks) {
  // The label makes the inherited update show up as "u.update", next to the overriding lateUpdate.
  world.createObject("u")->addComponent<Unregistered>()->label = "u";
  world.step(2);
  EXPECT_EQ(count("u.lateUpdate"), 2u);
  EXPECT_EQ(count("u.update"), 2u);
}

TEST_F(SceneTest, ASceneLoadReportsItsProgressFromZeroToOne) {
  // The loader reports two values of its own; the 0 and the 1 in the expected list come from the
  // load around it.
  SceneManager::registerScene("Steps", [](World& w) {
    w.createObject("first");
    SceneManager::reportLoadProgress(0.5f);
    SceneManager::reportLoadProgress(0.3f);  // never goes back
    w.createObject("second");
  });
  std::vector<float> seen;
  // The listener belongs to the program, not to this world, and holds a reference to a local
  // vector. It is taken away again as soon as the load is done, before the vector goes out of
  // scope.
  SceneManager::setLoadProgressListener([&](float f) { seen.push_back(f); });
  ASSERT_TRUE(world.loadSceneNow("Steps"));
  SceneManager::setLoadProgressListener({});
  // Four calls for four reports: the lower 0.3 is still passed on, but raised to the 0.5 already
  // reached.
  EXPECT_EQ(seen, (std::vector<float>{0, 0.5f, 0.5f, 1}));
  EXPECT_EQ(SceneManager::loadProgress(), 1);
}

TEST_F(SceneTest, ObjectSpawnedMidFrameStartsBeforeItsFirstUpdate) {
  world.createObject("spawner")->addComponent<Spawner>();
  world.runFrame(1.0f / 30);
  // The child is made during the update pass and gets awake and onEnable when its construction
  // ends. Start, update and even lateUpdate wait for the next frame.
  EXPECT_EQ(events, (std::vector<std::string>{"c.awake", "c.onEnable"}));
  events.clear();
  world.runFrame(1.0f / 30);
  // Checked first because a missing update would give -1, and the comparison below would then fail
  // without saying why.
  ASSERT_GE(indexOf("c.update"), 0);
  EXPECT_LT(indexOf("c.start"), indexOf("c.update"));
  EXPECT_EQ(count("c.start"), 1u);
}

TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  GameObject* parent = world.createObject("p");
  GameObject* child = world.createObject("k", &parent->transform());
  child->addComponent<Recorder>()->label = "k";
  world.step();
  // Handles are taken before the destroy because the raw pointers name nothing once the frame has
  // ended.
  Ref<GameObject> pr(parent), kr(child);
  Ref<Recorder> rr(child->getComponent<Recorder>());
  events.clear();
  world.destroy(parent);
  EXPECT_TRUE(pr);  // still there until the frame ends
  world.runFrame(1.0f / 30);
  EXPECT_EQ(pr, nullptr);
  EXPECT_EQ(kr, nullptr);  // children go with their parent
  EXPECT_EQ(rr, nullptr);
  EXPECT_EQ(count("k.update"), 0u);  // a destroyed object gets no further callbacks
  // The component is switched off before it is told that it is destroyed, so cleanup in onDisable
  // can count on running first.
  EXPECT_LT(indexOf("k.onDisable"), indexOf("k.onDestroy"));
  EXPECT_TRUE(world.objects().empty());

  // A reused slot does not revive an old handle.
  GameObject* fresh = world.createObject("fresh");
  // The new object may sit in the slot the parent had, so a handle has to tell the slot's former
  // holder from its present one.
  EXPECT_EQ(pr, nullptr);
  EXPECT_NE(Ref<GameObject>(fresh), nullptr);
}

TEST_F(SceneTest, DestroyingAParentAndItsChildInOneFrameIsSafe) {
  GameObject* p = world.createObject("p");
  GameObject* c = world.createObject("c", &p->transform());
  auto* keep = world.createObject("keep")->addComponent<Recorder>();
  auto* doomed = c->addComponent<Recorder>();
  Ref<Recorder> doomedRef(doomed);
  // The same Recorder is now condemned three ways: through its object, by itself and through the
  // parent, with the parent asked for twice. It must still be destroyed just once.
  world.destroy(c);
  world.destroy(doomed);
  world.destroy(p);
  world.destroy(p);
  world.step();
  EXPECT_FALSE(doomedRef);
  // The by-type index forgets destroyed components and keeps the rest in order.
  auto all = world.findObjectsOfType<Recorder>(true);
  // Inactive ones are asked for too, so the destroyed component is missing because it is gone and
  // not because it was filtered out.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], keep);
  world.destroy(keep);
  world.step();
  EXPECT_EQ(world.findObjectOfType<Recorder>(true), nullptr);
  // Asking by the base type checks that the index has forgotten the component under the types it
  // derives from as well.
  EXPECT_EQ(world.findObjectOfType<Behaviour>(true), nullptr);
}

// Destroys of every kind in one frame, among many objects that stay: afterwards the world's lists and its
// by-type index hold exactly the survivors, in creation order, and the destroyed are gone.
TEST_F(SceneTest, DestroysOfEveryKindLeaveExactlyTheSurvivorsInTheirOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> destroy;  // "o3" an object, "o3.r" its Recorder
    std::vector<std::string> gone;     // objects expected gone (with their children)
  };
  const Case cases[] = {
      {"one object with its child", {"o3"}, {"o3", "o3c"}},
      {"a child alone", {"o5c"}, {"o5c"}},
      {"a component, then its object", {"o4.r", "o4"}, {"o4", "o4c"}},
      {"a component alone", {"o6.r"}, {}},
      {"a parent and its child, the child first", {"o7c", "o7"}, {"o7", "o7c"}},
      {"one whose going takes another along", {"o2"}, {"o2", "o2c", "o9", "o9c"}},
      {"three at once, one of them a component", {"o8", "o1", "o10.r"}, {"o8", "o8c", "o1", "o1c"}},
      {"the first and the last", {"o0", "o11"}, {"o0", "o0c", "o11", "o11c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    std::map<std::string, GameObject*> obj;
    std::vector<std::string> order;  // creation order
    for (int i = 0; i < 12; ++i) {
      const std::string n = "o" + std::to_string(i);
      // Each of the twelve objects gets a child named after it with a "c", and both carry a
      // Recorder with the same label: 24 objects, 24 recorders.
      obj[n] = w.createObject(n);
      obj[n]->addComponent<Recorder>()->label = n;
      obj[n + "c"] = w.createObject(n + "c", &obj[n]->transform());
      obj[n + "c"]->addComponent<Recorder>()->label = n + "c";
      order.push_back(n);
      order.push_back(n + "c");
    }
    // This is what makes the case that destroys "o2" also lose "o9" and its child, though neither
    // is asked for.
    obj["o2"]->addComponent<TakesAlong>()->other = obj["o9"];
    // Lets everything start before the destroys, so the last step below counts ordinary updates.
    w.step();
    std::vector<std::string> componentGone;
    for (const std::string& d : c.destroy) {
      // Splits a name such as "o10.r": five characters, the last two are ".r", so the object is
      // "o10". The length test comes first because the subtraction would wrap around on a name
      // shorter than two.
      if (d.size() > 2 && d.substr(d.size() - 2) == ".r") {
        const std::string o = d.substr(0, d.size() - 2);
        w.destroy(obj[o]->getComponent<Recorder>());
        // Kept apart from the objects that go, since here the object stays in the world's list and
        // just its Recorder leaves.
        componentGone.push_back(o);
      } else {
        w.destroy(obj[d]);
      }
    }
    w.step();
    std::vector<std::string> objects, recorders, expectedObjects, expectedRecorders;
    for (GameObject* o : w.objects()) objects.push_back(o->name());
    for (Recorder* r : w.findObjectsOfType<Recorder>(true)) recorders.push_back(r->label);
    size_t components = 0;
    // The cast counts recorders alone; the list holds other components too, such as the TakesAlong
    // on "o2".
    for (Component* comp : w.allComponents()) components += dynamic_cast<Recorder*>(comp) ? 1 : 0;
    for (const std::string& n : order) {
      // A gone object drops out of both lists. In the case of three at once, "o8", "o1" and their
      // children go, which leaves 20 objects, and "o10" has lost its Recorder, which leaves 19
      // recorders.
      if (std::find(c.gone.begin(), c.gone.end(), n) != c.gone.end()) continue;
      expectedObjects.push_back(n);
      if (std::find(componentGone.begin(), componentGone.end(), n) == componentGone.end())
        expectedRecorders.push_back(n);
    }
    EXPECT_EQ(objects, expectedObjects);
    EXPECT_EQ(recorders, expectedRecorders);
    EXPECT_EQ(components, expectedRecorders.size());
    // Nothing of the destroyed is still called, and what stays still is.
    events.clear();
    w.step();
    // One frame after the clear, so exactly one update each: none skipped and none called twice
    // after the lists have closed their gaps.
    for (const std::string& n : expectedRecorders) EXPECT_EQ(count(n + ".update"), 1u) << n;
    for (const std::string& n : order) {
      if (std::find(expectedRecorders.begin(), expectedRecorders.end(), n) == expectedRecorders.end()) {
        EXPECT_EQ(count(n + ".update"), 0u) << n;
      }
    }
  }
}

TEST_F(SceneTest, DelayedDestroyWaitsScaledSeconds) {
  Ref<GameObject> o(world.createObject("o"));
  world.destroy(o.get(), 1.0f);
  // 0.9 s is short of the 1 s delay; the 0.2 s below bring the total to 1.1 s and past it.
  world.advance(0.9f);
  EXPECT_TRUE(o);
  world.advance(0.2f);
  EXPECT_FALSE(o);
}

TEST_F(SceneTest, DelayedCallsFollowScaledTime) {
  auto* r = world.createObject("a")->addComponent<Recorder>();
  ASSERT_TRUE(r->invoke("Ping", 1.0f));
  EXPECT_TRUE(r->isInvoking("Ping"));
  // Three seconds of real time pass while game time stands still, so the full second of the delay
  // is still to run when the scale goes back to 1.
  world.time().timeScale = 0;
  world.advance(3.0f);
  EXPECT_EQ(r->pings, 0);  // paused: scaled time stands still
  world.time().timeScale = 1;
  world.advance(1.05f);
  EXPECT_EQ(r->pings, 1);
  // A single call is no longer pending once it has run.
  EXPECT_FALSE(r->isInvoking("Ping"));
}

TEST_F(SceneTest, DelayedCallsRunWhileInactiveAndDieWithTheirBehaviour) {
  GameObject* a = world.createObject("a");
  auto* r = a->addComponent<Recorder>();
  r->invoke("Ping", 0.5f);
  // Switched off before the call is due. The call still arrives, unlike a routine, which ends when
  // its object is deactivated.
  a->setActive(false);
  world.advance(0.6f);
  EXPECT_EQ(r->pings, 1);

  GameObject* b = world.createObject("b");
  auto* rb = b->addComponent<Recorder>();
  // A label of its own, since the first recorder has already left an "r.Ping". The count is by
  // event because the component is gone by the time it is checked.
  rb->label = "b";
  rb->invoke("Ping", 0.5f);
  world.destroy(b);
  world.advance(1.0f);
  EXPECT_EQ(count("b.Ping"), 0u);
}

TEST_F(SceneTest, CancelInvokeByNameLeavesOthers) {
  auto* r = world.createObject("a")->addComponent<Recorder>();
  r->invoke("Ping", 0.5f);
  r->invokeRepeating("Ping", 0.2f, 0.2f);
  // One cancel takes every pending call of that name, the single one and the repeating one. Either
  // would have fired within the second that follows.
  r->cancelInvoke("Ping");
  EXPECT_FALSE(r->isInvoking("Ping"));
  world.advance(1.0f);
  EXPECT_EQ(r->pings, 0);
}

TEST_F(SceneTest, InvokeRepeatingKeepsTime) {
  auto* r = world.createObject("a")->addComponent<Recorder>();
  ASSERT_TRUE(r->invokeRepeating("Ping", 1.0f, 1.0f));
  // Calls are due at 1, 2, 3, 4 and 5 s, and 5.02 s reach the fifth but not a sixth. If each next
  // call were timed from when the last one ran instead of when it was due, the lateness would add
  // up and the later ones would miss the one-frame tolerance.
  world.advance(5.02f, 1.0f / 30);
  ASSERT_EQ(r->pings, 5);
  // Each call lands in the first frame at or after its due time, with no drift.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r->pingTimes[i], i + 1.0f, 1.0f / 30 + 1e-4f);
}

TEST_F(SceneTest, UnknownOperationNamesAreErrors) {
  auto* r = world.createObject("a")->addComponent<Recorder>();
  EXPECT_FALSE(r->invoke("NoSuchThing", 1));
  EXPECT_TRUE(Log::contains("no operation 'NoSuchThing'"));
  EXPECT_FALSE(r->invoke("Add", 1));  // takes an argument
  EXPECT_FALSE(r->call("NoSuchThing"));
  EXPECT_TRUE(r->call("Add", 3));
  EXPECT_TRUE(r->call("Add", 2.0f));  // whole floats convert to int
  EXPECT_FALSE(r->call("Add", std::string("x")));
  // 3 from the int and 2 from the float; the refused calls, including the one with a string, add
  // nothing.
  EXPECT_EQ(r->pings, 5);
}

TEST_F(SceneTest, NamedMessagesReachEveryHolderAndNeedNone) {
  GameObject* o = world.createObject("o");
  auto* a = o->addComponent<Recorder>();
  auto* b = o->addComponent<Recorder>();
  // Both components sit on the same object, and each gets the message once.
  o->sendMessage("Add", 2);
  EXPECT_EQ(a->pings, 2);
  EXPECT_EQ(b->pings, 2);
  Log::clear();
  // The names already warned about are remembered across worlds, so a name used by an earlier test
  // would stay silent here. The reset at the end does the same for the tests that follow.
  unknownNames::reset();
  world.createObject("empty")->sendMessage("Add", 1);
  EXPECT_TRUE(Log::lines().empty());  // a name the scene knows: no holder here is no error
  o->sendMessage("Nobody");
  o->sendMessage("Nobody");
  // A name nothing in the scene knows is never silent: one warning, and still no error.
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_EQ(Log::lines().front().level, LogLevel::Warning);
  unknownNames::reset();
}

TEST_F(SceneTest, RoutineStopsWhenItsObjectIsDeactivated) {
  GameObject* o = world.createObject("o");
  auto* r = o->addComponent<Recorder>();
  int steps = 0;
  // The returned number is the wait in seconds before the next step.
  r->startRoutine([&] {
    ++steps;
    return 0.5f;
  });
  EXPECT_EQ(steps, 1);  // the first step runs at once
  world.advance(1.05f);
  // One step at the start, then one each at about 0.5 and 1.0 s.
  EXPECT_EQ(steps, 3);
  o->setActive(false);
  world.advance(1.0f);
  // Deactivation ends the routine for good; switching the object on again does not pick it up
  // where it stopped.
  o->setActive(true);
  world.advance(1.0f);
  EXPECT_EQ(steps, 3);
}

TEST_F(SceneTest, RoutineWaitsInScaledSecondsAndSequences) {
  auto* r = world.createObject("o")->addComponent<Recorder>();
  std::vector<float> at;
  // Each wait counts from the end of the one before, so the two actions come at 0.5 s and 1.5 s.
  r->startRoutine(routineSequence({{0.5f, [&] { at.push_back(Time::time()); }},
                                   {1.0f, [&] { at.push_back(Time::time()); }}}));
  world.time().timeScale = 0;
  world.advance(2.0f);
  EXPECT_TRUE(at.empty());
  world.time().timeScale = 1;
  world.advance(2.0f);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NEAR(at[0], 0.5f, 0.04f);
  // The tolerance is wider than for the first action because the lateness of both waits adds up.
  EXPECT_NEAR(at[1], 1.5f, 0.07f);
}

TEST_F(SceneTest, FixedStepsUseScaledTimeAndAreCappedPerFrame) {
  auto* r = world.createObject("o")->addComponent<Recorder>();
  (void)r;
  // A fixed step is 0.02 s, so 0.1 s makes five.
  world.runFrame(0.1f);
  EXPECT_EQ(count("r.fixedUpdate"), 5u);
  events.clear();
  world.runFrame(1.0f);  // clamped to 0.1 s, then at most five steps
  EXPECT_EQ(count("r.fixedUpdate"), 5u);
  // Two frames of 0.1 s each: the second asked for a whole second, and the clamp applies to game
  // time as well as to the fixed steps.
  EXPECT_NEAR(world.time().time, 0.2, 1e-6);
  events.clear();
  world.time().timeScale = 0;
  // With time standing still there are no fixed steps, yet each of the ten frames still calls
  // update, so menus and the like can run in a pause.
  world.step(10);
  EXPECT_EQ(count("r.fixedUpdate"), 0u);
  EXPECT_EQ(count("r.update"), 10u);
  world.time().timeScale = 0.5f;
  events.clear();
  // 30 frames of 1/30 s at half speed give 0.5 s, and 0.5 / 0.02 = 25. One step either way is
  // allowed for the part of a step left over between frames.
  world.step(30, 1.0f / 30);  // 0.5 s of game time: 25 fixed steps
  EXPECT_NEAR(static_cast<double>(count("r.fixedUpdate")), 25, 1);
}

TEST_F(SceneTest, ActivationFollowsTheHierarchy) {
  GameObject* p = world.createObject("p");
  GameObject* c = world.createObject("c", &p->transform());
  auto* r = c->addComponent<Recorder>();
  world.step();
  events.clear();
  p->setActive(false);
  EXPECT_FALSE(c->activeInHierarchy());
  EXPECT_TRUE(c->activeSelf());
  // The callback comes from inside setActive, before any frame runs, and only once for the whole
  // change.
  EXPECT_EQ(events, std::vector<std::string>{"r.onDisable"});
  world.step();
  EXPECT_EQ(count("r.update"), 0u);
  // Already inactive through its parent, the child now switches itself off too. Bringing the
  // parent back is then not enough, and onEnable comes only when the child's own flag is set
  // again.
  c->setActive(false);
  p->setActive(true);
  EXPECT_FALSE(c->activeInHierarchy());
  c->setActive(true);
  EXPECT_EQ(count("r.onEnable"), 1u);
  // Enabling is a separate switch: the object stays active, but this component gets no update.
  r->setEnabled(false);
  world.step();
  EXPECT_EQ(count("r.update"), 0u);
}

TEST_F(SceneTest, AwakeWaitsForActivationAndForConstruction) {
  world.beginConstruction();
  GameObject* o = world.createObject("o");
  auto* r = o->addComponent<Recorder>();
  r->label = "set-by-loader";
  EXPECT_TRUE(events.empty());
  // The label in the expected events shows that awake saw the value set after addComponent.
  world.endConstruction();
  EXPECT_EQ(events, (std::vector<std::string>{"set-by-loader.awake", "set-by-loader.onEnable"}));

  events.clear();
  GameObject* sleeping = world.createObject("s");
  // No construction is open here; the inactive object alone holds awake back until it is
  // activated.
  sleeping->setActive(false);
  sleeping->addComponent<Recorder>()->label = "s";
  EXPECT_TRUE(events.empty());
  sleeping->setActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"s.awake", "s.onEnable"}));
}

// A lookup by type finds only what is of that type: a subclass without a registration of its own shares its
// base's registered type, yet finding it must not return the plain base objects (nor, finding the base,
// leave the subclass out).
TEST_F(SceneTest, FindingATypeFindsItsOwnAndItsSubclassesOnly) {
  Recorder* plain = world.createObject("plain")->addComponent<Recorder>();
  Unregistered* sub = world.createObject("sub")->addComponent<Unregistered>();
  Recorder* plain2 = world.createObject("plain2")->addComponent<Recorder>();
  world.step(1);
  // The plain recorders share the registered type, so the C++ type has to decide as well.
  EXPECT_EQ(world.findObjectsOfType<Unregistered>(), std::vector<Unregistered*>{sub});
  EXPECT_EQ(world.findObjectOfType<Unregistered>(), sub);
  EXPECT_EQ(world.findObjectsOfType<Recorder>(), (std::vector<Recorder*>{plain, sub, plain2}));
  EXPECT_EQ(world.findObjectOfType<Recorder>(), plain);
  EXPECT_EQ(world.findObjectsOfType<Spawner>(), std::vector<Spawner*>{});
  EXPECT_EQ(world.find("sub")->getComponent<Recorder>(), sub);
  EXPECT_EQ(world.find("plain")->getComponent<Unregistered>(), nullptr);
}

// Handles: thousands of objects (the table grows many times over), every other one destroyed, new ones
// made in the freed slots. A handle names its own object while it lives and nothing afterwards.
TEST_F(SceneTest, AHandleNamesItsObjectAndNothingOnceItIsGone) {
  std::vector<GameObject*> made;
  std::vector<Ref<GameObject>> refs;
  for (int i = 0; i < 3000; ++i) {
    made.push_back(world.createObject("o" + std::to_string(i)));
    refs.emplace_back(made.back());
  }
  // Checked after all are made, so handles given out while the table was small must still hold
  // after each time it grew.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(refs[static_cast<size_t>(i)].get(), made[static_cast<size_t>(i)]);
  for (int i = 0; i < 3000; i += 2) world.destroy(made[static_cast<size_t>(i)]);
  world.step(1);
  std::vector<Ref<GameObject>> fresh;
  // 1500 slots have been freed, so 2000 new objects can fill them and still need 500 more.
  for (int i = 0; i < 2000; ++i) fresh.emplace_back(world.createObject("n" + std::to_string(i)));
  for (int i = 0; i < 3000; ++i) {
    const Ref<GameObject>& r = refs[static_cast<size_t>(i)];
    if (i % 2 == 0) {
      EXPECT_EQ(r.get(), nullptr) << i;
    } else {
      ASSERT_NE(r.get(), nullptr) << i;
      // Compares the name and not just null, since a handle that followed its slot to a new holder
      // would give an "n" name.
      EXPECT_EQ(r->name(), "o" + std::to_string(i));
    }
  }
  for (int i = 0; i < 2000; ++i) {
    ASSERT_NE(fresh[static_cast<size_t>(i)].get(), nullptr) << i;
    EXPECT_EQ(fresh[static_cast<size_t>(i)]->name(), "n" + std::to_string(i));
  }
  EXPECT_EQ(Ref<GameObject>().get(), nullptr);
}

TEST_F(SceneTest, FindByPathNameTagAndType) {
  GameObject* canvas = world.createObject("Canvas");
  GameObject* panel = world.createObject("PausePanel", &canvas->transform());
  GameObject* btn = world.createObject("Resume", &panel->transform());
  btn->setTag("Player");
  btn->addComponent<Recorder>();
  EXPECT_EQ(world.find("Canvas/PausePanel/Resume"), btn);
  EXPECT_EQ(btn->path(), "Canvas/PausePanel/Resume");
  // A bare name is looked for at any depth; with slashes it is a path from a root object.
  EXPECT_EQ(world.find("Resume"), btn);
  EXPECT_EQ(world.findWithTag("Player"), btn);
  EXPECT_EQ(world.findObjectOfType<Recorder>(), btn->getComponent<Recorder>());
  EXPECT_EQ(canvas->getComponentInChildren<Recorder>(), btn->getComponent<Recorder>());
  // The button's own flag stays on. Being inactive through its parent is enough to hide it from
  // lookups by path, tag and type, unless inactive ones are asked for.
  panel->setActive(false);
  EXPECT_EQ(world.find("Canvas/PausePanel/Resume"), nullptr);
  EXPECT_EQ(world.find("Canvas/PausePanel/Resume", true), btn);
  EXPECT_EQ(world.findWithTag("Player"), nullptr);
  EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(world.findObjectOfType<Recorder>(true), nullptr);
}

// Tag lookups answer from the objects that have the tag; they must give what a walk over every object in
// creation order gives, whatever order tags are given, changed, cleared and objects destroyed in.
TEST_F(SceneTest, TagLookupsMatchAWalkOverEveryObjectInCreationOrder) {
  // The plain reference answer: active objects with the tag whose destroy has not been requested.
  // An object stays in the world's list until the frame ends, which is why the request has to be
  // tested.
  auto walk = [&](std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* o : world.objects())
      if (o->tag() == tag && o->activeInHierarchy() && !o->destroyRequested()) out.push_back(o);
    return out;
  };
  std::vector<GameObject*> made;
  for (int i = 0; i < 12; ++i) made.push_back(world.createObject("o" + std::to_string(i)));
  // Tagged below an object that is itself untagged, so that switching off or destroying the parent
  // has to reach the tag lookups through the child.
  GameObject* child = world.createObject("child", &made[3]->transform());
  // Tags given late and out of creation order.
  for (int i : {9, 2, 7, 0, 5}) made[i]->setTag("Enemy");
  for (int i : {11, 4}) made[i]->setTag("Player");
  child->setTag("Enemy");
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"tags as given", [] {}},
      {"first enemy retagged", [&] { made[0]->setTag("Player"); }},
      {"an enemy untagged", [&] { made[5]->setTag("Untagged"); }},
      {"tagged again", [&] { made[5]->setTag("Enemy"); }},
      {"the same tag set twice", [&] { made[2]->setTag("Enemy"); }},
      {"a parent deactivated", [&] { made[3]->setActive(false); }},
      {"a tagged object destroyed", [&] {
         world.destroy(made[2]);
         world.step(1, 1.0f / 30.0f);
       }},
      {"a destroy requested, frame not over", [&] { world.destroy(made[7]); }},
      {"a new object tagged", [&] { world.createObject("late")->setTag("Enemy"); }},
      {"the parent with a tagged child destroyed", [&] {
         world.destroy(made[3]);
         world.step(1, 1.0f / 30.0f);
       }},
  };
  // The changes build on each other in this order. The vector keeps pointers to destroyed objects,
  // so a step may not touch one that an earlier step removed.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    for (const char* tag : {"Enemy", "Player", "Untagged", "Nobody"}) {
      SCOPED_TRACE(tag);
      const auto expected = walk(tag);
      EXPECT_EQ(world.findAllWithTag(tag), expected);
      // The single lookup gives the earliest made, not the earliest tagged: 9 was tagged first,
      // but 0 comes out in front.
      EXPECT_EQ(world.findWithTag(tag), expected.empty() ? nullptr : expected.front());
    }
  }
  // Six were tagged at first. 0 became a Player, 2 was destroyed, 7 has been condemned and the
  // child went with its parent; 5 came back, 9 stayed and one was added.
  EXPECT_EQ(walk("Enemy").size(), 3u);  // 5, 9 and the late one
}

TEST_F(SceneTest, TransformsComposeThroughParents) {
  GameObject* p = world.createObject("p");
  p->transform().setPosition({10, 0, 0});
  p->transform().setRotation(math::euler(0, 90, 0));
  GameObject* c = world.createObject("c", &p->transform());
  c->transform().setLocalPosition({0, 0, 2});  // two metres in front of the parent
  Vec3 w = c->transform().position();
  // A yaw of 90 degrees turns the parent's forward z axis onto world x, so two metres ahead of x =
  // 10 is x = 12.
  EXPECT_NEAR(w.x, 12, 1e-4f);
  EXPECT_NEAR(w.z, 0, 1e-4f);
  uint64_t v = c->transform().version();
  p->transform().translate({0, 1, 0}, Space::World);
  // The child was not edited itself; a cache that watches its version must still learn that it
  // moved with its parent.
  EXPECT_NE(c->transform().version(), v);
  EXPECT_NEAR(c->transform().position().y, 1, 1e-5f);
  // Re-parenting keeps the world pose.
  c->transform().setParent(nullptr);
  EXPECT_NEAR(c->transform().position().x, 12, 1e-4f);
  EXPECT_NEAR(math::angle(c->transform().rotation(), math::euler(0, 90, 0)), 0, 1e-2f);
  Vec3 local = p->transform().inverseTransformPoint(p->transform().transformPoint({1, 2, 3}));
  EXPECT_NEAR(local.z, 3, 1e-4f);
}

// Edits of a small hierarchy in a row, read in between in the ways the engine's readers do: the physics and the
// renderer by version alone (their caches), the physics' moved list by takeMoved, game code by the pose. After
// every edit a reader must see a change if the world pose changed since it last looked, and a pose read must
// equal the one composed afresh from the local poses.
TEST_F(SceneTest, EveryReaderSeesEveryMoveHoweverTheEditsFollowEachOther) {
  struct Op {
    char kind;  // m move to x, t turn by x degrees, p parent `who` under `to` (x != 0: keep the world pose),
                // v read the version, w read the pose, k take the moved list
    const char* who;
    float x;
    const char* to;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
  };
  // What the cases vary is which reader looks between two edits. A read may refresh one object's
  // cached state while its parent's is still out of date, and the next edit further up must reach
  // the readers below all the same.
  const Case cases[] = {
      {"a grandchild's version read between two moves of the root",
       {{'m', "r", 10, ""}, {'v', "g", 0, ""}, {'m', "r", 20, ""}, {'v', "g", 0, ""}, {'w', "g", 0, ""}}},
      {"the child's version read, then the grandchild's, between moves",
       {{'m', "r", 10, ""}, {'v', "a", 0, ""}, {'m', "r", 20, ""}, {'v', "g", 0, ""}, {'m', "r", 30, ""},
        {'v', "g", 0, ""}, {'v', "a", 0, ""}}},
      {"the moved list taken between two moves of the root",
       {{'m', "r", 10, ""}, {'k', "", 0, ""}, {'m', "r", 20, ""}, {'k', "", 0, ""}, {'m', "a", 5, ""},
        {'m', "r", 1, ""}, {'k', "", 0, ""}}},
      {"the grandchild moved, then its root",
       {{'m', "g", 7, ""}, {'v', "g", 0, ""}, {'m', "r", 10, ""}, {'v', "g", 0, ""}, {'k', "", 0, ""},
        {'w', "g", 0, ""}}},
      {"a child moved to another parent, which then moves",
       {{'m', "q", 50, ""}, {'v', "a", 0, ""}, {'k', "", 0, ""}, {'p', "a", 1, "q"}, {'v', "a", 0, ""},
        {'k', "", 0, ""}, {'m', "q", 60, ""}, {'v', "g", 0, ""}, {'k', "", 0, ""}, {'m', "q", 70, ""},
        {'v', "g", 0, ""}, {'w', "a", 0, ""}}},
      {"a child moved under a parent just moved, keeping its local pose",
       {{'m', "q", 50, ""}, {'v', "g", 0, ""}, {'p', "a", 0, "q"}, {'v', "g", 0, ""}, {'k', "", 0, ""},
        {'w', "g", 0, ""}, {'p', "a", 0, "r"}, {'v', "g", 0, ""}, {'k', "", 0, ""}}},
      {"the root turned twice, the grandchild's version read between",
       {{'t', "r", 30, ""}, {'v', "g", 0, ""}, {'t', "r", 45, ""}, {'v', "g", 0, ""}, {'k', "", 0, ""},
        {'t', "a", 10, ""}, {'w', "a", 0, ""}, {'t', "r", 5, ""}, {'v', "g", 0, ""}}},
      {"poses read between moves of the root",
       {{'m', "r", 10, ""}, {'w', "g", 0, ""}, {'m', "r", 20, ""}, {'w', "g", 0, ""}, {'v', "g", 0, ""},
        {'m', "r", 30, ""}, {'w', "a", 0, ""}, {'m', "r", 40, ""}, {'v', "g", 0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    std::map<std::string, GameObject*> obj;
    obj["r"] = w.createObject("r");
    obj["q"] = w.createObject("q");
    // Far from "r", so that re-parenting "a" while keeping its local pose gives a clear jump in
    // the world pose.
    obj["q"]->transform().setPosition({100, 0, 0});
    obj["a"] = w.createObject("a", &obj["r"]->transform());
    obj["a"]->transform().setLocalPosition({0, 0, 2});
    obj["g"] = w.createObject("g", &obj["a"]->transform());
    obj["g"]->transform().setLocalPosition({1, 0, 0});
    obj["g"]->transform().setLocalRotation(math::euler(0, 20, 0));
    // Only "a" and "g" are watched, which is why the check of the moved list asks about these two
    // alone.
    w.watchMoves(*obj["a"]);
    w.watchMoves(*obj["g"]);
    // The world pose composed from the local poses, without the transforms' own cache.
    auto fresh = [](const Transform& t) {
      // Goes from the object up to the root and puts each parent's matrix on the left, so it
      // depends on nothing but the local values.
      Mat4 m(1);
      for (const Transform* p = &t; p; p = p->parent())
        m = math::trs(p->localPosition(), p->localRotation(), p->localScale()) * m;
      return m;
    };
    std::map<std::string, uint64_t> version;
    // Versions and the moved list are read at different times, so each reader has its own record
    // of the pose it last knew.
    std::map<std::string, Mat4> poseAtVersion, poseAtTake;
    for (auto& [name, o] : obj) {
      version[name] = o->transform().version();
      poseAtVersion[name] = poseAtTake[name] = fresh(o->transform());
    }
    std::vector<GameObject*> moved;
    // Empties the list of the moves made while setting up, to match the poses just stored.
    w.takeMoved(moved);
    auto checkVersion = [&](const std::string& name, const Op& op) {
      const Transform& t = obj[name]->transform();
      const uint64_t v = t.version();
      // The rule runs one way: a changed pose needs a new version, while a new version without a
      // move is allowed and costs a reader just a needless refresh.
      if (fresh(t) != poseAtVersion[name]) {
        EXPECT_NE(v, version[name]) << name << " moved since its version was read (op " << op.kind << ")";
      }
      version[name] = v;
      poseAtVersion[name] = fresh(t);
    };
    auto checkPose = [&](const std::string& name) {
      const Transform& t = obj[name]->transform();
      const Mat4 m = fresh(t);
      const Vec3 at = t.position();
      // Column 3 of the matrix is the translation. The rotation can be taken from the upper 3x3
      // part because nothing here sets a scale.
      EXPECT_NEAR(math::length(at - Vec3(m[3])), 0, 1e-4f) << name;
      EXPECT_NEAR(math::angle(t.rotation(), glm::normalize(glm::quat_cast(Mat3(m)))), 0, 0.05f) << name;
    };
    auto checkTake = [&] {
      w.takeMoved(moved);
      for (const char* name : {"a", "g"}) {
        const bool listed = std::find(moved.begin(), moved.end(), obj[name]) != moved.end();
        if (fresh(obj[name]->transform()) != poseAtTake[name]) {
          EXPECT_TRUE(listed) << name << " moved since the list was last taken";
        }
        // Stored whether or not the object moved, since taking the list starts a new period for
        // both.
        poseAtTake[name] = fresh(obj[name]->transform());
      }
    };
    for (const Op& op : c.ops) {
      // Taking the list names no object, so "r" stands in to give the reference something to bind
      // to; that operation does not use it.
      Transform& t = obj[op.who[0] ? op.who : "r"]->transform();
      switch (op.kind) {
        case 'm': t.setPosition({op.x, 0, op.x * 0.5f}); break;
        // Also lifts the object by one metre, so a turn changes position as well as rotation.
        case 't': t.setPositionAndRotation(t.position() + Vec3(0, 1, 0), math::euler(0, op.x, 0) * t.rotation()); break;
        case 'p': t.setParent(&obj[op.to]->transform(), op.x != 0); break;
        case 'v': checkVersion(op.who, op); break;
        case 'w': checkPose(op.who); break;
        case 'k': checkTake(); break;
        default: FAIL() << "unknown op " << op.kind;
      }
    }
    // Whatever the operations left unread is checked at the end, for all four objects.
    for (const char* name : {"r", "q", "a", "g"}) {
      checkVersion(name, {'v', name, 0, ""});
      checkPose(name);
    }
    checkTake();
  }
}

// Stands for state that outlives scenes.
int g_persistent = 0;

TEST_F(SceneTest, SceneLoadReplacesObjectsAndCancelsTheirCalls) {
  SceneManager::registerScene("TestA", [](World& w) {
    auto* r = w.createObject("a-object")->addComponent<Recorder>();
    r->label = "a";
    // Due in one second, but the scene is replaced first; the call must go with its behaviour and
    // not fire in the next scene.
    r->invoke("Ping", 1.0f);
  });
  SceneManager::registerScene("TestB", [](World& w) { w.createObject("b-object"); });
  ASSERT_TRUE(world.loadSceneNow("TestA"));
  EXPECT_NE(world.find("a-object"), nullptr);
  g_persistent = 42;
  SceneManager::load("TestB");
  EXPECT_EQ(world.sceneName(), "TestA");  // the change waits for the end of the frame
  world.step();
  EXPECT_EQ(world.sceneName(), "TestB");
  EXPECT_EQ(world.find("a-object"), nullptr);
  EXPECT_NE(world.find("b-object"), nullptr);
  // Twice the delay of the pending call, so it would have shown up if it had survived the change
  // of scene.
  world.advance(2.0f);
  EXPECT_EQ(count("a.Ping"), 0u);
  EXPECT_EQ(g_persistent, 42);

  // An unknown scene keeps the current one running.
  SceneManager::load("NoSuchScene");
  // The failed change is also dealt with at the end of the frame, so the step is needed before the
  // error can be looked for.
  world.step();
  EXPECT_EQ(world.sceneName(), "TestB");
  EXPECT_NE(world.find("b-object"), nullptr);
  EXPECT_TRUE(Log::contains("scene 'NoSuchScene' cannot be loaded"));
}

TEST_F(SceneTest, TemplatesSpawnAtAPoseAndAwakeAfterPlacement) {
  Vec3 seenAt(-1);
  Templates::registerTemplate("Marker", [](World& w) {
    GameObject* o = w.createObject("Marker");
    o->addComponent<Recorder>()->label = "m";
    w.createObject("Tip", &o->transform())->transform().setLocalPosition({0, 1, 0});
    return o;
  });
  GameObject* o = Templates::spawn("Marker", {5, 0, 5}, math::euler(0, 180, 0));
  ASSERT_NE(o, nullptr);
  (void)seenAt;
  // The builder sets the label after adding the component, so an event named "m.awake" means that
  // awake waited until the builder was done.
  EXPECT_EQ(count("m.awake"), 1u);
  // Half a turn about the vertical axis leaves the height alone, so the tip stays one metre above
  // the spawn point.
  EXPECT_NEAR(o->transform().find("Tip")->position().y, 1, 1e-5f);
  EXPECT_NEAR(o->transform().position().x, 5, 1e-5f);
  EXPECT_EQ(Templates::spawn("Missing", {}, math::identity()), nullptr);
  EXPECT_TRUE(Log::contains("template 'Missing' cannot be spawned"));
}

TEST(Random, RangesAndSeeds) {
  Random::seed(7);
  std::vector<int> a;
  for (int i = 0; i < 100; ++i) a.push_back(Random::range(0, 3));
  Random::seed(7);
  // The same seed must give the same hundred numbers in the same order.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::range(0, 3), a[i]);
  for (int v : a) {
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 3);  // upper bound excluded
  }
  // An empty range gives its lower bound.
  EXPECT_EQ(Random::range(5, 5), 5);
  for (int i = 0; i < 1000; ++i) {
    float f = Random::range(1.0f, 2.0f);
    EXPECT_GE(f, 1.0f);
    // For floats the upper bound may itself come up, unlike for ints.
    EXPECT_LE(f, 2.0f);
  }
}

}  // namespace

namespace {

// Counts the log lines that hold both pieces of text, in either order, so a test need not fix the
// words between them.
int linesWith(const std::string& a, const std::string& b) {
  int n = 0;
  for (const LogLine& l : Log::lines())
    if (l.text.find(a) != std::string::npos && l.text.find(b) != std::string::npos) ++n;
  return n;
}

TEST_F(SceneTest, AMessageOrFieldNameNothingKnowsIsLoggedOncePerNameWithItsSender) {
  // Names reported by earlier tests would otherwise be taken as known and leave no line here.
  unknownNames::reset();
  World w;
  GameObject* sender = w.createObject("Controller");
  auto* asking = sender->addComponent<Recorder>();
  GameObject* target = w.createObject("Camera");
  GameObject* other = w.createObject("Other");
  other->addComponent<Recorder>();
  // Each name is missed three times and the caller gets its null each time, but the log gets one
  // line per name.
  for (int i = 0; i < 3; ++i) {
    target->sendMessage("resetAICounts", {}, asking);
    EXPECT_EQ(fields::findBool(*target, "controllable", asking), nullptr);
  }
  // The sender is named by its type and object, taken from the component passed as the last
  // argument.
  EXPECT_EQ(linesWith("message 'resetAICounts' from Recorder on 'Controller' to 'Camera'", "nothing happened"), 1);
  EXPECT_EQ(linesWith("field 'controllable' from Recorder on 'Controller' to 'Camera'", "nothing happened"), 1);
  EXPECT_EQ(Log::lines().back().level, LogLevel::Warning);
  // A name some behaviour of the scene offers is an ordinary miss: no line.
  Log::clear();
  // The camera has no behaviours of this kind, but the recorders on the other two objects offer
  // both names, so the scene knows them.
  target->sendMessage("Ping", {}, asking);
  EXPECT_EQ(fields::find(*target, "label", FieldKind::String, asking), nullptr);
  EXPECT_TRUE(Log::lines().empty());
  // Found where it exists; a message reaches every behaviour that has it.
  EXPECT_NE(fields::find(*other, "label", FieldKind::String, asking), nullptr);
  other->sendMessage("Ping", {}, asking);
  EXPECT_EQ(other->getComponent<Recorder>()->pings, 1);
  // Without a sender the line still names the target.
  target->sendMessage("nobodyHasThis");
  // With no component passed, the line gives "engine code" as the sender.
  EXPECT_EQ(linesWith("message 'nobodyHasThis' from engine code to 'Camera'", "nothing happened"), 1);
  unknownNames::reset();
}

}  // namespace
