// The application as the engine sees it: frame-rate target, folders, identity, open-URL,
// quitting; and the screen: size, density, orientation and sleep setting.
#pragma once

#include <string>
#include <vector>

namespace Engine {

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

struct ApplicationState {
  int targetFrameRate = -1;  // -1: the platform's default pace
  int sleepTimeout = -2;     // SleepTimeout::SystemSetting
  std::string persistentDataPath;
  std::string dataPath;
  std::string temporaryCachePath;
  std::string streamingAssetsPath;
  std::string identifier;
  std::string version;
  std::string productName;
  std::string companyName;
  bool isBatchMode = false;
  bool isFocused = true;
  bool isPaused = false;
  bool openURLWithSystem = false;
  std::vector<std::string> openedURLs;
  // The screen; from the run options, then changed by Screen's setters (the window's size).
  int screenWidth = 1080;
  int screenHeight = 1920;
  float screenDpi = 420.0f;
  ScreenOrientation screenOrientation = ScreenOrientation::Portrait;
};

class Application {
 public:
  static int targetFrameRate();
  static void SetTargetFrameRate(int framesPerSecond);
  static const std::string& persistentDataPath();
  static const std::string& dataPath();
  static const std::string& temporaryCachePath();
  static const std::string& streamingAssetsPath();
  static const std::string& identifier();
  static const std::string& version();
  static const std::string& productName();
  static const std::string& companyName();
  static bool isBatchMode();
  static bool isFocused();
  static constexpr bool isPlaying() { return true; }

  // Records the URL; hands it to the desktop (xdg-open) only when the run enables it.
  static void OpenURL(const std::string& url);
  static const std::vector<std::string>& openedURLs();
  // Ends the run after the current frame.
  static void Quit();
};

struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

// The screen in pixels (origin bottom-left for screen points), its density and orientation.
class Screen {
 public:
  static int sleepTimeout();
  static void SetSleepTimeout(int timeout);
  static int width();
  static int height();
  static float dpi();
  static ScreenOrientation orientation();
  // Called by the window when it is resized; sizes below 1 pixel are raised to 1.
  static void SetResolution(int width, int height);
  static void SetOrientation(ScreenOrientation orientation);
  static void SetDpi(float dpi);
};

}  // namespace Engine
