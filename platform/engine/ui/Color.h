// Colours as RGBA in 0..1 (a Vector4, so that they tween like any vector).
#pragma once

#include "engine/math/Math.h"

namespace Engine {

using Color = Vector4;

namespace Colors {
inline constexpr Color white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color clear{0.0f, 0.0f, 0.0f, 0.0f};
}  // namespace Colors

}  // namespace Engine
