// Number formats, ordinals, accents, comparisons, shuffles, vectors and pixel grids.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/utility/ListExtentions.h"
#include "game/shell/utility/RectExtensions.h"
#include "game/shell/utility/WaterReflection.h"
#include "game/shell/utility/NumberExtensions.h"
#include "game/shell/utility/StringExtensions.h"
#include "game/shell/utility/TextureManager.h"
#include "game/shell/utility/VectorExtensions.h"

namespace {

// Values are cut to one decimal, not rounded, so 999999 gives 999.9K and never 1000.0K. Below 1000
// the number is printed as it is, and from there on the decimal is kept even when it is zero, as
// in 1.0K.
TEST(NumberFormats, LargeIntToString) {
  const std::pair<int, const char*> cases[] = {
      {0, "0"},          {999, "999"},       {1000, "1.0K"},        {12345, "12.3K"},     {999999, "999.9K"},
      {1000000, "1.0M"}, {1999999, "1.9M"},  {2147483647, "2.1B"},  {1000000000, "1.0B"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(IntegerExtensions::LargeIntToString(value), text) << value;
}

// The last digit picks the suffix unless the last two digits are 11 to 13, which take "th". Hence
// 101st but 111th, and 1002nd.
TEST(NumberFormats, OrdinalSuffixes) {
  const std::pair<int, const char*> cases[] = {{0, "0th"},     {1, "1st"},     {2, "2nd"},     {3, "3rd"},
                                               {4, "4th"},     {11, "11th"},   {12, "12th"},   {13, "13th"},
                                               {22, "22nd"},   {101, "101st"}, {111, "111th"}, {113, "113th"},
                                               {1002, "1002nd"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(IntegerExtensions::GetOrdinalSuffix(value), text) << value;
}

TEST(NumberFormats, LargeFloatToString) {
  // Below 1000 the value is rounded to at most two decimals and trailing zeros go: 2.456 gives
  // 2.46 and 3 gives 3. Larger values are cut to one decimal. The nearest float to 1e12 is
  // 999999995904, just short of a trillion, so it reads 999.9B; 1e13 falls short in the same way
  // and reads 9.9T.
  const std::pair<float, const char*> cases[] = {
      {12.5f, "12.5"}, {999.4f, "999.4"}, {1234.5f, "1.2K"}, {0.0f, "0"},       {3.0f, "3"},
      {2.456f, "2.46"}, {999.6f, "1.0K"},  {1e12f, "999.9B"}, {1e13f, "9.9T"}, {3e16f, "30.0Q"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatExtensions::LargeFloatToString(value), text) << value;
}

TEST(NumberFormats, LargeDoubleToString) {
  // Below 1000 the value is rounded to a whole number with ties going to the even one: 0.5 gives
  // 0, 2.5 gives 2 and 999.5 gives 1000. The unit is chosen before rounding, so 999.7 gives 1000
  // and not 1K. Larger values are cut to two decimals without trailing zeros. Past T, letter pairs
  // advance every three powers of ten: 1e15 is aa, 1e90 is 25 steps on at az, and 1e93 carries
  // over to ba.
  const std::pair<double, const char*> cases[] = {
      {0.5, "0"},      {2.5, "2"},       {999.5, "1000"},     {999.7, "1000"},          {1000, "1K"},
      {1234, "1.23K"}, {1999999, "1.99M"}, {999999.9999, "999.99K"}, {1e9, "1B"}, {1e12, "1T"},
      {1e15, "1aa"},   {1e18, "1ab"},    {1e90, "1az"},       {1e93, "1ba"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(DoubleExtensions::LargeDoubleToString(value), text) << value;
}

TEST(NumberFormats, ClampAndTolerantComparisons) {
  EXPECT_DOUBLE_EQ(DoubleExtensions::Clamp(5, 0, 3), 3);
  EXPECT_DOUBLE_EQ(DoubleExtensions::Clamp(-1, 0, 3), 0);
  EXPECT_DOUBLE_EQ(DoubleExtensions::Clamp(1, 4, 2), 2);  // min above max: max
  // Equal values count as less but not as greater, so the two comparisons are not mirror images at
  // the boundary.
  EXPECT_TRUE(FloatExtensions::LessThan(1, 1));
  EXPECT_FALSE(FloatExtensions::GreaterThan(1, 1));
  EXPECT_TRUE(FloatExtensions::EqualTo(0.5f, 0.5f));
  // The second value is the very next float above 1, so a difference of about 1.2e-7 already
  // counts as unequal.
  EXPECT_FALSE(FloatExtensions::EqualTo(1.0f, 1.0000001f));
  EXPECT_TRUE(FloatExtensions::GreaterThan(2, 1));
}

TEST(Text, RemoveDiacritics) {
  // The dotless i has no Unicode decomposition, so stripping combining marks alone would not turn
  // it into a plain i. Omega and sharp s are letters in their own right and pass through
  // unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"Ångström", "Angstrom"}, {"Işık", "Isik"}, {"crème brûlée", "creme brulee"}, {"plain", "plain"}, {"", ""},
      {"Ωmega ß", "Ωmega ß"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StringExtensions::RemoveDiacritics(in), out) << in;
}

TEST(Lists, ShufflesAreSeededPermutations) {
  Engine::Random::InitState(7);
  std::vector<std::string> names{"a", "b", "c", "d", "e"};
  const std::vector<std::string> original = names;
  const auto shuffled = ListExtentions::Shuffle(names);
  // Shuffle returns a new list and leaves its argument alone, whereas ShuffleInt below reorders
  // its argument in place.
  EXPECT_EQ(names, original);
  EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), original.begin()));

  std::vector<int> values{10, 20, 30, 40, 50};
  const std::vector<int> before = values;
  const std::vector<int> permutation = ListExtentions::ShuffleInt(values);
  // The returned permutation holds source indices: position p receives the element that used to be
  // at permutation[p].
  for (std::size_t p = 0; p < values.size(); ++p) EXPECT_EQ(values[p], before[static_cast<std::size_t>(permutation[p])]);
  ListExtentions::ShuffleWithGivenArray(names, permutation);  // the parallel list moves alike
  for (std::size_t p = 0; p < names.size(); ++p) EXPECT_EQ(names[p], original[static_cast<std::size_t>(permutation[p])]);

  // Reseeding alone is not enough. The first run drew numbers for a five-element Shuffle before
  // ShuffleInt, so the same draws are used up here to bring the generator to the same state.
  Engine::Random::InitState(7);
  (void)ListExtentions::Shuffle(original);
  std::vector<int> again = before;
  EXPECT_EQ(ListExtentions::ShuffleInt(again), permutation);  // same seed, same permutation

  std::vector<int> one{9};
  EXPECT_EQ(ListExtentions::ShuffleInt(one), std::vector<int>{0});
  EXPECT_EQ(one, std::vector<int>{9});
  EXPECT_EQ(ListExtentions::LastItem(before), 50);
  // An empty list has nothing to pick from, and that is reported by an exception.
  EXPECT_THROW(ListExtentions::RandomItem(std::vector<int>{}), std::out_of_range);
}

TEST(Vectors, Conversions) {
  // The angle is in degrees and turns counterclockwise: the x axis ends up on the y axis, within
  // float error.
  const Engine::Vector2 turned = ConversionExtentions::Rotate({1, 0}, 90);
  EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
  EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
  EXPECT_EQ(ConversionExtentions::XZ({1, 2, 3}), Engine::Vector2(1, 3));
  EXPECT_EQ(ConversionExtentions::X_Z({1, 3}, 2), Engine::Vector3(1, 2, 3));
  // The expected cross product works out to (1, 0, 0).
  EXPECT_EQ(ConversionExtentions::Right({0, 0, 1}, {0, 1, 0}), glm::cross(Engine::Vector3(0, -1, 1), Engine::Vector3(0, -1, 0)));
  // The distances are about 1.41 and 1.73, one on each side of the 1.5 limit.
  EXPECT_TRUE(ConversionExtentions::DistanceCheck({0, 0, 0}, {1, 1, 0}, 1.5f));
  EXPECT_FALSE(ConversionExtentions::DistanceCheck({0, 0, 0}, {1, 1, 1}, 1.5f));
}

class Behaviours : public EngineTest::EngineFixture {};

TEST_F(Behaviours, LookingAtAndDelayedCalls) {
  struct Owner : Engine::Component {};
  auto* go = Engine::GameObject::Create("o");
  // The object faces along z. The first target is about 1.1 degrees off that axis, within the
  // limit of 5; the second is 45 degrees off, beyond 30.
  EXPECT_TRUE(TransformExtensions::IsTransformLookingAt(*go->transform(), {0.1f, 0, 5}, 5));
  EXPECT_FALSE(TransformExtensions::IsTransformLookingAt(*go->transform(), {5, 0, 5}, 30));

  auto* owner = go->AddComponent<Owner>();
  int calls = 0;
  BehaviourExtensions::Invoke(*owner, [&] { ++calls; }, 0.5f);
  // An empty callback is accepted and must do no harm when its delay runs out.
  BehaviourExtensions::Invoke(*owner, {}, 0.5f);
  // At 60 frames a second, 29 frames are about 0.48 s, just short of the delay; the two that
  // follow pass it.
  Frames(29);
  EXPECT_EQ(calls, 0);
  Frames(2);
  EXPECT_EQ(calls, 1);
  BehaviourExtensions::Invoke(*owner, [&] { ++calls; }, 0.5f);
  go->SetActive(false);  // the call is lost
  go->SetActive(true);
  // A full second, twice the delay, so a call that was merely postponed by the deactivation would
  // have arrived by now.
  Frames(60);
  EXPECT_EQ(calls, 1);
}

TEST_F(Behaviours, RandomPointsStayInTheirRectangle) {
  // The fields are x, y, width and height, so the area spans -2 to 2 across and 3 to 4 upwards.
  const Engine::Rect area{-2.0f, 3.0f, 4.0f, 1.0f};
  for (int i = 0; i < 200; ++i) {
    const Engine::Vector2 p = RectExtensions::GetRandomPointInRect(area);
    EXPECT_TRUE(p.x >= -2.0f && p.x <= 2.0f && p.y >= 3.0f && p.y <= 4.0f);
  }
}

TEST_F(Behaviours, ScreenToCanvasPositionOnlyForCameraCanvases) {
  auto* canvas = Engine::GameObject::Create("canvas")->AddComponent<Engine::UI::Canvas>();
  Engine::ScopedLogCapture capture;
  // A new canvas is not in camera mode, so the conversion logs an error and returns zero.
  EXPECT_EQ(ConversionExtentions::ScreenToCanvasPosition({10, 10}, *canvas), Engine::Vector2(0, 0));
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "RenderMode should be ScreenSpaceCamera."));
  canvas->renderMode = Engine::UI::RenderMode::ScreenSpaceCamera;
  const Engine::Rect area = canvas->rectTransform().rect();
  const Engine::Vector2 centre = ConversionExtentions::ScreenToCanvasPosition(
      {Engine::Screen::width() / 2.0f, Engine::Screen::height() / 2.0f}, *canvas);
  EXPECT_NEAR(centre.x, 0.0f, 1e-3f);
  const Engine::Vector2 corner = ConversionExtentions::ScreenToCanvasPosition({0, 0}, *canvas);
  // The canvas origin lies at its centre, so the screen's zero corner maps to minus half the width
  // and height.
  EXPECT_NEAR(corner.x, -area.width / 2, 1e-3f);
  EXPECT_NEAR(corner.y, -area.height / 2, 1e-3f);
}

TEST_F(Behaviours, WaterReflectionMirrorsTheMainCameraInThePlane) {
  auto* mainObject = Engine::GameObject::Create("main");
  mainObject->SetTag("MainCamera");
  auto* mainCamera = mainObject->AddComponent<Engine::Camera>();
  mainCamera->fieldOfView = 45.0f;
  mainObject->transform()->SetPosition({0, 5, -10});
  mainObject->transform()->LookAt({0, 0, 0});
  auto* plane = Engine::GameObject::Create("water")->transform();
  plane->SetPosition({0, 1, 0});

  auto* reflectionObject = Engine::GameObject::Create("reflection");
  // Kept inactive while its parts are added, so that the component does not start before its plane
  // and options are set.
  reflectionObject->SetActive(false);
  reflectionObject->AddComponent<Engine::Camera>();
  auto* water = reflectionObject->AddComponent<WaterReflection>();
  water->reflectionPlane = plane;
  water->copyCameraParamerers = true;
  water->outputTexture = "reflection";
  reflectionObject->SetActive(true);  // created with its fields set, as from a scene
  ASSERT_TRUE(water->isReady);
  // The option is a one-time request: the component clears it once the settings have been copied.
  EXPECT_FALSE(water->copyCameraParamerers);
  EXPECT_EQ(water->reflectionCamera->fieldOfView, 45.0f);
  EXPECT_EQ(water->reflectionCamera->targetTexture, "reflection");
  Frame();
  const Engine::Transform* r = reflectionObject->transform();
  // The camera is 4 above the plane at height 1, so its mirror image is 4 below it: 2 * 1 - 5 =
  // -3. The view direction keeps x and z and flips y.
  EXPECT_NEAR(glm::distance(r->position(), Engine::Vector3(0, -3, -10)), 0.0f, 1e-4f);
  const Engine::Vector3 f = mainObject->transform()->forward();
  EXPECT_NEAR(glm::distance(r->forward(), Engine::Vector3(f.x, -f.y, f.z)), 0.0f, 1e-4f);
}

TEST(PixelGrids, FlatArraysStartWithTheLastRowAndTurnsMatchTheirFormulas) {
  // 2 rows x 3 columns: row 0 = 1 2 3, row 1 = 4 5 6.
  Grid2D<int> grid(2, 3);
  int n = 1;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) grid(r, c) = n++;
  const std::vector<int> flat = TextureManager::ConvertTo1Dimension(grid);
  EXPECT_EQ(flat, (std::vector<int>{4, 5, 6, 1, 2, 3}));
  // This call takes the width before the height, whereas the grid's constructor takes rows before
  // columns.
  EXPECT_EQ(TextureManager::ConvertTo2Dimension(flat, 3, 2), grid);

  const Grid2D<int> ccw = TextureManager::RotateCounterClockWiseAsync(grid);
  ASSERT_EQ(ccw.rows(), 3);
  // The full result is 3 6 / 2 5 / 1 4: the last column becomes the first row.
  EXPECT_EQ((std::vector<int>{ccw(0, 0), ccw(0, 1), ccw(1, 0), ccw(2, 1)}), (std::vector<int>{3, 6, 2, 4}));
  const Grid2D<int> cw = TextureManager::RotateClockWiseAsync(grid);
  // The full result is 4 1 / 5 2 / 6 3: the first column, read upwards, becomes the first row.
  EXPECT_EQ((std::vector<int>{cw(0, 0), cw(0, 1), cw(2, 0), cw(2, 1)}), (std::vector<int>{4, 1, 6, 3}));
  EXPECT_EQ(TextureManager::RotateCounterClockWiseAsync(cw), grid);
  const Grid2D<int> mirror = TextureManager::MirrorAxisYAsync(grid);
  EXPECT_EQ((std::vector<int>{mirror(0, 0), mirror(1, 2)}), (std::vector<int>{3, 4}));
  // 4 x 2 asks for eight values but only six are given, so the conversion refuses.
  EXPECT_THROW(TextureManager::ConvertTo2Dimension(flat, 4, 2), std::invalid_argument);
}

TEST(PixelGrids, SpritesCoverTheWholeTextureAroundItsCentre) {
  auto texture = std::make_shared<Engine::Texture2D>(64, 32);
  const Engine::Sprite sprite = TextureManager::CreateSprite(texture);
  EXPECT_EQ(sprite.rect, (Engine::Rect{0, 0, 64, 32}));
  // The pivot is a fraction of the sprite's size, not a pixel position.
  EXPECT_EQ(sprite.pivot, Engine::Vector2(0.5f, 0.5f));
  // Comparing the pointers shows that the sprite shares the texture and does not copy it.
  EXPECT_EQ(sprite.texture, texture);
}

}  // namespace
