// Component lifecycle, activation, destruction and handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace cs;

namespace {

// Records every callback it gets into a shared journal, tagged with its own label.
struct Journal : Component {
  std::vector<std::string>* out = nullptr;
  std::string label;
  void Add(const char* what) {
    if (out) out->push_back(label + ":" + what);
  }
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void FixedUpdate() override { Add("FixedUpdate"); }
  void Update() override { Add("Update"); }
  void LateUpdate() override { Add("LateUpdate"); }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }
};

Journal& AddJournal(GameObject& o, std::vector<std::string>& log, std::string label) {
  Journal& j = o.AddComponent<Journal>();
  j.out = &log;
  j.label = std::move(label);
  return j;
}

} // namespace

TEST(Lifecycle, FirstFrameRunsCallbacksInFrameOrder) {
  std::vector<std::string> log; // outlives the engine, whose teardown still reports
  Engine e;
  GameObject& o = e.CreateObject("o");
  // Outside a batch Awake and OnEnable run at once, but the journal's pointers are set
  // after AddComponent, so build inside a batch as scene builders do.
  e.BeginBatch();
  AddJournal(o, log, "a");
  e.EndBatch();
  e.Frame(0.02f); // exactly one fixed step
  std::vector<std::string> want = {"a:Awake", "a:OnEnable", "a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"};
  EXPECT_EQ(log, want);
}

TEST(Lifecycle, InactiveObjectAwakesOnFirstActivation) {
  std::vector<std::string> log; // outlives the engine, whose teardown still reports
  Engine e;
  GameObject& o = e.CreateObject("o");
  o.SetActive(false);
  e.BeginBatch();
  AddJournal(o, log, "a");
  e.EndBatch();
  e.Frame(0.01f);
  EXPECT_TRUE(log.empty());
  o.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  log.clear();
  o.SetActive(false);
  o.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a:OnDisable", "a:OnEnable"}));
}

TEST(Lifecycle, DisabledComponentAwakesButStartsOnlyWhenEnabled) {
  std::vector<std::string> log; // outlives the engine, whose teardown still reports
  Engine e;
  GameObject& o = e.CreateObject("o");
  e.BeginBatch();
  Journal& j = AddJournal(o, log, "a");
  j.SetEnabled(false);
  e.EndBatch();
  e.Frame(0.005f);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake"}));
  log.clear();
  j.SetEnabled(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a:OnEnable"}));
  e.Frame(0.005f);
  EXPECT_EQ(log, (std::vector<std::string>{"a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
}

TEST(Lifecycle, ParentDeactivationReachesChildren) {
  std::vector<std::string> log; // outlives the engine, whose teardown still reports
  Engine e;
  GameObject& parent = e.CreateObject("p");
  GameObject& child = e.CreateObject("c", &parent.transform());
  e.BeginBatch();
  AddJournal(child, log, "c");
  e.EndBatch();
  log.clear();
  parent.SetActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_EQ(log, (std::vector<std::string>{"c:OnDisable"}));
  child.SetActive(false);
  parent.SetActive(true);
  EXPECT_FALSE(child.activeInHierarchy()); // still off itself
}

TEST(Lifecycle, ComponentCreatedDuringUpdateStartsBeforeItsFirstUpdate) {
  struct Spawner : Component {
    std::vector<std::string>* out;
    bool done = false;
    void Update() override {
      if (done) return;
      done = true;
      GameObject& o = engine().CreateObject("late");
      Journal& j = o.AddComponent<Journal>(); // outside a batch: Awake/OnEnable at once
      (void)j;
    }
  };
  std::vector<std::string> log;
  Engine e;
  GameObject& o = e.CreateObject("s");
  o.AddComponent<Spawner>();
  e.Frame(0.005f);
  GameObject* late = e.Find("late");
  ASSERT_NE(late, nullptr);
  Journal* j = late->GetComponent<Journal>();
  j->out = &log;
  j->label = "late";
  e.Frame(0.005f);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "late:Start");
  EXPECT_EQ(log[1], "late:Update");
}

// Components with nothing to do in a pass leave it; those with work keep their creation
// order around them, through frames, disabling, destruction and a component added later.
namespace {
struct UpdateOnly : Component {
  std::vector<std::string>* out = nullptr;
  std::string label;
  void Update() override { out->push_back(label + ":Update"); }
};
struct LateOnly : Component {
  std::vector<std::string>* out = nullptr;
  void LateUpdate() override { out->push_back("late:LateUpdate"); }
};
struct Idle : Component {};
// Inherits an override from its base and adds one of its own.
struct UpdateAndFixed : UpdateOnly {
  void FixedUpdate() override { out->push_back(label + ":FixedUpdate"); }
};
} // namespace

TEST(Lifecycle, PassesSkipComponentsWithNothingToDoAndKeepTheOthersInOrder) {
  std::vector<std::string> log;
  Engine e;
  GameObject& o = e.CreateObject("o");
  o.AddComponent<Idle>();
  UpdateOnly& a = o.AddComponent<UpdateOnly>();
  a.out = &log;
  a.label = "a";
  Idle& idle = o.AddComponent<Idle>();
  LateOnly& late = o.AddComponent<LateOnly>();
  late.out = &log;
  UpdateAndFixed& b = o.AddComponent<UpdateAndFixed>();
  b.out = &log;
  b.label = "b";
  const std::vector<std::string> frame = {"b:FixedUpdate", "a:Update", "b:Update", "late:LateUpdate"};
  for (int i = 0; i < 3; ++i) {
    log.clear();
    e.Frame(0.02f);
    EXPECT_EQ(log, frame) << "frame " << i;
  }
  e.Destroy(idle);
  a.SetEnabled(false);
  log.clear();
  e.Frame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"b:FixedUpdate", "b:Update", "late:LateUpdate"}));
  a.SetEnabled(true);
  UpdateOnly& c = o.AddComponent<UpdateOnly>();
  c.out = &log;
  c.label = "c";
  log.clear();
  e.Frame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"b:FixedUpdate", "a:Update", "b:Update", "c:Update", "late:LateUpdate"}));
}

namespace {
struct QuietBase : Component {}; // nothing to do in any pass
// A class of its own: its base being idle says nothing of it.
struct BusyChild : QuietBase {
  std::vector<std::string>* out = nullptr;
  std::string label;
  void Update() override { out->push_back(label + ":Update"); }
};
// Shows a hidden object in its Update, as a screen shows a panel.
struct Shower : Component {
  GameObject* show = nullptr;
  std::vector<std::string>* out = nullptr;
  void Update() override {
    out->push_back("shower:Update");
    if (show) show->SetActive(true);
    show = nullptr;
  }
};
} // namespace

TEST(Lifecycle, AClassWithNothingToDoLeavesAPassButItsSubclassesAndHiddenOnesStillRunInOrder) {
  std::vector<std::string> log;
  Engine e;
  GameObject& o = e.CreateObject("o");
  o.AddComponent<QuietBase>(); // runs once: its class is idle from here on
  BusyChild& first = o.AddComponent<BusyChild>();
  first.out = &log;
  first.label = "first";
  e.Frame(0.02f);
  // Hidden ones made after: quiet ones of the idle class and a busy one, behind a shower.
  GameObject& panel = e.CreateObject("panel");
  panel.SetActive(false);
  Shower& shower = o.AddComponent<Shower>();
  shower.out = &log;
  shower.show = &panel;
  for (int i = 0; i < 3; ++i) panel.AddComponent<QuietBase>();
  BusyChild& hidden = panel.AddComponent<BusyChild>();
  hidden.out = &log;
  hidden.label = "hidden";
  panel.AddComponent<QuietBase>();
  log.clear();
  e.Frame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"first:Update", "shower:Update"}))
      << "shown during the pass, it awakes now and starts before its first Update";
  log.clear();
  e.Frame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"first:Update", "shower:Update", "hidden:Update"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndHandlesReadNull) {
  struct SelfDestroy : Component {
    int updates = 0;
    void Update() override {
      ++updates;
      engine().Destroy(gameObject());
      // Still usable for the rest of this frame.
      EXPECT_EQ(gameObject().name, "victim");
    }
  };
  std::vector<std::string> log; // outlives the engine, whose teardown still reports
  Engine e;
  GameObject& o = e.CreateObject("victim");
  GameObject& child = e.CreateObject("child", &o.transform());
  e.BeginBatch();
  AddJournal(child, log, "child");
  e.EndBatch();
  SelfDestroy& s = o.AddComponent<SelfDestroy>();
  Ref<GameObject> handle = &o;
  Ref<SelfDestroy> compHandle = &s;
  Ref<GameObject> childHandle = &child;
  e.Frame(0.01f);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(compHandle);
  EXPECT_FALSE(childHandle);
  EXPECT_EQ(e.Find("victim"), nullptr);
  EXPECT_EQ(log.back(), "child:OnDestroy");
  EXPECT_EQ(log[log.size() - 2], "child:OnDisable");
}

// GetComponent keeps its last answers: they must follow components added and destroyed, both
// for a type that was found and for one that was not, and through a base class.
TEST(Lifecycle, GetComponentFollowsComponentsAddedAndDestroyed) {
  struct Base : Component {};
  struct First : Base {};
  struct Second : Base {};
  Engine e;
  GameObject& o = e.CreateObject("holder");
  EXPECT_EQ(o.GetComponent<Base>(), nullptr);
  EXPECT_EQ(o.GetComponent<Second>(), nullptr);
  First& a = o.AddComponent<First>();
  EXPECT_EQ(o.GetComponent<Base>(), &a); // asked before, absent then
  EXPECT_EQ(o.GetComponent<Second>(), nullptr);
  Second& b = o.AddComponent<Second>();
  EXPECT_EQ(o.GetComponent<Second>(), &b);
  EXPECT_EQ(o.GetComponent<Base>(), &a); // still the first one
  // More types than the kept answers, asked in turn: every answer stays right.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(o.GetComponent<Component>(), &a);
    EXPECT_EQ(o.GetComponent<First>(), &a);
    EXPECT_EQ(o.GetComponent<Second>(), &b);
    EXPECT_EQ(o.GetComponent<Base>(), &a);
    EXPECT_EQ(o.GetComponent<Journal>(), nullptr);
  }
  e.Destroy(a);
  e.Frame(0.01f);
  EXPECT_EQ(o.GetComponent<First>(), nullptr);
  EXPECT_EQ(o.GetComponent<Base>(), &b);
  EXPECT_EQ(o.GetComponent<Component>(), &b);
  e.Destroy(b);
  EXPECT_EQ(o.GetComponent<Second>(), &b); // until the end of the frame
  e.Frame(0.01f);
  EXPECT_EQ(o.GetComponent<Second>(), nullptr);
  EXPECT_EQ(o.GetComponent<Base>(), nullptr);
}

TEST(Lifecycle, FindSeesActiveObjectsOnlyAndFindByTypeSeesEnabledComponents) {
  struct Marker : Component {};
  Engine e;
  GameObject& a = e.CreateObject("Thing");
  a.tag = "Player";
  Marker& m = a.AddComponent<Marker>();
  EXPECT_EQ(e.Find("Thing"), &a);
  EXPECT_EQ(e.FindWithTag("Player"), &a);
  EXPECT_EQ(e.FindObjectOfType<Marker>(), &m);
  m.SetEnabled(false);
  EXPECT_EQ(e.FindObjectOfType<Marker>(), nullptr);
  m.SetEnabled(true);
  a.SetActive(false);
  EXPECT_EQ(e.Find("Thing"), nullptr);
  EXPECT_EQ(e.FindWithTag("Player"), nullptr);
  EXPECT_EQ(e.FindObjectOfType<Marker>(), nullptr);
}

TEST(Lifecycle, WhatWasDestroyedEarlierInTheFrameIsFoundNeitherByNameNorByType) {
  struct Marker : Component {};
  enum class Gone { Object, Parent, Component };
  for (Gone gone : {Gone::Object, Gone::Parent, Gone::Component}) {
    SCOPED_TRACE(int(gone));
    Engine e;
    GameObject& parent = e.CreateObject("Parent");
    GameObject& o = e.CreateObject("Thing", &parent.transform());
    o.tag = "Player";
    Marker& m = o.AddComponent<Marker>();
    e.Frame(0.01f);
    // Destroyed between frames: it stands until the end of the next one, like a Destroy
    // made in an Update earlier in that frame.
    switch (gone) {
      case Gone::Object: e.Destroy(o); break;
      case Gone::Parent: e.Destroy(parent); break;
      case Gone::Component: e.Destroy(m); break;
    }
    EXPECT_EQ(e.FindObjectOfType<Marker>(), nullptr);
    EXPECT_TRUE(e.FindObjectsOfType<Marker>().empty());
    if (gone != Gone::Component) {
      EXPECT_EQ(e.Find("Thing"), nullptr);
      EXPECT_EQ(e.FindWithTag("Player"), nullptr);
    } else {
      EXPECT_EQ(e.Find("Thing"), &o) << "only the component goes";
    }
  }
}

TEST(Lifecycle, TemplatesBuildFreshTreesWithAwakeAfterTheWholeTree) {
  // A component that looks for a sibling in Awake finds it, though the sibling is added
  // after it: the template's tree is complete before any Awake.
  struct Seeker : Component {
    bool found = false;
    void Awake() override { found = gameObject().transform().childCount() == 1; }
  };
  Template t = [](Engine& en) -> GameObject& {
    GameObject& root = en.CreateObject("Root");
    root.AddComponent<Seeker>();
    en.CreateObject("Child", &root.transform());
    return root;
  };
  Engine e;
  GameObject& a = e.Instantiate(t, Vec3(1, 2, 3), Identity());
  GameObject& b = e.Instantiate(t, Vec3(4, 5, 6), Identity());
  EXPECT_NE(&a, &b);
  EXPECT_TRUE(a.GetComponent<Seeker>()->found);
  EXPECT_FLOAT_EQ(b.transform().position().x, 4);
}

TEST(Transforms, WorldPlacementFollowsParentsAndReparentingKeepsIt) {
  Engine e;
  GameObject& p = e.CreateObject("p");
  p.transform().localPosition = Vec3(10, 0, 0);
  p.transform().localRotation = AngleAxis(90, vec3::up); // +z turns towards +x
  GameObject& c = e.CreateObject("c", &p.transform());
  c.transform().localPosition = Vec3(0, 0, 1);
  Vec3 w = c.transform().position();
  EXPECT_NEAR(w.x, 11, 1e-5);
  EXPECT_NEAR(w.z, 0, 1e-5);
  c.transform().SetParent(nullptr, true);
  EXPECT_NEAR(c.transform().position().x, 11, 1e-5);
  EXPECT_NEAR(Angle(c.transform().rotation(), AngleAxis(90, vec3::up)), 0, 1e-3);
  c.transform().SetParent(&p.transform(), true);
  EXPECT_NEAR(c.transform().localPosition.z, 1, 1e-5);
}

namespace {

// The world placement as the chain gives it, made afresh on every call: what a transform's
// kept values must equal bit for bit.
Mat4 ChainMatrix(const Transform& t) {
  Mat4 local = glm::translate(Mat4(1.0f), t.localPosition.value()) * glm::mat4_cast(t.localRotation.value()) *
               glm::scale(Mat4(1.0f), t.localScale.value());
  return t.parent() ? ChainMatrix(*t.parent()) * local : local;
}
Quat ChainRotation(const Transform& t) {
  return t.parent() ? ChainRotation(*t.parent()) * t.localRotation.value() : t.localRotation.value();
}
Vec3 ChainPosition(const Transform& t) {
  return t.parent() ? Vec3(ChainMatrix(*t.parent()) * Vec4(t.localPosition.value(), 1.0f)) : t.localPosition.value();
}

} // namespace

TEST(Transforms, KeptWorldValuesFollowEveryKindOfWrite) {
  Engine e;
  Transform& root = e.CreateObject("root").transform();
  Transform& mid = e.CreateObject("mid", &root).transform();
  Transform& leaf = e.CreateObject("leaf", &mid).transform();
  Transform& other = e.CreateObject("other").transform();
  root.localPosition = Vec3(10, 2, -3);
  root.localRotation = AngleAxis(30, vec3::up);
  mid.localPosition = Vec3(0, 1, 4);
  mid.localScale = Vec3(2, 1, 0.5f);
  leaf.localPosition = Vec3(1, 0, 1);
  leaf.localRotation = AngleAxis(-20, vec3::right);
  other.localPosition = Vec3(-5, 0, 7);
  other.localRotation = AngleAxis(75, vec3::forward);

  struct Step {
    const char* what;
    std::function<void()> write;
  };
  const Step steps[] = {
      {"nothing written", [] {}},
      {"a parent's whole field", [&] { root.localPosition = Vec3(11, 2, -3); }},
      {"a grandparent's rotation", [&] { root.localRotation = AngleAxis(50, vec3::up); }},
      {"a part of a parent's field, touched", [&] { mid.localPosition.x = 3; mid.Touch(); }},
      {"a part of a root's field, untouched", [&] { root.localPosition.y = -1; }},
      {"a part of a parent's rotation, untouched", [&] { mid.localRotation.w = 0.9f; }},
      {"a parent's setter", [&] { mid.SetPositionAndRotation(Vec3(4, 4, 4), AngleAxis(10, vec3::forward)); }},
      {"re-parented, locals kept", [&] { mid.SetParent(&other, false); }},
      {"the new parent moved", [&] { other.SetPosition(Vec3(0, 9, 0)); }},
      {"re-parented, world kept", [&] { leaf.SetParent(&root, true); }},
      {"made a root", [&] { leaf.SetParent(nullptr, true); }},
      {"back under a chain", [&] { leaf.SetParent(&mid, false); }},
      {"the old parent moved", [&] { root.Rotate(vec3::up, 15); }},
  };
  for (const Step& s : steps) {
    s.write();
    for (Transform* t : {&root, &mid, &leaf, &other}) {
      // Twice: the first read may make the kept value, the second uses it.
      for (int read = 0; read < 2; ++read) {
        ASSERT_EQ(t->localToWorld(), ChainMatrix(*t)) << s.what << ": " << t->gameObject().name;
        ASSERT_EQ(t->position(), ChainPosition(*t)) << s.what << ": " << t->gameObject().name;
        ASSERT_EQ(t->rotation(), ChainRotation(*t)) << s.what << ": " << t->gameObject().name;
      }
    }
  }
}

TEST(Transforms, SettersUnderAMovingParentLandWhereAsked) {
  Engine e;
  Transform& car = e.CreateObject("car").transform();
  Transform& wheel = e.CreateObject("wheel", &car).transform();
  for (int i = 0; i < 5; ++i) {
    // The parent moves between two writes of the child: the inverse used must be the new one.
    car.SetPositionAndRotation(Vec3(float(i) * 3, 0, float(i)), AngleAxis(float(i) * 40, vec3::up));
    const Vec3 want(1.0f + float(i), 0.5f, -2.0f);
    wheel.SetPosition(want);
    EXPECT_LT(glm::length(wheel.position() - want), 1e-4f) << i;
    EXPECT_LT(glm::length(car.InverseTransformPoint(want) - wheel.localPosition.value()), 1e-4f) << i;
  }
  // One write of both is one version, with the locals the two single setters give.
  Transform& twin = e.CreateObject("twin", &car).transform();
  const unsigned before = wheel.version();
  wheel.SetPositionAndRotation(Vec3(2, 1, 3), AngleAxis(33, vec3::up));
  twin.SetPosition(Vec3(2, 1, 3));
  twin.SetRotation(AngleAxis(33, vec3::up));
  EXPECT_EQ(wheel.version() - before, 1u);
  EXPECT_EQ(wheel.localPosition.value(), twin.localPosition.value());
  EXPECT_EQ(wheel.localRotation.value(), twin.localRotation.value());
}

TEST(Transforms, AChildOutlivingItsDestroyedParentIsPlacedWithoutIt) {
  Engine e;
  Transform& root = e.CreateObject("root").transform();
  Transform& mid = e.CreateObject("mid", &root).transform();
  Transform& leaf = e.CreateObject("leaf", &mid).transform();
  Transform& gone = e.CreateObject("gone", &mid).transform();
  root.localPosition = Vec3(5, 0, 0);
  mid.localPosition = Vec3(0, 5, 0);
  leaf.localPosition = Vec3(0, 0, 5);
  EXPECT_EQ(leaf.position(), Vec3(5, 5, 5)); // kept from here on
  e.Destroy(gone.gameObject());
  e.Frame(1 / 60.f);
  EXPECT_EQ(leaf.position(), Vec3(5, 5, 5)) << "a destroyed sibling changes nothing";
  leaf.SetParent(&root, false);
  e.Destroy(mid.gameObject());
  e.Frame(1 / 60.f);
  EXPECT_EQ(leaf.position(), Vec3(5, 0, 5));
  EXPECT_EQ(leaf.localToWorld(), ChainMatrix(leaf));
}

namespace {

// Tells when it is freed, so a test sees that nothing still pointing at it outlives it.
struct Freed : Journal {
  bool* freed = nullptr;
  ~Freed() override {
    if (freed) *freed = true;
  }
};

// Its Awake destroys an object at once: another one of the same batch, or its own.
struct Wrecker : Component {
  GameObject* victim = nullptr;
  bool* victimFreedDuringAwake = nullptr;
  bool* victimFreed = nullptr;
  void Awake() override {
    if (!victim) return;
    engine().DestroyImmediate(*victim);
    if (victimFreedDuringAwake && victimFreed) *victimFreedDuringAwake = *victimFreed;
  }
};

} // namespace

// DestroyImmediate of an object made in the creation batch that is still open (or being
// delivered): it gets no callback at all, the rest of the batch wakes as usual, and its
// memory goes only once no list of the batch points at it.
TEST(Lifecycle, DestroyImmediateInsideTheCreationBatchIsSafe) {
  enum class Who { BuilderInTheOpenBatch, AnotherAwakeOfTheBatch, ItsOwnAwake, OutsideABatch };
  for (Who who : {Who::BuilderInTheOpenBatch, Who::AnotherAwakeOfTheBatch, Who::ItsOwnAwake, Who::OutsideABatch}) {
    SCOPED_TRACE(int(who));
    std::vector<std::string> log;
    bool freed = false, freedTooEarly = false;
    Engine e;
    e.BeginBatch();
    GameObject& first = e.CreateObject("first");
    AddJournal(first, log, "first");
    GameObject& victim = e.CreateObject("victim");
    GameObject& child = e.CreateObject("victimChild", &victim.transform());
    Wrecker* wrecker = nullptr;
    if (who == Who::AnotherAwakeOfTheBatch) wrecker = &first.AddComponent<Wrecker>();
    if (who == Who::ItsOwnAwake) wrecker = &victim.AddComponent<Wrecker>();
    if (wrecker) {
      wrecker->victim = &victim;
      wrecker->victimFreed = &freed;
      wrecker->victimFreedDuringAwake = &freedTooEarly;
    }
    Freed& f = victim.AddComponent<Freed>();
    f.out = &log;
    f.label = "victim";
    f.freed = &freed;
    AddJournal(child, log, "child");
    Ref<GameObject> handle = &victim;
    GameObject& last = e.CreateObject("last");
    AddJournal(last, log, "last");
    if (who == Who::BuilderInTheOpenBatch) {
      e.DestroyImmediate(victim);
      EXPECT_FALSE(freed) << "freed while the open batch still lists it";
      EXPECT_EQ(e.Find("victim"), nullptr);
      EXPECT_EQ(e.Find("victimChild"), nullptr);
    }
    e.EndBatch();
    if (who == Who::OutsideABatch) e.DestroyImmediate(victim);
    EXPECT_FALSE(freedTooEarly) << "freed under the Awake that destroyed it";
    EXPECT_FALSE(handle) << "the handle reads null at once";
    e.Frame(0.02f);
    EXPECT_TRUE(freed) << "freed by the end of the frame";
    for (const std::string& line : log) {
      if (who == Who::OutsideABatch) continue; // it was awake before, so it says goodbye
      EXPECT_EQ(line.rfind("victim", 0), std::string::npos) << line;
      EXPECT_EQ(line.rfind("child", 0), std::string::npos) << line;
    }
    EXPECT_NE(std::find(log.begin(), log.end(), "first:Start"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "last:Start"), log.end());
    EXPECT_EQ(e.Find("last"), &last);
  }
}

namespace {

struct HeardNames : TransformListener {
  std::vector<std::string> heard;
  void TransformChanged(Transform& t) override { heard.push_back(t.gameObject().name); }
};

} // namespace

// A write tells the listeners on the written transform and below it, in tree order, and
// changes the chain stamp of exactly that subtree, also after listeners came, went or were
// carried to another parent.
TEST(Transforms, WritesReachTheListenersBelowAndStampTheirSubtree) {
  Engine e;
  Transform& root = e.CreateObject("root").transform();
  Transform& car = e.CreateObject("car", &root).transform();
  Transform& wheel = e.CreateObject("wheel", &car).transform();
  Transform& mesh = e.CreateObject("mesh", &wheel).transform();
  Transform& body = e.CreateObject("body", &car).transform();
  Transform& other = e.CreateObject("other").transform();
  std::vector<Transform*> all{&root, &car, &wheel, &mesh, &body, &other};
  HeardNames ears;
  mesh.SetListener(&ears);
  body.SetListener(&ears);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> heard;
    std::vector<Transform*> stamped;
  };
  const std::vector<Case> cases{
      {"a root's field", [&] { root.localPosition = Vec3(1, 0, 0); }, {"mesh", "body"}, {&root, &car, &wheel, &mesh, &body}},
      {"a setter in the middle", [&] { wheel.SetPosition(Vec3(0, 2, 0)); }, {"mesh"}, {&wheel, &mesh}},
      {"an unlistened root", [&] { other.Touch(); }, {}, {&other}},
      {"a listener carried off", [&] { mesh.SetParent(&other, false); }, {"mesh"}, {&mesh}},
      {"its old parent", [&] { wheel.Touch(); }, {}, {&wheel}},
      {"its new parent", [&] { other.localRotation = AngleAxis(10, vec3::up); }, {"mesh"}, {&other, &mesh}},
      {"a listener gone", [&] { body.SetListener(nullptr); root.Touch(); }, {}, {&root, &car, &wheel, &body}},
      {"one come back", [&] { body.SetListener(&ears); car.Touch(); }, {"body"}, {&car, &wheel, &body}},
      {"brought home", [&] { mesh.SetParent(&wheel, false); root.Touch(); }, {"mesh", "mesh", "body"},
       {&root, &car, &wheel, &mesh, &body}},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> stamps;
    for (Transform* t : all) stamps.push_back(t->chainStamp());
    ears.heard.clear();
    c.act();
    EXPECT_EQ(ears.heard, c.heard) << c.what;
    for (size_t i = 0; i < all.size(); ++i) {
      const bool expected = std::find(c.stamped.begin(), c.stamped.end(), all[i]) != c.stamped.end();
      EXPECT_EQ(all[i]->chainStamp() != stamps[i], expected) << c.what << ": " << all[i]->gameObject().name;
    }
  }
  mesh.SetListener(nullptr);
  body.SetListener(nullptr);
}
