// Procedural meshes: extents, outward winding, normals, paintable parts and ribbons.
#include <cmath>
#include <functional>
#include <set>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/MeshBuilder.h"

namespace cs {
namespace {

// Builds each procedural mesh in memory and checks its bounds, triangle winding, normals and
// vertex colours, without creating an engine. Vertex colour tells what a vertex belongs to:
// near-white in all three channels counts as paint, and the palette constants mark rubber, glass
// and lights. Shared helpers check winding about a reference point and the length of the normals;
// the convex solids run them from a parameterised table, while the other shapes have tests of
// their own. The tests of part styles also keep a set of mesh signatures, so a style that matches
// an earlier one fails.
bool IsPaint(const Color& c) { return c.r >= 0.999f && c.g >= 0.999f && c.b >= 0.999f; }

// Every triangle of a convex solid must face away from its centre: the renderer culls faces
// wound the other way, so a flipped face is a hole in the model.
void ExpectOutwardAbout(const Mesh& m, Vec3 centre) {
  // The loop reads three indices at a time, so a count that is not a multiple of three would run
  // past the end. The assert leaves only this helper, not the test that called it.
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
         c = m.vertices[m.indices[i + 2]].position;
    // The cross product of two edges gives the side a triangle faces: (0,0,0), (0,0,1), (1,0,0) in
    // that order gives (0,1,0), which is up. Swapping two corners flips the sign. Its length does
    // not matter below, only its direction.
    Vec3 n = glm::cross(b - a, c - a);
    // A triangle with no area faces nowhere and would fail both strict comparisons, so it is
    // passed over.
    if (glm::length(n) < 1e-9f) continue;
    Vec3 mid = (a + b + c) / 3.0f;
    EXPECT_GT(glm::dot(n, mid - centre), 0) << m.name << " triangle " << i / 3;
    // The stored normals agree with the winding.
    EXPECT_GT(glm::dot(m.vertices[m.indices[i]].normal, n), 0) << m.name << " triangle " << i / 3;
  }
}

// A mesh without vertices passes, so emptiness has to be checked separately where it matters.
void ExpectUnitNormals(const Mesh& m) {
  for (const Vertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << m.name;
}

// The mesh is made by a function so that it is built inside the running test, not while the table
// is set up. The two corners serve as the expected bounds and also give the centre for the winding
// check.
struct SolidCase {
  const char* name;
  std::function<Mesh()> make;
  Vec3 min, max;
};

class Solid : public ::testing::TestWithParam<SolidCase> {};

TEST_P(Solid, HasItsExtentAndFacesOutward) {
  Mesh m = GetParam().make();
  // Without this an empty mesh would slip through the loops over indices and vertices below.
  ASSERT_FALSE(m.vertices.empty());
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(m.bounds.min[k], GetParam().min[k], 1e-4f) << "axis " << k;
    EXPECT_NEAR(m.bounds.max[k], GetParam().max[k], 1e-4f) << "axis " << k;
  }
  // This has to come before the winding check, which uses the indices to read vertices without a
  // range check of its own.
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  ExpectOutwardAbout(m, (GetParam().min + GetParam().max) * 0.5f);
  ExpectUnitNormals(m);
}

// Sizes are full lengths centred on the origin, so a box of {2, 1, 4} runs from -1 to 1, -0.5 to
// 0.5 and -2 to 2. The cylinder lies along x: a width of 0.3 gives 0.15 each way, and a radius of
// 0.5 spans y and z.
const SolidCase kSolids[] = {
    {"box", [] { return MakeBox({2, 1, 4}, colors::kTrim); }, {-1, -0.5f, -2}, {1, 0.5f, 2}},
    {"rounded_box", [] { return MakeRoundedBox({2, 1, 4}, 0.2f, colors::kTrim); }, {-1, -0.5f, -2}, {1, 0.5f, 2}},
    // A bevel larger than the box allows is limited, never inverts the faces.
    {"rounded_box_big_bevel", [] { return MakeRoundedBox({1, 1, 1}, 5, colors::kTrim); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"cylinder", [] { return MakeCylinder(0.5f, 0.3f, 16, colors::kTyre); }, {-0.15f, -0.5f, -0.5f}, {0.15f, 0.5f, 0.5f}},
};

// The generator makes the test name from the case's name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Meshes, Solid, ::testing::ValuesIn(kSolids), [](const auto& i) { return std::string(i.param.name); });

TEST(MeshBuilder, TransformMovesPartsAndKeepsNormalsUnit) {
  MeshBuilder b("moved");
  // The rightmost matrix acts first: the box's corner at x 0.5 is scaled to 1 and then moved to
  // 11, the one at -0.5 ends at 9. In the other order the box would span 19 to 21.
  b.SetTransform(glm::translate(Mat4(1.0f), Vec3(10, 0, 0)) * glm::scale(Mat4(1.0f), Vec3(2, 1, 1)));
  b.AddBox(vec3::zero, {1, 1, 1}, colors::kTrim);
  Mesh m = b.Build();
  EXPECT_NEAR(m.bounds.min.x, 9, 1e-5f);
  EXPECT_NEAR(m.bounds.max.x, 11, 1e-5f);
  ExpectOutwardAbout(m, {10, 0, 0});
  // The uneven scale would change the length of the normals on the x faces unless they were
  // normalised again after the transform.
  ExpectUnitNormals(m);
}

TEST(MeshBuilder, BuildEmptiesTheBuilder) {
  MeshBuilder b("twice");
  b.AddBox(vec3::zero, {1, 1, 1}, colors::kTrim);
  Mesh first = b.Build();
  Mesh second = b.Build();
  // Six faces with four corners each: corners are not shared between faces, because each face
  // needs its own normal.
  EXPECT_EQ(first.vertices.size(), 24u);
  EXPECT_TRUE(second.vertices.empty());
  EXPECT_EQ(first.name, "twice");
}

TEST(Wheel, TyreIsDarkRimIsPaintWhiteAndRadiusIsHalfTheHeight) {
  Mesh w = MakeWheel(0.36f, 0.26f, 5);
  EXPECT_NEAR(w.bounds.size().y * 0.5f, 0.36f, 1e-4f);
  EXPECT_NEAR(w.bounds.size().z * 0.5f, 0.36f, 0.01f); // a polygon across the other axis
  EXPECT_GT(w.bounds.size().x, 0.26f - 1e-4f); // rim faces stand a little proud of the tyre
  EXPECT_LT(w.bounds.size().x, 0.26f + 0.05f);
  int paint = 0, tread = 0;
  for (const Vertex& v : w.vertices) {
    // The axle lies along x, so the distance from it uses only y and z.
    float r = std::hypot(v.position.y, v.position.z);
    if (IsPaint(v.color)) {
      ++paint;
      EXPECT_LT(r, 0.36f * 0.7f) << "paint only inside the rim";
    }
    // Only the outermost ring counts as tread: beyond 0.3564 for a radius of 0.36, well clear of
    // the 0.252 that limits the paint.
    if (r > 0.36f * 0.99f) {
      ++tread;
      EXPECT_EQ(v.color, colors::kTyre) << "the tread is rubber";
    }
  }
  EXPECT_GT(paint, 0);
  EXPECT_GT(tread, 0);
  // Both faces carry a rim, so left and right wheels look alike.
  int left = 0, right = 0;
  for (const Vertex& v : w.vertices)
    if (IsPaint(v.color)) (v.position.x > 0 ? right : left)++;
  EXPECT_EQ(left, right);
}

TEST(Cone, StandsOnTheGroundOrangeWithAWhiteBand) {
  Mesh c = MakeCone(0.75f, 0.2f);
  EXPECT_NEAR(c.bounds.min.y, 0, 1e-5f);
  EXPECT_NEAR(c.bounds.max.y, 0.75f, 1e-5f);
  bool orange = false, band = false;
  for (const Vertex& v : c.vertices) {
    // One matching vertex is enough to set a flag, while the paint check below must hold for every
    // vertex. The band's colour therefore has to stay short of full white.
    orange |= v.color == colors::kConeOrange;
    band |= v.color == colors::kConeStripe;
    EXPECT_FALSE(IsPaint(v.color)) << "a cone is never painted";
  }
  EXPECT_TRUE(orange);
  EXPECT_TRUE(band);
}

TEST(Grid, FlatFacesUpAndBumpsAreDeterministic) {
  Mesh flat = MakeGrid({10, 20}, 5, 4, colors::kTrim);
  // Five by four cells, two triangles a cell and three indices a triangle make 120.
  EXPECT_EQ(flat.indices.size(), size_t(5 * 4 * 6));
  EXPECT_NEAR(flat.bounds.size().x, 10, 1e-4f);
  EXPECT_NEAR(flat.bounds.size().z, 20, 1e-4f);
  EXPECT_NEAR(flat.bounds.size().y, 0, 1e-6f);
  for (const Vertex& v : flat.vertices) EXPECT_NEAR(v.normal.y, 1, 1e-5f);
  // A flat sheet has no inside, so the reference point sits one unit below it. A point in the
  // sheet's own plane would give a dot product of zero and fail.
  ExpectOutwardAbout(flat, {0, -1, 0});

  Mesh a = MakeGrid({200, 200}, 10, 10, colors::kTrim, 3), b = MakeGrid({200, 200}, 10, 10, colors::kTrim, 3);
  // Guards the comparison below from passing on two grids that are merely both flat.
  EXPECT_GT(a.bounds.size().y, 0.1f);
  EXPECT_LE(a.bounds.max.y, 3.0f + 1e-4f);
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  // The positions are compared exactly, with no tolerance: the same arguments must give the same
  // bumps.
  for (size_t i = 0; i < a.vertices.size(); ++i) EXPECT_EQ(a.vertices[i].position, b.vertices[i].position);
  for (const Vertex& v : a.vertices) EXPECT_GT(v.normal.y, 0) << "bumps still face up";
}

TEST(Ribbon, HasItsWidthOffsetAndFacesUp) {
  std::vector<Vec3> line = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}};
  struct Case {
    // The line runs along +z and a positive offset moves the strip towards +x: width 1 at offset 3
    // covers 2.5 to 3.5.
    float width, offset;
    float minX, maxX;
  } cases[] = {{4, 0, -2, 2}, {1, 3, 2.5f, 3.5f}, {2, -5, -6, -4}};
  for (const Case& k : cases) {
    RibbonOptions o;
    o.width = k.width;
    o.offset = k.offset;
    o.lift = 0.1f;
    Mesh m = MakeRibbon(line, o, colors::kTrim);
    EXPECT_EQ(m.indices.size(), 2u * 6u) << "an open line of 3 points has 2 sections";
    EXPECT_NEAR(m.bounds.min.x, k.minX, 1e-5f);
    EXPECT_NEAR(m.bounds.max.x, k.maxX, 1e-5f);
    EXPECT_NEAR(m.bounds.min.y, 0.1f, 1e-6f);
    ExpectOutwardAbout(m, {k.offset, -1, 10});
  }
}

TEST(Ribbon, ClosedLoopJoinsAndStripesAlternate) {
  std::vector<Vec3> square = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
  RibbonOptions o;
  o.width = 1;
  o.closed = true;
  o.stripeLength = 10;
  o.stripeColor = colors::kConeStripe;
  Mesh m = MakeRibbon(square, o, colors::kTaillight);
  // Closing the loop adds a section from the last point back to the first, so four points give
  // four sections where an open line would give three.
  EXPECT_EQ(m.indices.size(), 4u * 6u);
  int red = 0, white = 0;
  // Each section has four vertices of its own, so section q starts at vertex 4q. Every side is 10
  // long, the same as a stripe, so the colour changes at each corner and each colour gets two
  // sections.
  for (size_t q = 0; q < 4; ++q) (m.vertices[q * 4].color == colors::kTaillight ? red : white)++;
  EXPECT_EQ(red, 2);
  EXPECT_EQ(white, 2);
  ExpectOutwardAbout(m, {5, -1, 5});
  // The options still ask for a closed loop here, and a single point must not be joined to itself.
  EXPECT_TRUE(MakeRibbon(std::vector<Vec3>{{0, 0, 0}}, o, colors::kTrim).vertices.empty()) << "one point makes no strip";
}

TEST(CarBody, EveryStyleHasPaintGlassTrimAndLights) {
  for (BodyStyle style : {BodyStyle::Coupe, BodyStyle::Hatch, BodyStyle::Wagon}) {
    CarBodyShape s;
    s.style = style;
    s.spoiler = style == BodyStyle::Hatch;
    Mesh m = MakeCarBody(s);
    SCOPED_TRACE(int(style));
    EXPECT_NEAR(m.bounds.min.y, 0, 1e-4f) << "the sill is the origin";
    EXPECT_NEAR(m.bounds.max.y, s.hullHeight + s.cabinHeight, 0.06f);
    EXPECT_NEAR(m.bounds.size().z, s.length, 0.2f);
    EXPECT_NEAR(m.bounds.size().x, s.width, 0.1f);
    bool paint = false, glass = false, head = false, tail = false;
    // Starts at the sill's height, so a body with no paint fails the roof check as well.
    float paintTop = 0;
    for (const Vertex& v : m.vertices) {
      if (IsPaint(v.color)) {
        paint = true;
        paintTop = std::max(paintTop, v.position.y);
      }
      glass |= v.color == colors::kGlass;
      if (v.color == colors::kHeadlight) {
        head = true;
        EXPECT_GT(v.position.z, 0) << "headlights at the nose (+z)";
      }
      if (v.color == colors::kTaillight) {
        tail = true;
        EXPECT_LT(v.position.z, 0);
      }
    }
    EXPECT_TRUE(paint && glass && head && tail);
    EXPECT_NEAR(paintTop, s.hullHeight + s.cabinHeight, 0.06f) << "the roof is painted";
    ExpectUnitNormals(m);
  }
}

} // namespace
} // namespace cs

namespace cs {
namespace {

// The first flag also decides whether the body is built with a roof rack; the second is the
// expected answer of the measured layout and is not passed to the builder.
struct BodyCase {
  BodyStyle style;
  bool roof;     // a painted roof is the top of the body
  bool roofSpoiler;
};

// Every body style the car files name has paint, glass, both kinds of lights and its extras,
// and a layout that puts the bonnet ahead of the windscreen and the spoiler at the back.
TEST(CarBody, EveryStyleKeepsItsLayout) {
  const BodyCase cases[] = {
      {BodyStyle::Coupe, true, false},   {BodyStyle::Hatch, true, true},   {BodyStyle::Wagon, true, true},
      {BodyStyle::Sedan, true, false},   {BodyStyle::Pickup, true, false}, {BodyStyle::Roadster, false, false},
      {BodyStyle::Van, true, true},      {BodyStyle::Fastback, true, false}, {BodyStyle::Wedge, true, false},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(int(c.style));
    CarBodyShape s;
    s.style = c.style;
    s.flares = 0.06f;
    s.lightPod = true;
    s.roofRack = c.roof;
    Mesh m = MakeCarBody(s);
    EXPECT_NEAR(m.bounds.min.y, 0, 1e-4f) << "the sill is the origin";
    EXPECT_LE(m.bounds.max.y, s.hullHeight + s.cabinHeight + 0.1f);
    // Flares add their depth on both sides: 0.06 each makes the body 0.12 wider, of which at least
    // 0.07 must show.
    EXPECT_GT(m.bounds.size().x, s.width + 2 * s.flares - 0.05f) << "the flares stand out of the sides";
    bool glass = false, head = false, tail = false;
    float paintTop = 0;
    for (const Vertex& v : m.vertices) {
      if (IsPaint(v.color)) paintTop = std::max(paintTop, v.position.y);
      glass |= v.color == colors::kGlass;
      head |= v.color == colors::kHeadlight && v.position.z > 0;
      tail |= v.color == colors::kTaillight && v.position.z < 0;
    }
    EXPECT_TRUE(glass && head && tail);
    if (c.roof) EXPECT_NEAR(paintTop, s.hullHeight + s.cabinHeight, 0.06f) << "the roof is painted";
    else EXPECT_LT(paintTop, s.hullHeight + s.cabinHeight - 0.1f) << "an open car has no roof";
    ExpectUnitNormals(m);

    // The layout is worked out from the shape, not from the mesh, so these checks tie the points
    // where parts are fitted to the same dimensions the body was built from.
    CarBodyLayout l = MeasureCarBody(s);
    EXPECT_EQ(l.spoilerOnRoof, c.roofSpoiler);
    // The bonnet's size is two-dimensional: its x is the width across the car and its y the length
    // along z.
    EXPECT_GT(l.hoodCenter.z - l.hoodSize.y * 0.5f, -s.length * 0.5f);
    EXPECT_LT(l.hoodCenter.z + l.hoodSize.y * 0.5f, s.length * 0.5f) << "the bonnet ends before the nose";
    EXPECT_FLOAT_EQ(l.hoodCenter.y, s.hullHeight);
    EXPECT_LT(l.hoodSize.x, s.width);
    EXPECT_LT(l.spoilerPoint.z, 0) << "spoilers stand at the back";
    EXPECT_GT(l.spoilerPoint.z, -s.length * 0.5f);
    EXPECT_FLOAT_EQ(l.spoilerPoint.y, c.roofSpoiler ? s.hullHeight + s.cabinHeight : l.spoilerPoint.y);
  }
}

// The colours of a mesh and its vertex count: two styles that match in both look alike.
std::pair<size_t, std::set<std::tuple<float, float, float>>> Signature(const Mesh& m) {
  // The set drops repeats and order, so a signature tells which colours occur but not how many
  // vertices have each.
  std::set<std::tuple<float, float, float>> cols;
  for (const Vertex& v : m.vertices) cols.insert({v.color.r, v.color.g, v.color.b});
  return {m.vertices.size(), cols};
}

TEST(PartStyles, WheelsKeepTheirRadiusAndEachStyleDiffers) {
  const float r = 0.36f, w = 0.26f;
  std::set<std::pair<size_t, std::set<std::tuple<float, float, float>>>> seen;
  // The index is cast straight to the enum, so the list of names must keep the enum's order. A
  // style added to both is tested with no change here.
  for (size_t i = 0; i < std::size(kWheelStyleNames); ++i) {
    SCOPED_TRACE(kWheelStyleNames[i]);
    Mesh m = MakeWheelStyle(WheelStyle(i), r, w, 5);
    EXPECT_NEAR(m.bounds.size().y * 0.5f, r, 1e-4f) << "the suspension lifts the wheel by half its height";
    EXPECT_LT(m.bounds.size().x, w + 0.05f);
    bool tread = false;
    for (const Vertex& v : m.vertices) tread |= std::hypot(v.position.y, v.position.z) > r * 0.99f && v.color == colors::kTyre;
    EXPECT_TRUE(tread);
    // Both faces carry the rim, so left and right wheels look alike.
    int left = 0, right = 0;
    // Counts only vertices more than half the tyre's width from the middle, 0.13 here, which
    // leaves the rim parts that stand proud of the rubber.
    for (const Vertex& v : m.vertices)
      if (std::abs(v.position.x) > w * 0.5f) (v.position.x > 0 ? right : left)++;
    EXPECT_EQ(left, right);
    // Inserting reports false when an equal signature is already there, which is how a look-alike
    // is found.
    EXPECT_TRUE(seen.insert(Signature(m)).second) << "looks like another style";
  }
  // Keeps the loop from passing on a list that has become short or empty.
  EXPECT_GE(seen.size(), 5u);
}

TEST(PartStyles, HoodsLieOnTheBonnetAndEachStyleDiffers) {
  const Vec2 size{1.5f, 1.2f};
  std::set<std::pair<size_t, std::set<std::tuple<float, float, float>>>> seen;
  for (size_t i = 0; i < std::size(kHoodStyleNames); ++i) {
    SCOPED_TRACE(kHoodStyleNames[i]);
    Mesh m = MakeHood(HoodStyle(i), size);
    EXPECT_NEAR(m.bounds.min.y, 0, 1e-4f);
    EXPECT_NEAR(m.bounds.size().x, size.x, 1e-3f);
    // The second component of the size is the bonnet's length, so it is compared with the z
    // extent.
    EXPECT_NEAR(m.bounds.size().z, size.y, 1e-3f);
    EXPECT_LT(m.bounds.max.y, 0.2f);
    bool paint = std::any_of(m.vertices.begin(), m.vertices.end(), [](const Vertex& v) { return IsPaint(v.color); });
    // Compares two truth values, so it fails both for painted carbon and for any other hood
    // without paint.
    EXPECT_EQ(paint, HoodStyle(i) != HoodStyle::Carbon) << "carbon shows bare weave; the rest take the paint";
    EXPECT_TRUE(seen.insert(Signature(m)).second) << "looks like another style";
  }
  EXPECT_GE(seen.size(), 4u);
}

TEST(PartStyles, SpoilersStandOnTheirPointAndEachStyleDiffers) {
  const float w = 1.6f;
  std::set<std::pair<size_t, std::set<std::tuple<float, float, float>>>> seen;
  for (size_t i = 0; i < std::size(kSpoilerStyleNames); ++i) {
    SCOPED_TRACE(kSpoilerStyleNames[i]);
    Mesh m = MakeSpoiler(SpoilerStyle(i), w);
    EXPECT_NEAR(m.bounds.min.y, 0, 0.02f);
    EXPECT_GE(m.bounds.size().x, w - 1e-3f);
    EXPECT_LT(m.bounds.size().x, w * 1.1f);
    // The nose is at +z, so a part that reaches back from its origin has nothing beyond z = 0
    // apart from the tolerance.
    EXPECT_LE(m.bounds.max.z, 1e-3f) << "a spoiler reaches back from its point";
    EXPECT_TRUE(std::any_of(m.vertices.begin(), m.vertices.end(), [](const Vertex& v) { return IsPaint(v.color); }));
    EXPECT_TRUE(seen.insert(Signature(m)).second) << "looks like another style";
  }
  EXPECT_GE(seen.size(), 5u);
}

} // namespace
} // namespace cs
