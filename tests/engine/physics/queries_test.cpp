// Ray casts, how components join and leave the world, Reset, and bad values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PhysicsScene.h"
#include "engine/physics/PhysicsImpl.h"

using namespace cs;
using namespace cs::test;

namespace {

bool Hits(Engine& e, Vec3 origin, Vec3 dir = {0, -1, 0}, LayerMask mask = kAllLayers, float length = 100) {
  RaycastHit hit;
  return e.physics().Raycast(origin, dir, length, mask, hit);
}

} // namespace

// --- ray casts ----------------------------------------------------------------------------

struct RayCase {
  const char* name;
  Vec3 origin;
  Vec3 direction;
  float maxDistance;
  LayerMask mask;
  bool hitTriggers;
  bool hits;
  int layer;
  float distance;
  Vec3 point;
  Vec3 normal;
};

class Raycast : public ::testing::TestWithParam<RayCase> {};

// Ground (layer 12) with its top at y 0; a trigger slab (layer 5) from y 2 to 3 over the
// origin; a free box (layer 8) centred at (5, 1, 0); a triangle mesh (layer 13) at y -1 under
// x 20..30.
TEST_P(Raycast, ReturnsTheClosestHitAmongTheMaskedLayers) {
  const RayCase c = GetParam();
  Engine e;
  AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}, .layer = 12});
  AddBox(e, {.name = "zone", .position = {0, 2.5f, 0}, .size = {2, 1, 2}, .layer = 5, .trigger = true});
  GameObject& body = AddBox(e, {.name = "crate", .position = {5, 1, 0}, .layer = 8, .body = true});
  body.GetComponent<Rigidbody>()->SetKinematic(true);
  auto mesh = FlatGrid(10, 4, -1);
  e.BeginBatch();
  GameObject& patch = e.CreateObject("patch");
  patch.layer = 13;
  patch.transform().localPosition = {25, 0, 0};
  patch.AddComponent<MeshCollider>().mesh = mesh;
  e.EndBatch();

  RaycastHit hit;
  const bool got = e.physics().Raycast(c.origin, c.direction, c.maxDistance, c.mask, hit, c.hitTriggers);
  ASSERT_EQ(got, c.hits);
  if (!c.hits) return;
  EXPECT_EQ(hit.layer, c.layer);
  ASSERT_NE(hit.collider, nullptr);
  EXPECT_EQ(hit.collider->gameObject().layer, c.layer);
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
  ExpectNear(hit.point, c.point, 1e-3f);
  ExpectNear(hit.normal, c.normal, 1e-3f);
}

constexpr Vec3 kDown{0, -1, 0};
constexpr Vec3 kUp{0, 1, 0};

INSTANTIATE_TEST_SUITE_P(
    Rays, Raycast,
    ::testing::Values(
        RayCase{"TriggerIsHitByDefault", {0, 10, 0}, kDown, 100, kAllLayers, true, true, 5, 7, {0, 3, 0}, kUp},
        RayCase{"TriggersCanBeSkipped", {0, 10, 0}, kDown, 100, kAllLayers, false, true, 12, 10, {0, 0, 0}, kUp},
        RayCase{"MaskSelectsTheGround", {0, 10, 0}, kDown, 100, LayerBit(12), true, true, 12, 10, {0, 0, 0}, kUp},
        RayCase{"MaskWithNothingOnIt", {0, 10, 0}, kDown, 100, LayerBit(13), true, false, 0, 0, {}, {}},
        RayCase{"TooShort", {0, 10, 0}, kDown, 6.9f, kAllLayers, true, false, 0, 0, {}, {}},
        RayCase{"LongDirectionIsNormalised", {0, 10, 0}, {0, -5, 0}, 100, kAllLayers, true, true, 5, 7, {0, 3, 0}, kUp},
        RayCase{"BodyFromTheSide", {-9, 1, 0}, {1, 0, 0}, 100, LayerBit(8), true, true, 8, 13.5f, {4.5f, 1, 0}, {-1, 0, 0}},
        RayCase{"BodyFromAbove", {5, 10, 0}, kDown, 100, kAllLayers, true, true, 8, 8.5f, {5, 1.5f, 0}, kUp},
        RayCase{"TriangleMesh", {24, 3, 1}, kDown, 100, kAllLayers, true, true, 13, 4, {24, -1, 1}, kUp},
        RayCase{"StartInsideABoxSkipsIt", {5, 1, 0}, kDown, 100, LayerBit(8), true, false, 0, 0, {}, {}},
        RayCase{"StartInsideABoxSeesWhatIsBelow", {5, 1, 0}, kDown, 100, kAllLayers, true, true, 12, 1, {5, 0, 0}, kUp},
        RayCase{"ZeroDirection", {0, 10, 0}, {0, 0, 0}, 100, kAllLayers, true, false, 0, 0, {}, {}},
        RayCase{"ZeroMask", {0, 10, 0}, kDown, 100, 0, true, false, 0, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Raycast, StaticBoxesAnswerAsBulletsConvexCastDoes) {
  // Tilted, turned and flat static boxes, rays from all sides (some starting inside, some
  // too short): the slab test gives the convex cast's hits, to the cast's own few-millimetre
  // tolerance at grazing angles. The convex cast rounds a box's
  // edges by Bullet's collision margin (4 cm) where the slab test keeps them sharp, so hits
  // within that of an edge are left out of the comparison.
  Engine e;
  e.BeginBatch();
  struct Placed {
    Vec3 at, size, euler;
  } boxes[] = {{{0, -0.5f, 0}, {600, 1, 600}, {0, 0, 0}},
               {{3, 1, 2}, {2, 1, 4}, {20, 35, 10}},
               {{-4, 2, -3}, {1, 3, 1}, {0, 70, 45}},
               {{0, 3, 8}, {5, 0.2f, 5}, {-15, 0, 5}}};
  std::vector<Collider*> colliders;
  for (const Placed& b : boxes) {
    GameObject& o = e.CreateObject("box");
    o.layer = 12;
    o.transform().localPosition = b.at;
    o.transform().localRotation = Euler(b.euler);
    BoxCollider& c = o.AddComponent<BoxCollider>();
    c.size = b.size;
    colliders.push_back(&c);
  }
  e.EndBatch();
  auto nearEdge = [&](const RaycastHit& h) {
    for (size_t k = 0; k < colliders.size(); ++k) {
      if (h.collider != colliders[k]) continue;
      Vec3 local = glm::inverse(Euler(boxes[k].euler)) * (h.point - boxes[k].at);
      int close = 0;
      for (int i = 0; i < 3; ++i) close += std::abs(local[i]) > boxes[k].size[i] * 0.5f - 0.05f;
      return close >= 2;
    }
    return false;
  };
  // The slab hit lies on its box's surface: one coordinate at its face, the others inside.
  auto onSurface = [&](const RaycastHit& h) {
    for (size_t k = 0; k < colliders.size(); ++k) {
      if (h.collider != colliders[k]) continue;
      Vec3 local = glm::inverse(Euler(boxes[k].euler)) * (h.point - boxes[k].at);
      float worst = -1e9f;
      for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(local[i]) - boxes[k].size[i] * 0.5f);
      return std::abs(worst) < 1e-3f;
    }
    return false;
  };
  Random rng(7);
  int hits = 0, rays = 0;
  for (int i = 0; i < 2000; ++i) {
    Vec3 origin(rng.Range(-8.0f, 8.0f), rng.Range(-1.0f, 7.0f), rng.Range(-8.0f, 12.0f));
    Vec3 dir = i % 3 == 0 ? Vec3(0, -1, 0) : Vec3(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f));
    if (glm::length(dir) < 0.1f) continue;
    float length = rng.Range(0.5f, 12.0f);
    RaycastHit a, b;
    e.physics().analyticBoxRays = true;
    bool gotA = e.physics().Raycast(origin, dir, length, kAllLayers, a);
    e.physics().analyticBoxRays = false;
    bool gotB = e.physics().Raycast(origin, dir, length, kAllLayers, b);
    ++rays;
    // Also left out: starts within a few millimetres of a face, where the cast counts the
    // margin as inside.
    if ((gotA && (nearEdge(a) || a.distance < 5e-3f)) || (gotB && (nearEdge(b) || b.distance < 5e-3f))) continue;
    if (gotA != gotB) {
      const RaycastHit& h = gotA ? a : b;
      ADD_FAILURE() << "ray " << i << " " << (gotA ? "slab" : "cast") << " only, at " << h.distance << " of " << length
                    << " from " << origin.x << "," << origin.y << "," << origin.z << " dir " << dir.x << "," << dir.y << ","
                    << dir.z;
      continue;
    }
    if (!gotA) continue;
    ++hits;
    EXPECT_TRUE(onSurface(a)) << "ray " << i;
    EXPECT_EQ(a.collider, b.collider) << "ray " << i;
    EXPECT_NEAR(a.distance, b.distance, 1e-2f) << "ray " << i; // the cast stops within its tolerance
    ExpectNear(a.normal, b.normal, 5e-3f); // the convex cast's normals carry about 1e-3 of noise
  }
  EXPECT_GT(hits, rays / 4);
}

// Short rays meet a static mesh's nearby triangles directly instead of through its tree: the
// very same hits as Bullet's own mesh ray test, bit for bit, on a bumpy, turned and moved mesh,
// for rays that walk across it (neighbourhoods reused and gathered again), also along the
// edges between triangles, and after the mesh moved.
TEST(Raycast, NearbyTrianglesGiveBulletsOwnMeshHits) {
  Engine e;
  auto mesh = FlatGrid(40, 20);
  for (Vertex& v : mesh->vertices) v.position.y = 0.3f * std::sin(v.position.x * 0.7f) + 0.2f * std::cos(v.position.z * 1.3f);
  e.BeginBatch();
  GameObject& o = e.CreateObject("road");
  o.layer = 12;
  o.transform().localPosition = {1.5f, 0.25f, -2};
  o.transform().localRotation = Euler(3, 25, -2);
  const Collider* road = &o.AddComponent<MeshCollider>();
  o.GetComponent<MeshCollider>()->mesh = mesh;
  AddBox(e, {.name = "post", .position = {4, 0.5f, 4}, .size = {0.5f, 2, 0.5f}});
  e.EndBatch();
  Random rng(11);
  int hits = 0;
  auto compare = [&](Vec3 origin, Vec3 dir, float length, const char* what, int i) {
    RaycastHit a, b;
    e.physics().analyticBoxRays = true;
    const bool gotA = e.physics().Raycast(origin, dir, length, kAllLayers, a);
    e.physics().analyticBoxRays = false;
    const bool gotB = e.physics().Raycast(origin, dir, length, kAllLayers, b);
    ASSERT_EQ(gotA, gotB) << what << " " << i;
    if (!gotA) return;
    EXPECT_EQ(a.collider, b.collider) << what << " " << i;
    if (a.collider != road) { // the post: slab test against convex cast, to the cast's tolerance
      EXPECT_NEAR(a.distance, b.distance, 1e-2f) << what << " " << i;
      return;
    }
    ++hits;
    EXPECT_EQ(a.distance, b.distance) << what << " " << i;
    EXPECT_EQ(a.point, b.point) << what << " " << i;
    EXPECT_EQ(a.normal, b.normal) << what << " " << i;
  };
  for (int round = 0; round < 2; ++round) {
    Vec3 at(-15, 1, -15);
    for (int i = 0; i < 1500; ++i) {
      at.x += rng.Range(-0.2f, 0.8f);
      at.z += rng.Range(-0.2f, 0.8f);
      if (at.x > 15 || at.z > 15) {
        at.x = rng.Range(-15.0f, 15.0f);
        at.z = rng.Range(-15.0f, 15.0f);
      }
      Vec3 dir = kDown;
      if (i % 2) { // one draw per statement: the order of arguments is the compiler's
        dir.x = rng.Range(-0.3f, 0.3f);
        dir.z = rng.Range(-0.3f, 0.3f);
      }
      Vec3 jitter;
      jitter.x = rng.Range(-1.0f, 1.0f);
      jitter.y = rng.Range(0.0f, 1.0f);
      jitter.z = rng.Range(-1.0f, 1.0f);
      const float length = rng.Range(0.5f, 3.0f);
      compare(at + jitter, dir, length, "walk", i);
    }
    for (int i = 0; i < 200; ++i) // through the grid's vertices and along its edges
      compare(o.transform().TransformPoint(Vec3(-20 + 2.0f * float(i % 20), 1.5f, -20 + 0.1f * float(i))), kDown, 3, "edge", i);
    o.transform().SetPosition({0.5f, 0.1f, 1});
    Steps(e, 1);
  }
  EXPECT_GT(hits, 1500);
}

// Triangles are told apart by their edges before Bullet's own test: long thin strips a
// kilometre out, rays within a few millimetres of their edges (inside and out) and corners, and
// slanted rays, give the same hits bit for bit, with the same triangle winning, as without.
TEST(Raycast, JudgingTrianglesByTheirEdgesChangesNoHit) {
  Engine e;
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "strips";
  const int rows = 6, cols = 12;
  for (int z = 0; z <= rows; ++z)
    for (int x = 0; x <= cols; ++x) {
      Vertex v;
      // 0.6 m by 9 m cells, level in the first rows and bumpy beyond
      v.position = Vec3(float(x) * 0.6f, z < 3 ? 0.0f : 0.05f * float((x * 7 + z * 3) % 5), float(z) * 9.0f);
      mesh->vertices.push_back(v);
    }
  for (uint32_t z = 0; z < uint32_t(rows); ++z)
    for (uint32_t x = 0; x < uint32_t(cols); ++x) {
      uint32_t a = z * uint32_t(cols + 1) + x, b = a + 1, c = a + uint32_t(cols + 1), d = c + 1;
      mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
    }
  const Vec3 far(1000, 40, -800);
  e.BeginBatch();
  GameObject& o = e.CreateObject("road");
  o.transform().localPosition = far;
  o.transform().localRotation = AngleAxis(30, vec3::up);
  o.AddComponent<MeshCollider>().mesh = mesh;
  e.EndBatch();
  Random rng(5);
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    // a corner of the grid, then a step along or across one of its edges, or its diagonal
    const int cx = int(rng.Range(0.0f, float(cols) - 0.01f)), cz = int(rng.Range(0.0f, float(rows) - 0.01f));
    Vec3 local(float(cx) * 0.6f, 0, float(cz) * 9.0f);
    const float t = rng.Range(0.0f, 1.0f);
    const int along = i % 3;
    if (along == 0) local.x += 0.6f * t;
    else if (along == 1) local.z += 9.0f * t;
    else local += Vec3(0.6f * (1 - t), 0, 9.0f * t); // the quad's diagonal, from b to c
    const float off = rng.Range(-0.004f, 0.004f);
    local.x += off;
    local.z += rng.Range(-0.004f, 0.004f);
    Vec3 origin = o.transform().TransformPoint(local) + Vec3(0, 1.5f, 0);
    Vec3 dir(0, -1, 0);
    if (i % 4 == 3) {
      dir.x = rng.Range(-0.2f, 0.2f);
      dir.z = rng.Range(-0.2f, 0.2f);
    }
    RaycastHit a, b;
    e.physics().impl().judgeEdges = true;
    const bool gotA = e.physics().Raycast(origin, dir, 3, kAllLayers, a);
    e.physics().impl().judgeEdges = false;
    const bool gotB = e.physics().Raycast(origin, dir, 3, kAllLayers, b);
    ASSERT_EQ(gotA, gotB) << i;
    if (!gotA) continue;
    ++hits;
    EXPECT_EQ(a.distance, b.distance) << i;
    EXPECT_EQ(a.point, b.point) << i;
    EXPECT_EQ(a.normal, b.normal) << i;
  }
  EXPECT_GT(hits, 2500);
}

// Once a ray hits something, objects beyond that hit are left out unseen; one met later but
// lying before it (a body, met after every static) is still hit, and so is one just past it.
TEST(Raycast, AHitLeavesOutOnlyWhatLiesBeyondIt) {
  Engine e;
  AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {40, 1, 40}});
  AddBox(e, {.name = "under", .position = {3, -2, 0}, .size = {1, 1, 1}}); // below the ground's top
  GameObject& crate = AddBox(e, {.name = "crate", .position = {0, 1.5f, 0}, .size = {0.5f, 0.5f, 0.5f}, .body = true});
  crate.GetComponent<Rigidbody>()->useGravity = false;
  RaycastHit hit;
  ASSERT_TRUE(e.physics().Raycast({0, 3, 0}, kDown, 5, kAllLayers, hit));
  EXPECT_EQ(hit.collider, crate.GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.point.y, 1.75f, 1e-4f);
  ASSERT_TRUE(e.physics().Raycast({3, 3, 0}, kDown, 6, kAllLayers, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "ground");
  ASSERT_TRUE(e.physics().Raycast({0.2f, 3, 0}, {0, -1, 0.001f}, 5, kAllLayers, hit));
  EXPECT_EQ(hit.collider, crate.GetComponent<BoxCollider>());
}

// Short rays answer from the static objects gathered near earlier rays: a static collider that
// arrives, moves, changes layer or goes away between two rays is seen by the second.
TEST(Raycast, ShortRaysSeeStaticCollidersThatChangedSinceTheLastRay) {
  Engine e;
  AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {50, 1, 50}});
  RaycastHit hit;
  auto probe = [&](Vec3 at, LayerMask mask = kAllLayers) { // a 3 m ray down from 2 m up
    return e.physics().Raycast(at + Vec3(0, 2, 0), kDown, 3, mask, hit) ? hit.point.y : -1.0f;
  };
  EXPECT_NEAR(probe({1, 0, 1}), 0, 1e-4f);
  GameObject& step = AddBox(e, {.name = "step", .position = {1, 0.25f, 1}, .size = {1, 0.5f, 1}});
  EXPECT_NEAR(probe({1, 0, 1}), 0.5f, 1e-4f) << "a new collider";
  step.transform().localPosition = {20, 0.25f, 20};
  e.physics().SyncTransforms();
  EXPECT_NEAR(probe({1, 0, 1}), 0, 1e-4f) << "moved away";
  AddBox(e, {.name = "far", .position = {-20, 0.5f, -20}});
  EXPECT_NEAR(probe({1, 0, 1}), 0, 1e-4f); // the surroundings gathered while the step is away
  step.transform().localPosition = {3, 0.25f, 1}; // from outside them
  e.physics().SyncTransforms();
  EXPECT_NEAR(probe({3, 0, 1}), 0.5f, 1e-4f) << "moved here";
  step.layer = 9;
  e.physics().SyncTransforms();
  EXPECT_NEAR(probe({3, 0, 1}, ~LayerBit(9)), 0, 1e-4f) << "new layer masked out";
  e.DestroyImmediate(step);
  EXPECT_NEAR(probe({3, 0, 1}), 0, 1e-4f) << "gone";
  // A body that comes by is met too, without a static change.
  GameObject& crate = AddBox(e, {.name = "crate", .position = {-2, 0.5f, -2}, .body = true});
  Steps(e, 1);
  EXPECT_GT(probe({-2, 0, -2}), 0.5f);
  EXPECT_EQ(hit.collider, crate.GetComponent<BoxCollider>());
}

TEST(Raycast, EachColliderOfACompoundKeepsItsOwnLayer) {
  Engine e;
  e.BeginBatch();
  GameObject& car = e.CreateObject("car");
  car.layer = 8;
  auto& rb = car.AddComponent<Rigidbody>();
  rb.useGravity = false;
  GameObject& wheel = e.CreateObject("wheel", &car.transform());
  wheel.layer = 3;
  wheel.transform().localPosition = {2, 0, 0};
  wheel.AddComponent<SphereCollider>().radius = 0.5f;
  e.EndBatch();

  RaycastHit hit;
  ASSERT_TRUE(e.physics().Raycast({2, 5, 0}, kDown, 10, LayerBit(3), hit));
  EXPECT_EQ(hit.layer, 3);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_FALSE(e.physics().Raycast({2, 5, 0}, kDown, 10, LayerBit(8), hit)) << "no collider of the car is on layer 8";
  EXPECT_FALSE(e.physics().Raycast({2, 0.2f, 0}, kDown, 10, LayerBit(3), hit)) << "starts inside the wheel";
  // The child moves with its body, and a moved body is hit where it now is, at once.
  rb.SetPosition({0, 0, 10});
  EXPECT_FALSE(e.physics().Raycast({2, 5, 0}, kDown, 10, LayerBit(3), hit));
  ASSERT_TRUE(e.physics().Raycast({2, 5, 10}, kDown, 10, LayerBit(3), hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  // After a step a fast body is hit where the step took it.
  rb.SetVelocity({100, 0, 0});
  Steps(e, 1);
  EXPECT_FALSE(e.physics().Raycast({2, 5, 10}, kDown, 10, LayerBit(3), hit));
  ASSERT_TRUE(e.physics().Raycast({4, 5, 10}, kDown, 10, LayerBit(3), hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST(Raycast, ScaledBodyScalesItsCollidersAndTheirOffsets) {
  Engine e;
  e.BeginBatch();
  GameObject& car = e.CreateObject("car");
  car.transform().localScale = {2, 2, 2};
  car.AddComponent<Rigidbody>().useGravity = false;
  GameObject& part = e.CreateObject("part", &car.transform());
  part.transform().localPosition = {1, 0, 0};
  part.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  e.EndBatch();
  RaycastHit hit;
  ASSERT_TRUE(e.physics().Raycast({2, 5, 0}, kDown, 10, kAllLayers, hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  EXPECT_FALSE(e.physics().Raycast({1, 5, 0}, kDown, 10, kAllLayers, hit));
}

// --- joining and leaving ------------------------------------------------------------------

TEST(Registration, InactiveOrDisabledCollidersLeaveTheWorld) {
  Engine e;
  GameObject& parent = e.CreateObject("parent");
  e.BeginBatch();
  GameObject& o = e.CreateObject("wall", &parent.transform());
  auto& box = o.AddComponent<BoxCollider>();
  e.EndBatch();
  ASSERT_TRUE(Hits(e, {0, 5, 0}));
  parent.SetActive(false);
  EXPECT_FALSE(Hits(e, {0, 5, 0}));
  EXPECT_EQ(e.physics().colliderCount(), 0);
  parent.SetActive(true);
  EXPECT_TRUE(Hits(e, {0, 5, 0}));
  box.SetEnabled(false);
  EXPECT_FALSE(Hits(e, {0, 5, 0}));
  box.SetEnabled(true);
  EXPECT_TRUE(Hits(e, {0, 5, 0}));
  e.DestroyImmediate(parent);
  EXPECT_FALSE(Hits(e, {0, 5, 0}));
  EXPECT_EQ(e.physics().colliderCount(), 0);
}

TEST(Registration, ObjectCreatedInactiveJoinsWhenActivated) {
  Engine e;
  e.BeginBatch();
  GameObject& o = e.CreateObject("crate");
  o.SetActive(false);
  o.transform().localPosition = {0, 3, 0};
  o.AddComponent<BoxCollider>();
  o.AddComponent<Rigidbody>();
  e.EndBatch();
  Steps(e, 10);
  EXPECT_EQ(e.physics().bodyCount(), 0);
  EXPECT_EQ(o.transform().position().y, 3);
  o.SetActive(true);
  EXPECT_EQ(e.physics().bodyCount(), 1);
  Steps(e, 10);
  EXPECT_LT(o.transform().position().y, 3);
}

TEST(Registration, ColliderAddedBeforeItsBodyMovesWithIt) {
  Engine e;
  // Outside a batch, so each component registers the moment it is added.
  GameObject& o = e.CreateObject("crate");
  o.transform().localPosition = {0, 10, 0};
  o.AddComponent<BoxCollider>(); // static for a moment
  ASSERT_TRUE(Hits(e, {0, 20, 0}));
  auto& rb = o.AddComponent<Rigidbody>();
  GameObject& child = e.CreateObject("bumper", &o.transform());
  child.transform().localPosition = {3, 0, 0};
  child.AddComponent<BoxCollider>(); // joins the body's compound
  EXPECT_EQ(child.GetComponent<BoxCollider>()->attachedRigidbody(), &rb);
  Steps(e, 25);
  const float y = rb.position().y;
  ASSERT_LT(y, 9);
  RaycastHit hit;
  ASSERT_TRUE(e.physics().Raycast({0, 20, 0}, kDown, 30, kAllLayers, hit));
  EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
  ASSERT_TRUE(e.physics().Raycast({3, 20, 0}, kDown, 30, kAllLayers, hit));
  EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
  EXPECT_EQ(hit.collider, child.GetComponent<BoxCollider>());
}

TEST(Registration, CollidersOfARemovedBodyStayAsStatic) {
  Engine e;
  GameObject& o = AddBox(e, {.position = {0, 10, 0}, .body = true});
  Steps(e, 10);
  const float y = o.transform().position().y;
  e.Destroy(*o.GetComponent<Rigidbody>());
  Steps(e, 1); // the component goes at the end of this frame
  Steps(e, 20);
  EXPECT_EQ(e.physics().bodyCount(), 0);
  EXPECT_EQ(e.physics().colliderCount(), 1);
  RaycastHit hit;
  ASSERT_TRUE(e.physics().Raycast({0, 20, 0}, kDown, 30, kAllLayers, hit));
  EXPECT_LT(hit.point.y, y + 0.5f); // it fell one more step before the removal, then stopped
  EXPECT_NEAR(hit.point.y, o.transform().position().y + 0.5f, 1e-4f);
}

TEST(Registration, MeshColliderOnABodyIsIgnoredWithALogLine) {
  Engine e;
  e.BeginBatch();
  GameObject& o = e.CreateObject("blob");
  o.AddComponent<Rigidbody>();
  o.AddComponent<MeshCollider>().mesh = FlatGrid(2, 1);
  e.EndBatch();
  EXPECT_TRUE(e.log.ContainsSubstring("MeshCollider on 'blob' is ignored"));
  EXPECT_EQ(e.physics().colliderCount(), 0);
  EXPECT_EQ(e.physics().bodyCount(), 1);
}

TEST(Registration, ShapeChangesAreFollowed) {
  Engine e;
  GameObject& o = AddBox(e, {.name = "wall", .position = {0, 0, 0}});
  auto* box = o.GetComponent<BoxCollider>();
  RaycastHit hit;
  box->size = {1, 4, 1};
  box->center = {0, 1, 0};
  e.physics().SyncTransforms();
  ASSERT_TRUE(e.physics().Raycast({0, 10, 0}, kDown, 20, kAllLayers, hit));
  EXPECT_NEAR(hit.point.y, 3, 1e-3f);
  o.transform().localScale = {1, 2, 1};
  e.physics().SyncTransforms();
  ASSERT_TRUE(e.physics().Raycast({0, 10, 0}, kDown, 20, kAllLayers, hit));
  EXPECT_NEAR(hit.point.y, 6, 1e-3f);
  o.layer = 9;
  e.physics().SyncTransforms();
  EXPECT_TRUE(e.physics().Raycast({0, 10, 0}, kDown, 20, LayerBit(9), hit));
  EXPECT_FALSE(e.physics().Raycast({0, 10, 0}, kDown, 20, LayerBit(0), hit));
}

// Static colliders that have stood still for many steps still follow every kind of write: to
// their own fields directly, to a parent through a setter, and to the shape's settings.
TEST(Registration, StaticCollidersThatStoodStillFollowEveryWrite) {
  Engine e;
  e.BeginBatch();
  GameObject& rack = e.CreateObject("rack");
  GameObject& wall = e.CreateObject("wall", &rack.transform());
  auto& box = wall.AddComponent<BoxCollider>();
  box.size = {1, 2, 4}; // top at y 1, 4 long in z
  GameObject& ball = e.CreateObject("ball");
  ball.transform().localPosition = {-10, 0, 0};
  auto& sphere = ball.AddComponent<SphereCollider>();
  GameObject& floor = e.CreateObject("floor");
  floor.transform().localPosition = {20, 0, 0};
  auto& ground = floor.AddComponent<MeshCollider>();
  ground.mesh = FlatGrid(4, 2, 0);
  e.EndBatch();
  RaycastHit hit;
  auto topAt = [&](Vec3 xz) { // the height hit straight down at (x, z), or -1 for a miss
    return e.physics().Raycast({xz.x, 10, xz.z}, kDown, 20, kAllLayers, hit) ? hit.point.y : -1.0f;
  };
  Steps(e, 30);
  EXPECT_NEAR(topAt({0, 0, 1.5f}), 1, 1e-3f);

  wall.transform().localPosition = {3, 0, 0}; // a direct write to its own field
  Steps(e, 1);
  EXPECT_NEAR(topAt({3, 0, 1.5f}), 1, 1e-3f);
  EXPECT_EQ(topAt({0, 0, 1.5f}), -1);

  Steps(e, 30);
  rack.transform().SetPosition({0, 0, 5}); // a parent, through a setter
  Steps(e, 1);
  EXPECT_NEAR(topAt({3, 0, 6.5f}), 1, 1e-3f);
  EXPECT_EQ(topAt({3, 0, 1.5f}), -1);

  Steps(e, 30);
  wall.transform().localRotation = AngleAxis(90, vec3::up); // now 4 long in x
  Steps(e, 1);
  EXPECT_NEAR(topAt({4.5f, 0, 5}), 1, 1e-3f);
  EXPECT_EQ(topAt({3, 0, 6.5f}), -1);

  Steps(e, 30);
  wall.transform().localPosition = {3, 0, 0}; // the same value again: nothing moves
  box.size = {1, 6, 4};
  Steps(e, 1);
  EXPECT_NEAR(topAt({4.5f, 0, 5}), 3, 1e-3f);

  EXPECT_NEAR(topAt({-10, 0, 0}), 0.5f, 1e-3f);
  sphere.radius = 2;
  Steps(e, 1);
  EXPECT_NEAR(topAt({-10, 0, 0}), 2, 1e-3f);

  EXPECT_NEAR(topAt({20, 0, 0}), 0, 1e-3f);
  ground.mesh = FlatGrid(4, 2, 1.5f);
  Steps(e, 1);
  EXPECT_NEAR(topAt({20, 0, 0}), 1.5f, 1e-3f);

  box.isTrigger = true;
  Steps(e, 1);
  EXPECT_FALSE(e.physics().Raycast({4.5f, 10, 5}, kDown, 20, kAllLayers, hit, /*hitTriggers=*/false));
  wall.layer = 7;
  box.isTrigger = false;
  Steps(e, 1);
  EXPECT_TRUE(e.physics().Raycast({4.5f, 10, 5}, kDown, 20, LayerBit(7), hit));
  EXPECT_FALSE(e.physics().Raycast({4.5f, 10, 5}, kDown, 20, LayerBit(0), hit));
}

// Writes are seen through whole-value assignment, compound assignment and Touch after a
// write to one part; a collider written and then removed before the step leaves nothing behind.
TEST(Registration, WrittenCollidersAreLookedAtOnceAndRemovedOnesForgotten) {
  Engine e;
  GameObject& wall = AddBox(e, {.name = "wall", .position = {0, 0, 0}});
  RaycastHit hit;
  auto topAt = [&](float x) { return e.physics().Raycast({x, 10, 0}, kDown, 20, kAllLayers, hit) ? hit.point.y : -1.0f; };
  Steps(e, 5);
  wall.transform().localPosition += Vec3(4, 0, 0);
  Steps(e, 1);
  EXPECT_NEAR(topAt(4), 0.5f, 1e-3f);
  EXPECT_EQ(topAt(0), -1);
  wall.transform().localPosition.x = 8; // a part: seen once touched
  wall.transform().Touch();
  Steps(e, 1);
  EXPECT_NEAR(topAt(8), 0.5f, 1e-3f);

  GameObject& gone = AddBox(e, {.name = "gone", .position = {-6, 0, 0}});
  Steps(e, 1);
  gone.GetComponent<BoxCollider>()->size = {1, 3, 1};
  gone.transform().localPosition = {-7, 0, 0};
  e.Destroy(gone);
  Steps(e, 2);
  EXPECT_EQ(topAt(-7), -1);
  EXPECT_EQ(e.physics().colliderCount(), 1);

  wall.GetComponent<BoxCollider>()->size = {1, 5, 1};
  e.physics().Reset(); // written, then let go of: nothing waits for the new world
  Steps(e, 1);
  EXPECT_EQ(topAt(8), -1);
  wall.SetActive(false);
  wall.SetActive(true);
  Steps(e, 1);
  EXPECT_NEAR(topAt(8), 2.5f, 1e-3f);
}

// A body's own placements (after each step, SetPosition, SetRotation) move its colliders with
// it and put none of them on the list; a write by game code to one of them, before or after
// such a placement in the same frame, is still followed.
TEST(Registration, ABodysOwnPlacementsLeaveItsCollidersOffTheList) {
  Engine e;
  e.BeginBatch();
  GameObject& car = e.CreateObject("car");
  car.transform().localPosition = {0, 5, 0};
  car.AddComponent<BoxCollider>().size = {1, 1, 1};
  GameObject& arm = e.CreateObject("arm");
  arm.transform().SetParent(&car.transform(), false);
  arm.transform().localPosition = {2, 0, 0};
  arm.AddComponent<BoxCollider>().size = {1, 1, 1};
  auto& rb = car.AddComponent<Rigidbody>();
  rb.useGravity = false;
  e.EndBatch();
  const auto& dirty = e.physics().impl().dirty;
  RaycastHit hit;
  auto armAt = [&](Vec3 p) { return e.physics().Raycast(p + Vec3(0, 3, 0), kDown, 6, kAllLayers, hit) && hit.collider == arm.GetComponent<BoxCollider>(); };
  Steps(e, 3);
  EXPECT_TRUE(dirty.empty());
  rb.SetRotation(AngleAxis(90, vec3::up));
  rb.SetPosition({1, 5, 1});
  EXPECT_TRUE(dirty.empty());
  Steps(e, 1);
  EXPECT_TRUE(dirty.empty());
  EXPECT_TRUE(armAt(arm.transform().position())) << "the arm went round with the car";

  arm.transform().localPosition = {0, 0, 3}; // game code, then the body's own write
  rb.SetRotation(Identity());
  EXPECT_EQ(dirty.size(), 1u);
  Steps(e, 1);
  EXPECT_TRUE(armAt(car.transform().TransformPoint({0, 0, 3})));
  EXPECT_FALSE(armAt(car.transform().TransformPoint({2, 0, 0})));
  rb.SetPosition({0, 5, 0}); // and the other way round
  arm.transform().localPosition = {-3, 0, 0};
  Steps(e, 1);
  EXPECT_TRUE(armAt(car.transform().TransformPoint({-3, 0, 0})));
}

// The body's rotation is read many times a step and kept between changes: it follows a step,
// a SetRotation and a SetPosition at once.
TEST(Registration, ABodysRotationFollowsEveryChange) {
  Engine e;
  GameObject& o = AddSphereBody(e, "ball", {0, 5, 0}, 0.5f, 1);
  auto& rb = *o.GetComponent<Rigidbody>();
  auto near = [](Quat a, Quat b) { return std::fabs(std::fabs(glm::dot(a, b)) - 1) < 1e-5f; };
  const Quat start = rb.rotation();
  rb.SetAngularVelocity({0, 2, 0});
  Steps(e, 1);
  EXPECT_FALSE(near(rb.rotation(), start));
  EXPECT_TRUE(near(rb.rotation(), o.transform().rotation()));
  const Quat q = AngleAxis(40, vec3::right);
  rb.SetRotation(q);
  EXPECT_TRUE(near(rb.rotation(), q));
  rb.SetPosition({1, 5, 0});
  EXPECT_TRUE(near(rb.rotation(), q));
  Steps(e, 3);
  EXPECT_FALSE(near(rb.rotation(), q));
  EXPECT_TRUE(near(rb.rotation(), o.transform().rotation()));
}

// --- reset --------------------------------------------------------------------------------

TEST(Reset, EmptiesTheWorld) {
  Engine e;
  AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}});
  GameObject& box = AddBox(e, {.position = {0, 3, 0}, .body = true});
  ASSERT_EQ(e.physics().bodyCount(), 1);
  ASSERT_EQ(e.physics().colliderCount(), 2);
  e.physics().Reset();
  EXPECT_EQ(e.physics().bodyCount(), 0);
  EXPECT_EQ(e.physics().colliderCount(), 0);
  EXPECT_FALSE(Hits(e, {0, 10, 0}));
  EXPECT_EQ(box.GetComponent<Rigidbody>()->velocity(), vec3::zero);
  Steps(e, 10);
  EXPECT_EQ(box.transform().position().y, 3) << "let go of: no longer simulated";
  // Let-go components come back when enabled again; the new world works.
  box.SetActive(false);
  box.SetActive(true);
  EXPECT_EQ(e.physics().bodyCount(), 1);
  Steps(e, 10);
  EXPECT_LT(box.transform().position().y, 3);
}

TEST(Reset, SceneLoadsStartFromAnEmptyWorld) {
  Engine e;
  e.RegisterScene("a", 0, [](Engine& en) { AddBox(en, {.position = {0, 3, 0}, .body = true}); });
  e.LoadSceneNow("a");
  EXPECT_EQ(e.physics().bodyCount(), 1);
  Steps(e, 5);
  e.LoadSceneNow("a");
  EXPECT_EQ(e.physics().bodyCount(), 1);
  EXPECT_EQ(e.physics().colliderCount(), 1);
}

// --- bad values ---------------------------------------------------------------------------

TEST(BadValues, AreLoggedAndFallBackToSafeOnes) {
  Engine e;
  // A mesh with one triangle pointing past its vertices and a dangling index.
  auto mesh = FlatGrid(4, 1);
  mesh->indices.insert(mesh->indices.end(), {0, 1, 99, 2});
  AddMeshGround(e, mesh);
  EXPECT_TRUE(e.log.ContainsSubstring("1 triangles with bad indices"));
  EXPECT_TRUE(e.log.ContainsSubstring("not a whole number of triangles"));
  EXPECT_TRUE(Hits(e, {0.5f, 5, 0.5f})) << "the good triangles still collide";

  GameObject& o = AddBox(e, {.name = "weightless", .position = {0, 5, 0}, .body = true, .mass = 0});
  auto* rb = o.GetComponent<Rigidbody>();
  rb->AddForce({NAN, 0, 0});
  rb->SetVelocity({0, INFINITY, 0});
  Steps(e, 5);
  EXPECT_TRUE(e.log.ContainsSubstring("Rigidbody on 'weightless' has mass 0"));
  EXPECT_TRUE(e.log.ContainsSubstring("non-finite force is ignored"));
  EXPECT_NEAR(rb->velocity().y, -9.81f * 5 * kStep, 1e-3f) << "falls as if it had mass 1";
  EXPECT_EQ(rb->velocity().x, 0);

  AddBox(e, {.name = "flat", .position = {10, 0, 0}, .size = {1, 0, 1}});
  EXPECT_TRUE(e.log.ContainsSubstring("BoxCollider on 'flat' has a flat size"));
  e.physics().Step(-1);
  EXPECT_TRUE(e.log.ContainsSubstring("step of"));
}
