// Colliders of equal geometry share one Bullet shape; any difference in size, kind or axis
// gets a shape of its own, and shapes nobody uses any more are let go.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/ShapeCache.h"

using Engine::Vector3;
using Engine::detail::Geom;
using Engine::detail::ShapeCache;
using Engine::detail::SharedShape;
using Kind = Engine::detail::LocalShape::Kind;

namespace {

Geom Box(const Vector3& half) {
  Geom g;
  g.kind = Kind::Box;
  g.halfExtents = half;
  return g;
}

Geom Capsule(float radius, float halfSegment, int axis) {
  Geom g;
  g.kind = Kind::Capsule;
  g.radius = radius;
  g.halfSegment = halfSegment;
  g.axis = axis;
  return g;
}

TEST(ShapeCache, EqualGeometrySharesOneShapeAndAnyDifferenceMakesAnother) {
  ShapeCache cache;
  const SharedShape cube = cache.Get(Box(Vector3(0.35f)));
  // Asked again after other shapes, so that the answer does not come from the last one kept.
  const SharedShape flat = cache.Get(Box(Vector3(0.35f, 0.35f, 0.02f)));
  EXPECT_EQ(cache.Get(Box(Vector3(0.35f))), cube);
  EXPECT_NE(flat, cube);
  EXPECT_NE(cache.Get(Box(Vector3(0.35f, 0.35f, std::nextafter(0.35f, 1.0f)))), cube);

  Geom sphere;
  sphere.kind = Kind::Sphere;
  sphere.radius = 0.35f;
  const SharedShape ball = cache.Get(sphere);
  EXPECT_EQ(ball->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
  // Fields a kind does not read do not tell its shapes apart.
  sphere.halfExtents = Vector3(7.0f);
  EXPECT_EQ(cache.Get(sphere), ball);

  const SharedShape upright = cache.Get(Capsule(0.2f, 0.5f, 1));
  const SharedShape lying = cache.Get(Capsule(0.2f, 0.5f, 0));
  EXPECT_NE(upright, lying);
  EXPECT_EQ(static_cast<const btCapsuleShape&>(*upright).getUpAxis(), 1);
  EXPECT_EQ(static_cast<const btCapsuleShape&>(*lying).getUpAxis(), 0);
}

TEST(ShapeCache, ShapesAreMadeAsForOneColliderAlone) {
  ShapeCache cache;
  const auto& box = static_cast<const btBoxShape&>(*cache.Get(Box(Vector3(0.5f, 1.0f, 2.0f))));
  EXPECT_EQ(box.getHalfExtentsWithMargin(), btVector3(0.5f, 1.0f, 2.0f));
  // A thin box keeps a margin of half its thinnest side; a degenerate one still has a size.
  const auto& thin = static_cast<const btBoxShape&>(*cache.Get(Box(Vector3(1.0f, 1.0f, 0.02f))));
  EXPECT_FLOAT_EQ(thin.getMargin(), 0.01f);
  EXPECT_FLOAT_EQ(thin.getHalfExtentsWithMargin().z(), 0.02f);
  const auto& flat = static_cast<const btBoxShape&>(*cache.Get(Box(Vector3(1.0f, 1.0f, 0.0f))));
  EXPECT_GT(flat.getHalfExtentsWithMargin().z(), 0.0f);
}

TEST(ShapeCache, LetsGoOfShapesNoColliderUses) {
  ShapeCache cache;
  std::vector<SharedShape> kept;
  std::weak_ptr<btCollisionShape> dropped;
  for (int i = 0; i < 1000; ++i) {
    SharedShape shape = cache.Get(Box(Vector3(0.1f + 0.01f * static_cast<float>(i))));
    if (i == 0) dropped = shape;
    if (i % 10 == 0 && i > 0) kept.push_back(std::move(shape));
  }
  // Only about the shapes still in use (and a few made since the last sweep) stay.
  EXPECT_TRUE(dropped.expired());
  EXPECT_LT(cache.size(), 4 * kept.size());
  for (const SharedShape& shape : kept) EXPECT_GT(shape.use_count(), 1);
  // A shape still in use is found again, not made anew.
  const SharedShape again = cache.Get(Box(Vector3(0.1f + 0.01f * 10.0f)));
  EXPECT_EQ(again, kept.front());
}

}  // namespace
