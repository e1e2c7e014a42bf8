// Frame time of the running engine: scaled and unscaled deltas, game and real time, frame count.
#pragma once

namespace Engine {

struct TimeState {
  double time = 0.0;          // scaled game time at the start of the frame
  double unscaledTime = 0.0;  // unscaled time at the start of the frame
  double realtime = 0.0;      // real time since start-up; a manual clock in tests
  double fixedTime = 0.0;
  float deltaTime = 0.0f;
  float unscaledDeltaTime = 0.0f;
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  int frameCount = 0;
  bool inFixedStep = false;
};

class Time {
 public:
  // During a fixed step these are the fixed step's values, as physics code expects.
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static int frameCount();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float fixedTime();
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
};

}  // namespace Engine
