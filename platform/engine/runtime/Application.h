// The application as the engine sees it: frame-rate target, folders, identity, open-URL,
// quitting; and the screen's sleep setting.
#pragma once

#include <string>
#include <vector>

namespace Engine {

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

class Screen {
 public:
  static int sleepTimeout();
  static void SetSleepTimeout(int timeout);
};

}  // namespace Engine
