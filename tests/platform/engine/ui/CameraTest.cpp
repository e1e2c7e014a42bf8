// Camera projection: screen/world round trips, the screen centre, rays; the main camera.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/camera/Camera.h"

namespace {

using namespace Engine;

// Checks projection against positions worked out by hand on the fixture's 1080 by 1920 portrait
// screen, and then how the main camera is chosen. A helper makes each camera with a position and
// Euler angles in degrees, tagged as a main camera unless told otherwise. Screen points carry the
// depth in z, which is what lets them be turned back into world points.
class CameraTest : public EngineTest::EngineFixture {
 protected:
  Camera& NewCamera(const Vector3& position, const Vector3& euler, const std::string& tag = "MainCamera") {
    GameObject* go = GameObject::Create("cam");
    go->SetTag(tag);
    go->transform()->SetPositionAndRotation(position, Euler(euler));
    return *go->AddComponent<Camera>();
  }
};

TEST_F(CameraTest, WorldAndScreenPointsRoundTrip) {
  Camera& camera = NewCamera({1, 2, -10}, {20, 30, 0});
  const Vector3 points[] = {{0, 0, 0}, {3, -1, 5}, {-4, 6, 2}, {10, 10, 30}};
  for (const Vector3& p : points) {
    const Vector3 screen = camera.WorldToScreenPoint(p);
    // Positive depth means the point is in front of the camera; the way back needs this depth as
    // well as the pixel.
    EXPECT_GT(screen.z, 0.0f);
    const Vector3 back = camera.ScreenToWorldPoint(screen);
    EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-3f) << p.x << "," << p.y << "," << p.z;
  }
}

TEST_F(CameraTest, ScreenCentreIsTheForwardAxisAndEdgesMatchTheFieldOfView) {
  Camera& camera = NewCamera({0, 0, 0}, {0, 90, 0});  // looking down +X
  const Vector3 ahead = camera.transform()->forward() * 7.0f;
  const Vector3 centre = camera.WorldToScreenPoint(ahead);
  EXPECT_NEAR(centre.x, 540.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 960.0f, 1e-3f);
  // Depth is in world units along the forward axis, not scaled to 0..1.
  EXPECT_NEAR(centre.z, 7.0f, 1e-5f);
  // The top edge of the screen is fieldOfView / 2 above the axis.
  const Vector3 top = camera.ScreenToWorldPoint({540, 1920, 1});
  // At depth 1 the edge is tan(30°), about 0.577, above the axis, so the vertical field of view is
  // 60 degrees.
  EXPECT_NEAR(top.y, std::tan(glm::radians(30.0f)), 1e-5f);
  // Turned to +X, the camera's right is -Z (left-handed, +Y up); it shows on the right.
  EXPECT_NEAR(glm::distance(camera.transform()->right(), Vec3::back), 0.0f, 1e-5f);
  EXPECT_GT(camera.WorldToScreenPoint({7, 0, -1}).x, 540.0f);
  EXPECT_LT(camera.WorldToScreenPoint({7, 0, 1}).x, 540.0f);
  EXPECT_NEAR(camera.WorldToViewportPoint(ahead).x, 0.5f, 1e-5f);
}

TEST_F(CameraTest, ScreenPointToRayStartsOnTheNearPlaneAndPointsThroughThePixel) {
  Camera& camera = NewCamera({0, 1, 0}, {0, 0, 0});
  const Ray centre = camera.ScreenPointToRay({540, 960, 0});
  EXPECT_NEAR(glm::distance(centre.direction, Vec3::forward), 0.0f, 1e-5f);
  // The camera sits at z = 0 looking along +Z, so the origin's z equals the near distance.
  EXPECT_NEAR(centre.origin.z, camera.nearClipPlane, 1e-5f);
  const Vector3 target{2, -1, 12};
  const Vector3 pixel = camera.WorldToScreenPoint(target);
  const Ray ray = camera.ScreenPointToRay(pixel);
  // Sight lines all meet at the camera's position, so the direction can be measured from there
  // although the ray starts on the near plane.
  const Vector3 toTarget = glm::normalize(target - camera.transform()->position());
  EXPECT_NEAR(glm::distance(ray.direction, toTarget), 0.0f, 1e-4f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  // Made first, so that being the oldest is not enough without the tag.
  NewCamera({}, {}, "Untagged");
  Camera& first = NewCamera({}, {});
  Camera& second = NewCamera({}, {});
  EXPECT_EQ(Camera::main(), &first);
  first.SetEnabled(false);
  EXPECT_EQ(Camera::main(), &second);
  Object::DestroyImmediate(second.gameObject());
  // The first camera is still disabled and the remaining enabled one lacks the tag, so none
  // qualifies.
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::dpi(), 420.0f);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
}

}  // namespace
