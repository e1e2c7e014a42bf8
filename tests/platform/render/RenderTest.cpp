// Headless frames (EGL surfaceless, software GL): pixels of meshes, lighting, cameras, render
// textures, UI images, text, particles and the immediate-mode overlay; PNG screenshots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>
#include <vector>
#include <filesystem>
#include <memory>

#include "EngineTestSupport.h"
#include "engine/camera/Camera.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/rendering/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "render/Png.h"
#include "render/Render.h"

// Read by LeakSanitizer: SDL's X11 probe for a display that is not there leaves a libdbus
// buffer behind for the life of the process, outside anything this project owns.
extern "C" const char* __lsan_default_suppressions();
// Each line of the returned string is one rule: LeakSanitizer drops a leak when the text after
// "leak:" matches a frame of its allocation stack. Leaks from elsewhere are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace Engine;
namespace R = Engine::Render;

constexpr int kWidth = 120;
constexpr int kHeight = 200;
const Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};

// Clamping comes before the cast because a float beyond the byte range has no defined conversion.
// lround rounds halves away from zero: 0.5 gives 127.5 and so 128, 0.2 gives 51, and 1.7 is cut to
// 255.
Color32 ToBytes(const Color& c) {
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// The tolerance is inclusive and holds for each channel by itself: 250 against 253 passes, 250
// against 254 does not. Alpha is left out, so pixels that differ in alpha alone count as near.
bool Near(const Color32& a, const Color32& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Show(const Color32& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) + ")";
}

// Fixture for tests that draw without a window. SetUp fills the options, a test may change them,
// Start attaches a renderer to the base fixture's runtime, and Draw runs a frame and reads the
// picture back. The scene helpers create objects in the runtime, not in the renderer, so they work
// without a host and their objects outlive a replaced one.
class Headless : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    options.width = kWidth;
    options.height = kHeight;
    // Flat light so that colours can be checked exactly: ambient only.
    options.lighting.ambient = Colors::white;
    // A black light adds nothing at any angle, so a mesh shows its plain material colour whichever
    // way its faces point.
    options.lighting.color = Colors::black;
  }
  // FAIL returns from Start alone, not from the test that called it, so each caller follows with
  // ASSERT_TRUE(host) before using the pointer.
  void Start() {
    try {
      host = R::Attach(runtime, options);
    } catch (const R::RenderError& e) {
      FAIL() << "cannot render headless here (EGL surfaceless with Mesa is needed): " << e.what();
    }
  }
  // Each call runs another frame, so two calls can show different moments. A test that compares
  // several pixels of one picture keeps the returned texture. The host must exist.
  Texture2D Draw() {
    Frame();
    return host->Capture();
  }
  // The camera keeps its default rotation and looks along +Z, so meshes meant to be seen need a
  // larger z than the camera. One made with main set to false lacks the tag but still draws.
  Camera& NewCamera(const Vector3& at, bool main = true) {
    GameObject* go = GameObject::Create("Camera");
    if (main) go->SetTag("MainCamera");
    go->transform()->SetPosition(at);
    return *go->AddComponent<Camera>();
  }
  // CreatePrimitive already supplies the MeshRenderer, so it is looked up here instead of added.
  MeshRenderer& NewCube(const Vector3& at, const Color& color, PrimitiveType type = PrimitiveType::Cube) {
    GameObject* go = CreatePrimitive(type);
    go->transform()->SetPosition(at);
    auto* renderer = go->GetComponent<MeshRenderer>();
    renderer->material.color = color;
    return *renderer;
  }
  UI::Canvas& NewCanvas() { return *GameObject::Create("Canvas")->AddComponent<UI::Canvas>(); }
  // An element with its bottom-left corner at `corner` (pixels) of the given size.
  GameObject& Element(Component& parent, const Vector2& corner, const Vector2& size) {
    // Zero anchors and a zero pivot make the corner an offset from the parent's own bottom-left
    // corner. The element has no graphic yet: the caller adds an Image, Text or Button.
    GameObject* go = GameObject::Create("Element");
    go->transform()->SetParent(parent.transform(), false);
    go->AddComponent<UI::RectTransform>()->Set({0, 0}, {0, 0}, {0, 0}, corner, size);
    return *go;
  }

  // Start hands these to Attach, so changes belong before that call. Tests also read the
  // background from here to know what an empty pixel looks like.
  R::RenderOptions options;
  // Null until Start succeeds. As a member of the derived fixture it is destroyed before the
  // base's runtime, to which it is attached.
  std::unique_ptr<R::RenderHost> host;
};

// Checks projection and drawing against each other: the pixel that WorldToScreenPoint names for
// the cube's centre must be red. The line of sight to that centre crosses the front face, at z
// 5.5, near (0.46, 0.92), well inside its span of 0 to 1 by 0.5 to 1.5.
TEST_F(Headless, CubeInFrontOfTheCameraFillsItsProjectedCentre) {
  Start();
  ASSERT_TRUE(host);
  Camera& camera = NewCamera({0, 0, 0});
  NewCube({0.5f, 1.0f, 6.0f}, kRed);
  const Texture2D image = Draw();
  ASSERT_EQ(image.width(), kWidth);
  ASSERT_EQ(image.height(), kHeight);
  const Vector3 centre = camera.WorldToScreenPoint({0.5f, 1.0f, 6.0f});
  // The cube is above the middle of the screen: rows run from the bottom.
  EXPECT_GT(centre.y, kHeight / 2.0f);
  // The projected point is used as a pixel index without flipping y, because both count from the
  // bottom row.
  const Color32 at = image.GetPixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
  EXPECT_TRUE(Near(at, ToBytes(kRed))) << Show(at);
  const Color32 background = image.GetPixel(5, 5);
  EXPECT_TRUE(Near(background, ToBytes(options.background))) << Show(background);
  EXPECT_EQ(host->lastFrame().drawCalls, 1);
  EXPECT_EQ(host->lastFrame().meshInstances, 1);
}

// Lights the same cube from four directions and compares the red channel with the formula. The
// slanted direction has length sqrt(2), so its dot product with the normal is 1/sqrt(2), or
// sqrt(0.5), only once it is normalised: 0.2 + 0.5 * 0.707 is about 0.554, a byte of 141.
TEST_F(Headless, DirectionalAndAmbientLightShadeTheFaceTowardsTheCamera) {
  struct Case {
    Vector3 direction;
    float expected;  // red channel: ambient + light * max(0, n . -direction)
  };
  const Case cases[] = {
      {{0, 0, 1}, 0.2f + 0.5f},                        // straight onto the face (its normal is -Z)
      {{0, 0, -1}, 0.2f},                              // from behind the cube
      {{1, 0, 0}, 0.2f},                               // grazing
      {{0, -1, 1}, 0.2f + 0.5f * std::sqrt(0.5f)},     // from above, at 45 degrees
  };
  for (const Case& c : cases) {
    options.lighting = {c.direction, Color(0.5f, 0.5f, 0.5f, 1.0f), Color(0.2f, 0.2f, 0.2f, 1.0f)};
    // Start builds the new host before its assignment would release the old one. Resetting first
    // keeps two hosts from being attached to the runtime at once.
    host.reset();
    Start();
    ASSERT_TRUE(host);
    // The camera and the cube belong to the runtime and survive the change of host, so they are
    // created in the first pass and found again in the later ones.
    if (!Camera::main()) NewCamera({0, 0, 0});
    if (runtime.Subsystem<RendererRegistry>().renderers().empty()) NewCube({0, 0, 4}, kRed);
    const Texture2D image = Draw();
    const Color32 at = image.GetPixel(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(Near(at, ToBytes({c.expected, 0, 0, 1}))) << Show(at) << " for light along " << c.direction.x << "," << c.direction.y << "," << c.direction.z;
  }
}

TEST_F(Headless, HiddenObjectsAndDisabledCamerasDrawNothing) {
  Start();
  ASSERT_TRUE(host);
  Camera& camera = NewCamera({0, 0, 0});
  MeshRenderer& cube = NewCube({0, 0, 5}, kRed);
  const Color32 background = ToBytes(options.background);
  // Shows that the cube is visible to begin with. Without this, the checks below could pass in a
  // scene that draws nothing at all.
  ASSERT_TRUE(Near(Draw().GetPixel(kWidth / 2, kHeight / 2), ToBytes(kRed)));

  cube.gameObject()->SetActive(false);
  Color32 at = Draw().GetPixel(kWidth / 2, kHeight / 2);
  EXPECT_TRUE(Near(at, background)) << Show(at);
  EXPECT_EQ(host->lastFrame().meshInstances, 0);

  // The cube comes back before the camera goes, so the missing camera is the sole reason for an
  // empty picture.
  cube.gameObject()->SetActive(true);
  camera.SetEnabled(false);
  at = Draw().GetPixel(kWidth / 2, kHeight / 2);
  EXPECT_TRUE(Near(at, ToBytes(Colors::black))) << Show(at);  // no camera: nothing but black
  EXPECT_EQ(host->lastFrame().cameras, 0);
  EXPECT_EQ(host->lastFrame().drawCalls, 0);
}

// Instancing must keep the number of draw calls tied to mesh types and cameras, not to objects.
TEST_F(Headless, ThousandsOfCubesTakeOneDrawCallPerMeshTypeAndCamera) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, -60});
  NewCamera({0, 0, -80}, false).depth = 1.0f;
  // Lays out 50 columns by 40 rows; i / 50 is an integer division. For i = 1234 the column is 34
  // and the row 24, which puts the cube at x 9, y 4.
  for (int i = 0; i < 2000; ++i) NewCube({static_cast<float>(i % 50) - 25.0f, static_cast<float>(i / 50) - 20.0f, 0.0f}, kRed);
  for (int i = 0; i < 10; ++i) NewCube({static_cast<float>(i), 25.0f, 0.0f}, kGreen, PrimitiveType::Sphere);
  Draw();
  // Instances are counted once per object, not once per camera: 2000 cubes and 10 spheres give
  // 2010 although both cameras draw them.
  EXPECT_EQ(host->lastFrame().meshInstances, 2010);
  EXPECT_EQ(host->lastFrame().cameras, 2);
  // Two mesh types, cube and sphere, times two cameras.
  EXPECT_EQ(host->lastFrame().drawCalls, 2 * 2);
}

TEST_F(Headless, EveryPrimitiveCoversTheScreenCentre) {
  Start();
  ASSERT_TRUE(host);
  Camera& camera = NewCamera({0, 0, 0});
  const PrimitiveType types[] = {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder,
                                 PrimitiveType::Cube,   PrimitiveType::Plane,   PrimitiveType::Quad};
  for (PrimitiveType type : types) {
    MeshRenderer& mesh = NewCube({0, 0, 5}, kBlue, type);
    // A turn of -90 degrees about X carries the plane's upward normal to -Z. The other shapes
    // already show a face to the camera as created.
    if (type == PrimitiveType::Plane) mesh.transform()->SetEulerAngles({-90, 0, 0});  // stand it up facing the camera
    const Color32 at = Draw().GetPixel(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(Near(at, ToBytes(kBlue))) << "primitive " << static_cast<int>(type) << ": " << Show(at);
    // Every shape is blue and stands in the same place, so one left behind would let the next
    // check pass for the wrong shape. Immediate destruction removes it before the next frame.
    Object::DestroyImmediate(mesh.gameObject());
  }
  (void)camera;
}

// The link between camera and image is the name alone: targetTexture and sprite hold the same
// string. The blue cube stands 100 units to the side, out of the main camera's sight, so blue in
// the frame must have come through the texture.
TEST_F(Headless, RenderTextureCameraIsShownByAnImageNamingIt) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  // A second camera far away looks at a blue cube and draws into "minimap".
  Camera& mapCamera = NewCamera({100, 0, 0}, false);
  mapCamera.targetTexture = "minimap";
  // The 32 by 32 target is stretched over the 40 by 40 image.
  mapCamera.targetSize = {32, 32};
  NewCube({100, 0, 3}, kBlue);
  UI::Canvas& canvas = NewCanvas();
  auto* image = Element(canvas, {10, 10}, {40, 40}).AddComponent<UI::Image>();
  image->sprite = "minimap";
  Draw();  // the texture exists from the first frame on
  const Texture2D frame = Draw();
  // The image covers 10 to 50 on both axes, so this is its middle, where the second camera sees
  // the cube straight ahead.
  const Color32 at = frame.GetPixel(30, 30);
  EXPECT_TRUE(Near(at, ToBytes(kBlue), 6)) << Show(at);
  EXPECT_EQ(host->lastFrame().cameras, 2);
}

// The bar spans x 20 to 100, so half of it ends at x 60. The samples at 57 and 63 sit three pixels
// to either side of that edge, and those at 22 and 97 just inside the bar's ends.
TEST_F(Headless, HalfFilledBarShowsItsColourUpToTheFillEdge) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  UI::Canvas& canvas = NewCanvas();
  auto* bar = Element(canvas, {20, 20}, {80, 20}).AddComponent<UI::Image>();
  bar->color = kGreen;
  bar->type = UI::ImageType::Filled;
  bar->fillMethod = UI::FillMethod::Horizontal;
  bar->SetFillAmount(0.5f);
  const Texture2D image = Draw();
  const Color32 background = ToBytes(options.background);
  struct Case {
    int x;
    bool filled;
  };
  for (const Case c : {Case{22, true}, Case{57, true}, Case{63, false}, Case{97, false}}) {
    const Color32 at = image.GetPixel(c.x, 30);
    EXPECT_TRUE(Near(at, c.filled ? ToBytes(kGreen) : background)) << "x " << c.x << ": " << Show(at);
  }
  // The bar's top edge is at y 40.
  EXPECT_TRUE(Near(image.GetPixel(40, 45), background));  // above the bar

  // Now the filled half is x 60 to 100, so the two end samples swap colours.
  bar->fillOrigin = 1;  // from the right
  const Texture2D mirrored = Draw();
  EXPECT_TRUE(Near(mirrored.GetPixel(22, 30), background));
  EXPECT_TRUE(Near(mirrored.GetPixel(97, 30), ToBytes(kGreen)));
}

// The canvas with the higher order is created first, so stacking by creation order would give the
// opposite picture. Blue covers x 50 to 70, y 90 to 110, wholly within green's 40 to 80 by 80 to
// 120: (60, 100) lies in both, (45, 85) in green alone.
TEST_F(Headless, CanvasesStackBySortingOrderOverTheScene) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  NewCube({0, 0, 3}, kRed);
  UI::Canvas& top = NewCanvas();
  top.sortingOrder = 5;
  Element(top, {50, 90}, {20, 20}).AddComponent<UI::Image>()->color = kBlue;
  UI::Canvas& below = NewCanvas();
  Element(below, {40, 80}, {40, 40}).AddComponent<UI::Image>()->color = kGreen;
  const Texture2D image = Draw();
  EXPECT_TRUE(Near(image.GetPixel(60, 100), ToBytes(kBlue)));   // the higher order wins
  EXPECT_TRUE(Near(image.GetPixel(45, 85), ToBytes(kGreen)));   // over the cube
}

TEST_F(Headless, WorldSpaceCanvasIsSeenThroughTheCameraBehindNearerMeshes) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  UI::Canvas& canvas = NewCanvas();
  canvas.renderMode = UI::RenderMode::WorldSpace;
  canvas.transform()->SetPosition({0, 0, 5});
  // In world space the size is in world units, not pixels: the canvas is 2 by 2 units, five units
  // from the camera, and leaves the corners of the picture free.
  canvas.rectTransform().SetSizeDelta({2, 2});
  GameObject* panel = GameObject::Create("Panel");
  panel->transform()->SetParent(canvas.transform(), false);
  panel->AddComponent<UI::RectTransform>()->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});  // over the whole canvas
  panel->AddComponent<UI::Image>()->color = kBlue;
  const Texture2D image = Draw();
  EXPECT_TRUE(Near(image.GetPixel(kWidth / 2, kHeight / 2), ToBytes(kBlue))) << Show(image.GetPixel(kWidth / 2, kHeight / 2));
  EXPECT_TRUE(Near(image.GetPixel(3, 3), ToBytes(options.background)));
  // The cube's front face is at z 2.5, halfway to the canvas at z 5, so it has to hide the panel's
  // middle.
  NewCube({0, 0, 3}, kRed);
  EXPECT_TRUE(Near(Draw().GetPixel(kWidth / 2, kHeight / 2), ToBytes(kRed)));
}

TEST_F(Headless, LabelDrawsGlyphsInsideItsRectOnly) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  UI::Canvas& canvas = NewCanvas();
  auto* label = Element(canvas, {10, 100}, {100, 40}).AddComponent<UI::Text>();
  label->text = "HI";
  label->fontSize = 30;
  label->color = Colors::white;
  label->alignment = UI::TextAnchor::MiddleCenter;
  // Counts near-white pixels in a half-open box: x1 and y1 are not part of it, so neighbouring
  // boxes share no pixel. The tolerance of 8 leaves out glyph edges that blend noticeably into the
  // background.
  auto whiteIn = [](const Texture2D& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (Near(image.GetPixel(x, y), {255, 255, 255, 255}, 8)) ++count;
    return count;
  };
  const Texture2D image = Draw();
  const int inside = whiteIn(image, 10, 100, 110, 140);
  EXPECT_GT(inside, 60);  // two capital strokes of some 20 pixels, several wide
  // These two boxes take the full width below and above the label's rows, 100 to 140, so ink that
  // spills over the top or bottom is caught.
  EXPECT_EQ(whiteIn(image, 0, 0, kWidth, 100), 0);
  EXPECT_EQ(whiteIn(image, 0, 140, kWidth, kHeight), 0);
  // Centred: as much ink on either half.
  const int left = whiteIn(image, 10, 100, 60, 140);
  // The split is at x 60, the middle of the label. With 100 white pixels the halves may differ by
  // 25: 38 against 62 passes, 37 against 63 does not.
  EXPECT_NEAR(left, inside - left, inside / 4);

  // Changing the text must show in the next frame. Twice the letters should give about twice the
  // ink; half as much again is the least accepted, so 100 pixels must become at least 151.
  label->text = "HI HI";
  EXPECT_GT(whiteIn(Draw(), 10, 100, 110, 140), inside * 3 / 2);
}

// The element gets a Button and no Image, yet the pixel at its middle, (50, 35), must differ from
// the background. Dimming is checked as a lower red value than before, not as an exact colour.
TEST_F(Headless, ButtonsWithoutImagesGetAPanelAndDimWhenNotInteractable) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  UI::Canvas& canvas = NewCanvas();
  auto* button = Element(canvas, {20, 20}, {60, 30}).AddComponent<UI::Button>();
  const Color32 normal = Draw().GetPixel(50, 35);
  EXPECT_FALSE(Near(normal, ToBytes(options.background)));
  button->interactable = false;
  const Color32 dimmed = Draw().GetPixel(50, 35);
  EXPECT_LT(dimmed.r, normal.r);
}

TEST_F(Headless, ParticlesAreDrawnAsBillboardsWhilePlaying) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  GameObject* go = GameObject::Create("Sparks");
  go->transform()->SetPosition({0, 0, 5});
  auto* sparks = go->AddComponent<ParticleSystem>();
  sparks->burstCount = 40;
  // With no steady emission the burst is the sole source, so the particle count is exactly 40.
  // Zero speed keeps the particles from flying away from where they start.
  sparks->emissionRate = 0.0f;
  sparks->startSpeed = 0.0f;
  sparks->startSize = 1.5f;
  sparks->startLifetime = 0.5f;
  sparks->startColor = kRed;
  sparks->Play();
  const Texture2D image = Draw();
  EXPECT_EQ(host->lastFrame().particles, 40);
  const Color32 at = image.GetPixel(kWidth / 2, kHeight / 2);
  EXPECT_GT(at.r, 200) << Show(at);
  // Forty frames outlast the half-second lifetime as long as a default frame is longer than 0.5 /
  // 40 = 0.0125 s.
  Frames(40);  // past their lifetime
  EXPECT_EQ(host->lastFrame().particles, 0);
}

TEST_F(Headless, ImmediateModeButtonIsDrawnByTheOverlay) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  // The callback is registered once and runs when the overlay builds a frame, so the button is
  // described anew each time instead of being kept as an object.
  UI::ImmediateGui::Current().Add(nullptr, [](UI::GuiContext& gui) { gui.Button("Go", {10, 10, 80, 40}); });
  const Texture2D image = Draw();
  EXPECT_GT(host->lastFrame().drawCalls, 0);
  // Rectangles are from the top-left: the button sits near the top of the picture.
  const Color32 inButton = image.GetPixel(16, kHeight - 1 - 46);
  EXPECT_TRUE(Near(inButton, {66, 66, 74, 255}, 12)) << Show(inButton);
  // This y counts from the bottom: the pixel lies in row 179 from the top, far below the button.
  EXPECT_TRUE(Near(image.GetPixel(16, 20), ToBytes(options.background)));
}

// A picture whose pixels a producer rewrites (as a video frame does), one colour at a time.
struct ChangingPicture {
  // MakePicture takes this type for its four const methods; no base class is involved. The pixels
  // are rewritten in place, so their address and size stay the same and the version is what tells
  // a new picture from the old one.
  int width() const { return 4; }
  int height() const { return 4; }
  std::span<const std::uint8_t> pixels() const { return bytes; }
  std::uint64_t version() const { return changes; }
  void Fill(Color32 c) {
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      bytes[i] = c.r;
      bytes[i + 1] = c.g;
      bytes[i + 2] = c.b;
      bytes[i + 3] = c.a;
    }
    // Bumped after the bytes are written, once per Fill, even when the colour is the same as
    // before.
    ++changes;
  }
  // 4 by 4 pixels of four bytes each.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(64, 0);
  std::uint64_t changes = 0;
};

TEST_F(Headless, ImmediateModeImageIsUploadedOnlyWhenItsPixelsChange) {
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  const auto source = std::make_shared<ChangingPicture>();
  source->Fill({255, 0, 0, 255});
  // The picture shares ownership of the source but sees it as const, while the test keeps the
  // writable pointer and changes the pixels through it.
  const auto picture = UI::MakePicture(std::shared_ptr<const ChangingPicture>(source));
  // The callback runs in later frames and holds the picture by reference, so the picture must stay
  // in scope for as long as frames are drawn.
  UI::ImmediateGui::Current().Add(nullptr, [&](UI::GuiContext& gui) { gui.Image(picture, {20, 30, 60, 40}); });
  // Rectangles are from the top-left; the capture is bottom row first.
  const auto inImage = [](const Texture2D& image) { return image.GetPixel(50, kHeight - 1 - 50); };
  // The Draw in the message runs only if the check fails, so a passing test draws one frame here.
  EXPECT_TRUE(Near(inImage(Draw()), {255, 0, 0, 255}, 6)) << Show(inImage(Draw()));
  EXPECT_TRUE(Near(Draw().GetPixel(5, kHeight - 1 - 5), ToBytes(options.background)));
  EXPECT_EQ(host->overlayPictureUploads(), 1u);  // unchanged frames reuse the GL copy

  source->Fill({0, 0, 255, 255});
  const Texture2D changed = Draw();
  EXPECT_TRUE(Near(inImage(changed), {0, 0, 255, 255}, 6)) << Show(inImage(changed));
  // An extra frame without a change: the count below must stay at one upload per Fill, two in all.
  Draw();
  EXPECT_EQ(host->overlayPictureUploads(), 2u);
}

// Covers both ways to a file, the scheduled one and the direct call, and reads the results back to
// compare them with the live picture.
TEST_F(Headless, ScreenshotsAreWrittenAsPngsTopRowFirst) {
  EngineTest::TempFolder folder;
  const std::string scheduled = (folder.path() / "at.png").string();
  options.screenshots = {{scheduled, 0.05}};
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  // A cube high up: the PNG's first rows must show it.
  NewCube({0, 1.2f, 4}, kRed).transform()->SetLocalScale({4, 1, 1});
  // One frame of 0.02 s falls short of the 0.05 s at which the picture is due. The three frames
  // after it bring the total to 0.08 s, past that time.
  Frame(0.02f);
  EXPECT_FALSE(std::filesystem::exists(scheduled));
  EXPECT_EQ(host->pendingScreenshots(), 1u);
  Frames(3, 0.02f);
  EXPECT_TRUE(std::filesystem::exists(scheduled));
  EXPECT_EQ(host->pendingScreenshots(), 0u);

  const std::string saved = (folder.path() / "now.png").string();
  host->SaveScreenshot(saved);
  const auto read = R::ReadPng(saved);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->width(), kWidth);
  ASSERT_EQ(read->height(), kHeight);
  // No frame runs between saving and capturing, so both show the same picture and, PNG being
  // lossless, the pixels must match exactly. The points lie above the middle, near the bottom and
  // in the top left corner; a file read upside down would swap cube and background.
  const Texture2D live = host->Capture();
  for (const auto& [x, y] : {std::pair{kWidth / 2, kHeight - 60}, std::pair{kWidth / 2, 10}, std::pair{3, kHeight - 3}})
    EXPECT_EQ(read->GetPixel(x, y), live.GetPixel(x, y)) << x << "," << y;
  const auto& png = R::ReadPng(scheduled);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), kWidth);

  // Saving does not create a missing parent folder; it throws.
  EXPECT_THROW(host->SaveScreenshot((folder.path() / "missing" / "x.png").string()), R::RenderError);
}

TEST_F(Headless, QuitsOnceTheLastScreenshotIsTaken) {
  EngineTest::TempFolder folder;
  // Listed latest first, so the times and not the list order must decide which is taken when.
  options.screenshots = {{(folder.path() / "b.png").string(), 0.1}, {(folder.path() / "a.png").string(), 0.0}};
  options.quitAfterScreenshots = true;
  Start();
  ASSERT_TRUE(host);
  // After 0.05 s "a" is due and "b", at 0.1 s, is not, so quitting now would lose a picture. Three
  // more frames reach 0.2 s. No camera exists, and the files are written all the same.
  Frame(0.05f);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "a.png"));
  EXPECT_FALSE(runtime.quitRequested());
  Frames(3, 0.05f);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "b.png"));
  EXPECT_TRUE(runtime.quitRequested());
}

TEST_F(Headless, WithoutDrawingEveryFrameOnlyScreenshotFramesAreDrawn) {
  EngineTest::TempFolder shots;
  options.drawEveryFrame = false;
  options.screenshots = {{(shots.path() / "late.png").string(), 0.3}, {(shots.path() / "early.png").string(), 0.1}};
  Start();
  ASSERT_TRUE(host);
  NewCamera({0, 0, 0});
  NewCube({0, 0, 4}, kRed).transform()->SetLocalScale({3, 3, 1});
  // Ten frames of 0.05 s cover 0.5 s and so both due times, 0.1 and 0.3. Eight of the ten must
  // pass undrawn.
  Frames(10, 0.05f);
  EXPECT_EQ(host->framesDrawn(), 2);
  for (const char* name : {"early.png", "late.png"}) {
    const auto png = R::ReadPng((shots.path() / name).string());
    ASSERT_TRUE(png) << name;
    EXPECT_TRUE(Near(png->GetPixel(kWidth / 2, kHeight / 2), ToBytes(kRed))) << name;
  }
  host->RenderFrame();  // on demand, whatever the options
  EXPECT_EQ(host->framesDrawn(), 3);
}

// Uses its own host for each pass instead of Start, with a copy of the options. Particle age must
// follow engine time: if it advanced in drawn frames alone, the burst would still be alive at the
// later screenshot.
TEST_F(Headless, ParticlesAgeInFramesThatAreNotDrawn) {
  // A burst that lives half a second, seen by a screenshot before and after that.
  NewCamera({0, 0, 0});
  for (const auto& [after, alive] : {std::pair{0.05, 40}, std::pair{1.0, 0}}) {
    EngineTest::TempFolder shots;
    R::RenderOptions quiet = options;
    quiet.drawEveryFrame = false;
    // The runtime's clock runs on from one pass to the next, so the due time is set relative to
    // now.
    quiet.screenshots = {{(shots.path() / "shot.png").string(), runtime.time().unscaledTime + after}};
    auto drawn = R::Attach(runtime, quiet);
    GameObject* go = GameObject::Create("Sparks");
    go->transform()->SetPosition({0, 0, 5});
    auto* sparks = go->AddComponent<ParticleSystem>();
    sparks->burstCount = 40;
    sparks->emissionRate = 0.0f;
    sparks->startSpeed = 0.0f;
    sparks->startLifetime = 0.5f;
    sparks->Play();
    // 25 frames of 0.05 s make 1.25 s, past the later due time of 1.0 s. The statistics below
    // still describe the single drawn frame, not the last one run.
    Frames(25, 0.05f);
    EXPECT_EQ(drawn->framesDrawn(), 1) << after;
    EXPECT_EQ(drawn->lastFrame().particles, alive) << after;
    // The host goes first, then the extra frame lets the deferred Destroy take effect, so the next
    // pass starts without this pass's particles.
    drawn.reset();
    GameObject::Destroy(go);
    Frame();
  }
}

// Sets (or, with no value, clears) environment variables for the lifetime of the object.
class ScopedEnvironment {
 public:
  // Each old value is copied into a string before the change, because the pointer from getenv may
  // not survive setenv. An empty optional means the variable was unset, which differs from set but
  // empty. List a name once: values are restored in list order, so a repeated name would end with
  // its first replacement.
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  // A copy would restore the same variables a second time, at a moment of its own.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(RenderWindow, RefusesToOpenWithoutADisplayInsteadOfDrawingNowhere) {
  // No display server named; and one named that nobody serves, where SDL would fall back to
  // its offscreen driver.
  for (const char* display : {static_cast<const char*>(nullptr), ":97"}) {
    // Declared first, so it is destroyed last: the variables stay in force until the runtime and
    // the folder are gone. Clearing SDL_VIDEODRIVER keeps a driver chosen outside the test from
    // taking part.
    const ScopedEnvironment environment{{"DISPLAY", display}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}};
    EngineTest::TempFolder folder;
    Runtime runtime(EngineTest::TestOptions(folder.path()));
    EXPECT_FALSE(R::DisplayAvailable()) << (display ? display : "unset");
    R::RenderOptions options;
    options.output = R::Output::Window;
    try {
      auto host = R::Attach(runtime, options);
      // Reached only if Attach did not throw. ADD_FAILURE lets the loop go on to the other display
      // value.
      ADD_FAILURE() << "a window opened with DISPLAY " << (display ? display : "unset");
    } catch (const R::RenderError& e) {
      EXPECT_NE(std::string(e.what()).find("display"), std::string::npos) << e.what();
    }
  }
}

TEST(RenderOutput, FlagsChooseTheOutputBeforeTheDisplayDoes) {
  EXPECT_EQ(R::ChooseOutput(true, false), R::Output::Window);
  EXPECT_EQ(R::ChooseOutput(false, true), R::Output::Headless);
  // Without flags the answer depends on the machine, so the expectation asks the same question
  // instead of naming one output.
  EXPECT_EQ(R::ChooseOutput(false, false), R::DisplayAvailable() ? R::Output::Window : R::Output::Headless);
}

}  // namespace
