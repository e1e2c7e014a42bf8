// The shapes of the interface pictures.
#include "render/UiArt.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <functional>

#include "engine/runtime/Application.h"
#include "render/Render.h"
#include "render/UiArtFiles.h"

namespace Engine::Render {
namespace {

// Computes the interface sprites pixel by pixel. DrawUiArt makes one Canvas per sprite and calls
// Paint once per layer with a distance function built from Circle, Ring, Box and Capsule; Done
// then turns the float pixels into a texture for the map. Later layers cover earlier ones, so the
// order of the Paint calls is part of each picture. RegisterUiArt only works out the folder for
// the overload that takes one.
struct Rgba {
  float r, g, b, a;
};

// A picture in the unit square (y up, 0..1 both ways, or 0..aspect across for wide ones),
// painted in layers: each layer is a signed distance (negative inside) and a colour.
class Canvas {
 public:
  Canvas(int width, int height) : w_(width), h_(height), pixels_(static_cast<std::size_t>(width * height), {0, 0, 0, 0}) {}

  // Both axes are divided by the height, so u runs from 0 to width / height and a circle stays
  // round on a wide canvas.
  void Paint(const std::function<float(float, float)>& distance, Rgba color) {
    const float pixel = 1.0f / static_cast<float>(h_);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) * pixel, v = (static_cast<float>(y) + 0.5f) * pixel;
        // An edge through the pixel's centre gives coverage 0.5, half a pixel inside gives 1 and
        // half a pixel outside gives 0. A distance in another scale would blur or harden the edge.
        const float cover = std::clamp(0.5f - distance(u, v) / pixel, 0.0f, 1.0f) * color.a;
        if (cover <= 0.0f) continue;
        Rgba& p = pixels_[static_cast<std::size_t>(y * w_ + x)];
        const float a = cover + p.a * (1.0f - cover);
        // Colours are kept without alpha multiplied in, so the blend is divided by the new alpha.
        // Coverage 0.5 over an empty pixel gives the layer's full colour at alpha 0.5, which keeps
        // dark fringes off the edges.
        auto mix = [&](float over, float under) { return a > 0.0f ? (over * cover + under * p.a * (1.0f - cover)) / a : 0.0f; };
        p = {mix(color.r, p.r), mix(color.g, p.g), mix(color.b, p.b), a};
      }
  }

  std::shared_ptr<const Texture2D> Done(const std::string& name) const {
    auto texture = std::make_shared<Texture2D>(w_, h_, name);
    std::vector<Color32> out(pixels_.size());
    // Clamps so that the result fits a byte and rounds to nearest: 0.25 becomes 63.75, stored as
    // 64.
    auto byte = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    std::transform(pixels_.begin(), pixels_.end(), out.begin(),
                   [&](const Rgba& p) { return Color32{byte(p.r), byte(p.g), byte(p.b), byte(p.a)}; });
    texture->SetPixels32(std::move(out));
    return texture;
  }

 private:
  int w_, h_;
  std::vector<Rgba> pixels_;
};

float Circle(float u, float v, float cx, float cy, float r) { return std::hypot(u - cx, v - cy) - r; }
// Fills `half` on both sides of the circle line: r 0.36 with half 0.035 covers radii 0.325 to
// 0.395.
float Ring(float u, float v, float cx, float cy, float r, float half) { return std::fabs(Circle(u, v, cx, cy, r)) - half; }
// hx and hy are half sizes that include the rounding, so round must not exceed either. The
// distance is measured to a core box smaller by round, then reduced by round.
float Box(float u, float v, float cx, float cy, float hx, float hy, float round) {
  const float qx = std::fabs(u - cx) - hx + round, qy = std::fabs(v - cy) - hy + round;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - round;
}
float Capsule(float u, float v, float ax, float ay, float bx, float by, float r) {
  const float px = u - ax, py = v - ay, dx = bx - ax, dy = by - ay;
  // Holding the nearest point to the segment gives the round ends. The two ends must differ, since
  // their squared distance is the divisor.
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * t, py - dy * t) - r;
}

constexpr Rgba kWhite{1, 1, 1, 1};

}  // namespace

std::map<std::string, std::shared_ptr<const Texture2D>> DrawUiArt(int size) {
  // The lower bound keeps the bars, which are a quarter of this high, at 2 pixels or more.
  const int s = std::clamp(size, 8, 1024);
  std::map<std::string, std::shared_ptr<const Texture2D>> art;
  {
    Canvas c(s, s);  // a ring with four ticks and a dot
    c.Paint([](float u, float v) { return Ring(u, v, 0.5f, 0.5f, 0.36f, 0.035f); }, kWhite);
    for (const std::array<float, 4> t : {std::array{0.5f, 0.02f, 0.5f, 0.2f}, std::array{0.5f, 0.8f, 0.5f, 0.98f},
                                         std::array{0.02f, 0.5f, 0.2f, 0.5f}, std::array{0.8f, 0.5f, 0.98f, 0.5f}})
      c.Paint([t](float u, float v) { return Capsule(u, v, t[0], t[1], t[2], t[3], 0.025f); }, kWhite);
    c.Paint([](float u, float v) { return Circle(u, v, 0.5f, 0.5f, 0.04f); }, {1, 0.3f, 0.2f, 1});
    art["crosshair"] = c.Done("crosshair");
  }
  {
    Canvas c(s, s);  // a gold coin with a rim, an inner ring and a highlight
    c.Paint([](float u, float v) { return Circle(u, v, 0.5f, 0.5f, 0.46f); }, {0.72f, 0.5f, 0.05f, 1});
    // The smaller disc leaves a darker rim 0.06 wide.
    c.Paint([](float u, float v) { return Circle(u, v, 0.5f, 0.5f, 0.4f); }, {1.0f, 0.8f, 0.15f, 1});
    c.Paint([](float u, float v) { return Ring(u, v, 0.5f, 0.5f, 0.28f, 0.025f); }, {0.85f, 0.6f, 0.08f, 1});
    c.Paint([](float u, float v) { return Capsule(u, v, 0.33f, 0.62f, 0.42f, 0.74f, 0.04f); }, {1, 0.97f, 0.75f, 0.9f});
    art["coin"] = c.Done("coin");
  }
  {
    Canvas c(s, s);  // a pointing hand: palm, four fingers folded, the index finger up
    const Rgba skin{1.0f, 0.82f, 0.66f, 1}, line{0.45f, 0.28f, 0.18f, 1};
    // The smallest of several distances is the distance to their union, so palm and fingers become
    // one shape.
    auto hand = [](float u, float v) {
      float d = Box(u, v, 0.52f, 0.34f, 0.2f, 0.2f, 0.09f);
      d = std::min(d, Capsule(u, v, 0.42f, 0.5f, 0.42f, 0.88f, 0.075f));                // index finger
      for (const float x : {0.52f, 0.62f, 0.7f}) d = std::min(d, Capsule(u, v, x, 0.46f, x, 0.56f, 0.06f));
      d = std::min(d, Capsule(u, v, 0.34f, 0.36f, 0.24f, 0.48f, 0.06f));               // thumb
      return d;
    };
    // Taking 0.025 off the distance grows the hand by that much. Painted before the skin, it shows
    // only as an outline around the whole hand, with no lines where the parts overlap.
    c.Paint([&](float u, float v) { return hand(u, v) - 0.025f; }, line);
    c.Paint(hand, skin);
    art["hand"] = c.Done("hand");
  }
  {
    Canvas c(s, s);  // a round red button with a white missile on it
    c.Paint([](float u, float v) { return Circle(u, v, 0.5f, 0.5f, 0.47f); }, {0.55f, 0.12f, 0.06f, 1});
    // Sits 0.02 higher than the dark disc, so the rim is 0.07 thick at the bottom and 0.03 at the
    // top.
    c.Paint([](float u, float v) { return Circle(u, v, 0.5f, 0.52f, 0.42f); }, {0.92f, 0.3f, 0.12f, 1});
    c.Paint([](float u, float v) { return Capsule(u, v, 0.3f, 0.3f, 0.66f, 0.66f, 0.07f); }, kWhite);
    c.Paint([](float u, float v) {
      // fins: two small boxes across the tail, turned with the body
      const float x = (u - 0.33f) * 0.7071f + (v - 0.33f) * 0.7071f, y = -(u - 0.33f) * 0.7071f + (v - 0.33f) * 0.7071f;
      return Box(x, y, 0.0f, 0.0f, 0.04f, 0.15f, 0.02f);
    }, kWhite);
    c.Paint([](float u, float v) { return Circle(u, v, 0.64f, 0.64f, 0.03f); }, {0.92f, 0.3f, 0.12f, 1});
    art["launch_button"] = c.Done("launch_button");
  }
  {
    Canvas c(s, s);  // a brown wallet with its flap and a clasp
    c.Paint([](float u, float v) { return Box(u, v, 0.5f, 0.45f, 0.42f, 0.3f, 0.08f); }, {0.45f, 0.26f, 0.12f, 1});
    c.Paint([](float u, float v) { return Box(u, v, 0.5f, 0.63f, 0.42f, 0.12f, 0.08f); }, {0.62f, 0.38f, 0.18f, 1});
    c.Paint([](float u, float v) { return Box(u, v, 0.76f, 0.45f, 0.12f, 0.08f, 0.04f); }, {0.62f, 0.38f, 0.18f, 1});
    c.Paint([](float u, float v) { return Circle(u, v, 0.78f, 0.45f, 0.035f); }, {1.0f, 0.82f, 0.3f, 1});
    art["wallet"] = c.Done("wallet");
  }
  {
    Canvas c(s, s);
    c.Paint([](float u, float v) { return Ring(u, v, 0.5f, 0.5f, 0.45f, 0.03f); }, kWhite);
    c.Paint([](float u, float v) { return Circle(u, v, 0.5f, 0.5f, 0.42f); }, {1, 1, 1, 0.25f});
    art["joystick_base"] = c.Done("joystick_base");
  }
  {
    Canvas c(s, s);
    c.Paint([](float u, float v) { return Circle(u, v, 0.5f, 0.5f, 0.46f); }, {0.75f, 0.78f, 0.85f, 1});
    c.Paint([](float u, float v) { return Circle(u, v, 0.47f, 0.54f, 0.36f); }, kWhite);
    art["joystick_knob"] = c.Done("joystick_knob");
  }
  {
    Canvas c(s, s);  // a four-pointed star with a soft core
    // Joins two flat diamonds. The horizontal one is 0.1 high at the centre and narrows to a tip
    // where 0.36 * x reaches 0.1, about 0.28 out. The value is only close to a true distance, but
    // near enough for smooth edges.
    auto star = [](float u, float v) {
      const float x = std::fabs(u - 0.5f), y = std::fabs(v - 0.5f);
      return std::min(x * 0.18f / 0.5f + y, y * 0.18f / 0.5f + x) - 0.1f;
    };
    c.Paint(star, {1, 1, 1, 1});
    c.Paint([](float u, float v) { return Circle(u, v, 0.5f, 0.5f, 0.08f); }, {1, 1, 0.9f, 1});
    art["sparkle"] = c.Done("sparkle");
  }
  // White shapes that their images tint. Across, a wide canvas measures its width in heights.
  {
    Canvas c(s * 3, s);
    c.Paint([](float u, float v) { return Box(u, v, 1.5f, 0.5f, 1.48f, 0.47f, 0.25f); }, kWhite);
    art["button"] = c.Done("button");
  }
  {
    Canvas c(s, s);
    c.Paint([](float u, float v) { return Box(u, v, 0.5f, 0.5f, 0.49f, 0.49f, 0.08f); }, kWhite);
    art["panel"] = c.Done("panel");
  }
  for (const char* name : {"bar_back", "bar_fill"}) {
    // At size 128 this is 512 by 32 pixels, 16 heights wide, hence the centre at 8 and the half
    // width just below it.
    Canvas c(s * 4, s / 4);
    c.Paint([](float u, float v) { return Box(u, v, 8.0f, 0.5f, 7.96f, 0.46f, 0.4f); }, kWhite);
    art[name] = c.Done(name);
  }
  return art;
}

void RegisterUiArt(RenderHost& host, int size) {
  const std::string& data = Application::dataPath();
  // An empty data path must stay empty: joined with the folder name it would become a relative
  // path, looked up in the working directory.
  RegisterUiArt(host, data.empty() ? std::filesystem::path() : std::filesystem::path(data) / kUiArtFolder, size);
}

}  // namespace Engine::Render
