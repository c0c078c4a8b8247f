#pragma once
// Procedural meshes with vertex colours and normals: the game ships no model files, every
// car, wheel, cone and track surface is built here from a few numbers.
//
//   MeshBuilder   accumulates parts (boxes, cylinders, ribbons...) under a placement
//   Make*         ready-made meshes: box, rounded box, cylinder, wheel, cone, grid, ribbon
//   CarBodyShape  the few numbers of a low-poly car body, and MakeCarBody
//
// Faces are flat-shaded (no shared corners) except round surfaces, which get smooth
// normals. Pure white vertices are the paintable ones: a material's "_PriColor" replaces
// them, so paintable parts are built exactly white and trim never is.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Render.h"

namespace cs {

namespace colors {
inline constexpr Color kPaint{1, 1, 1, 1};           // replaced by "_PriColor"
inline constexpr Color kTyre{0.07f, 0.07f, 0.075f, 1};
inline constexpr Color kGlass{0.08f, 0.1f, 0.13f, 1};
inline constexpr Color kTrim{0.16f, 0.16f, 0.17f, 1};
inline constexpr Color kHeadlight{1, 0.97f, 0.8f, 1};
inline constexpr Color kTaillight{0.85f, 0.06f, 0.05f, 1};
inline constexpr Color kConeOrange{1, 0.42f, 0.05f, 1};
inline constexpr Color kConeStripe{0.96f, 0.96f, 0.94f, 1}; // off-white: never painted
// Wheel and part finishes: never pure white, so no paint reaches them.
inline constexpr Color kSilver{0.78f, 0.79f, 0.81f, 1};
inline constexpr Color kGunmetal{0.3f, 0.31f, 0.34f, 1};
inline constexpr Color kGold{0.82f, 0.66f, 0.28f, 1};
inline constexpr Color kSteel{0.11f, 0.11f, 0.12f, 1};
inline constexpr Color kChrome{0.92f, 0.93f, 0.95f, 1};
inline constexpr Color kCarbon{0.06f, 0.06f, 0.07f, 1};
inline constexpr Color kCarbonWeave{0.13f, 0.13f, 0.15f, 1};
inline constexpr Color kVentHole{0.02f, 0.02f, 0.02f, 1};
} // namespace colors

// How far a ribbon's points lie from each other along the line and across it; used by the
// track builders to lay kerbs and painted lines beside a centre line.
struct RibbonOptions {
  float width = 1;         // world units across
  float offset = 0;        // world units to the right of the line (negative: left)
  float lift = 0;          // world units above the points
  bool closed = false;     // the last point joins the first
  float uvScale = 1;       // v per world unit along the line
  // Alternating colours in blocks of this length along the line (kerbs); 0: one colour.
  float stripeLength = 0;
  Color stripeColor{1, 1, 1, 1};
};

class MeshBuilder {
public:
  explicit MeshBuilder(std::string name = "mesh") : name_(std::move(name)) {}

  // Placement applied to every part added after it (local part space -> mesh space).
  void SetTransform(const Mat4& m) {
    xf_ = m;
    normalXf_ = glm::transpose(glm::inverse(m));
  }
  void ResetTransform() { SetTransform(Mat4(1.0f)); }

  // Raw geometry, in part space. Every face is wound so that cross(b - a, c - a) points
  // out of it; the Facing variants reorder the corners to face `outward`.
  void AddTriangle(Vec3 a, Vec3 b, Vec3 c, Color col);
  void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col); // a-b-c-d around the face
  void AddTriangleFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Color col);
  void AddQuadFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, Color col);
  void AddVertex(Vec3 p, Vec3 n, Color col, Vec2 uv = {0, 0});
  void AddIndex(uint32_t i) { mesh_.indices.push_back(i); }
  uint32_t vertexCount() const { return uint32_t(mesh_.vertices.size()); }

  // Parts. Sizes are full extents; "center" is the part's middle.
  void AddBox(Vec3 center, Vec3 size, Color col);
  // A box whose edges are cut at 45 degrees by `bevel` (limited to a third of the smallest side).
  void AddRoundedBox(Vec3 center, Vec3 size, float bevel, Color col);
  // Along x: a round bar of the given width, capped at both ends.
  void AddCylinder(Vec3 center, float radius, float width, int segments, Color side, Color caps);
  // A flat ring in the plane x = const facing +x (or -x when facing < 0).
  void AddDisc(Vec3 center, float innerRadius, float outerRadius, int segments, float facing, Color col);
  // Upright cone with its base centred on `base`.
  void AddCone(Vec3 base, float radius, float height, int segments, Color col);
  // A flat frustum (truncated cone), base radius r0 at the bottom, r1 at the top.
  void AddFrustum(Vec3 base, float r0, float r1, float height, int segments, Color col);
  // A grid in the xz plane, centred on `center`; bumpHeight > 0 raises cells with a smooth
  // deterministic pattern (scenery hills).
  void AddGrid(Vec3 center, Vec2 size, int cellsX, int cellsZ, Color col, float bumpHeight = 0);
  // A flat strip along a polyline (points in the xz plane; y taken from the points).
  void AddRibbon(std::span<const Vec3> points, const RibbonOptions& opt, Color col);

  Mesh Build();                              // bounds recalculated; the builder is left empty
  std::shared_ptr<const Mesh> BuildShared(); // the same, shared for renderers

private:
  // A quad whose corners keep their own normals (a smooth surface), wound to face `outward`.
  void AddSmoothQuad(Vec3 a, Vec3 na, Vec3 b, Vec3 nb, Vec3 c, Vec3 nc, Vec3 d, Vec3 nd, Vec3 outward, Color col);
  Vec3 P(Vec3 p) const { return Vec3(xf_ * Vec4(p, 1)); }
  Vec3 N(Vec3 n) const;
  std::string name_;
  Mesh mesh_;
  Mat4 xf_{1.0f};
  Mat4 normalXf_{1.0f}; // inverse transpose of xf_: normals stay upright under non-uniform scales
};

// Ready-made meshes.
Mesh MakeBox(Vec3 size, Color col);
Mesh MakeRoundedBox(Vec3 size, float bevel, Color col);
Mesh MakeCylinder(float radius, float width, int segments, Color col);
// A wheel along x centred on the origin: dark tyre, white (paintable) rim with spokes.
Mesh MakeWheel(float radius, float width, int spokes = 5);
// A traffic cone standing on the origin: orange with a white band, on a square foot.
Mesh MakeCone(float height, float radius);
Mesh MakeGrid(Vec2 size, int cellsX, int cellsZ, Color col, float bumpHeight = 0);
Mesh MakeRibbon(std::span<const Vec3> points, const RibbonOptions& opt, Color col);

// A low-poly car body: origin under the middle of the car at the sill (the body's lowest
// point), +z the nose. Hull and roof are paint white; glass, trim and lights are not.
enum class BodyStyle { Coupe, Hatch, Wagon, Sedan, Pickup, Roadster, Van, Fastback, Wedge };

struct CarBodyShape {
  BodyStyle style = BodyStyle::Coupe;
  float length = 4.2f;          // world units, bumper to bumper
  float width = 1.8f;           // world units
  float hullHeight = 0.6f;      // world units, sill to the top of the bonnet line
  float cabinHeight = 0.5f;     // world units above the hull
  float cabinLength = 2.0f;     // world units, roof including the pillars' foot
  float cabinOffset = -0.25f;   // world units the cabin sits behind the middle
  float bevel = 0.08f;          // world units cut from the edges
  bool spoiler = false;         // a wing built into the body (the fitted spoiler parts replace it)
  float flares = 0;             // world units the wheel arches stand out of the sides
  bool lightPod = false;        // four driving lamps on the front bumper
  bool roofRack = false;        // bars on the roof
  float axleFront = 1.3f;       // z of the front and rear axles, where the arches sit
  float axleRear = -1.3f;
};

Mesh MakeCarBody(const CarBodyShape& shape);

// Where the fitted parts sit on a body of that shape, in the body's space: the bonnet
// panel (its centre on the hull top, its width across and length along) and the point
// the spoiler stands on (the rear deck, or the roof's rear edge for styles with no deck).
struct CarBodyLayout {
  Vec3 hoodCenter{0, 0, 0};
  Vec2 hoodSize{1, 1};          // x across, y along the car
  Vec3 spoilerPoint{0, 0, 0};
  float spoilerWidth = 1;
  bool spoilerOnRoof = false;
};
CarBodyLayout MeasureCarBody(const CarBodyShape& shape);

// Part styles. Every style of a kind has its own silhouette, so a glance tells them apart.
// The names are the ones the car files use.
enum class WheelStyle { Spokes, Dish, Mesh, Twin, Turbine, Steel };
enum class HoodStyle { Flat, Scoop, Vents, Bulge, Carbon };
enum class SpoilerStyle { Lip, Ducktail, Wing, GtWing, TwinDeck };
inline constexpr const char* kWheelStyleNames[] = {"spokes", "dish", "mesh", "twin", "turbine", "steel"};
inline constexpr const char* kHoodStyleNames[] = {"flat", "scoop", "vents", "bulge", "carbon"};
inline constexpr const char* kSpoilerStyleNames[] = {"lip", "ducktail", "wing", "gtwing", "twindeck"};

// A wheel of the style, along x and centred on the origin like MakeWheel (which is the
// Spokes style, its rim white): the tyre sets the radius, rims stand on both faces.
// Wheels are never painted; the other styles carry their own finish.
Mesh MakeWheelStyle(WheelStyle style, float radius, float width, int spokes = 5);
// A bonnet panel of the given size (x across, y along), lying on y = 0 and centred on the
// origin, +z forward. Paint white except where the style shows bare material.
Mesh MakeHood(HoodStyle style, Vec2 size);
// A spoiler standing on y = 0 at the origin, `width` across, reaching back along -z.
Mesh MakeSpoiler(SpoilerStyle style, float width);

Mesh MakeCarBody(const CarBodyShape& shape);

} // namespace cs
