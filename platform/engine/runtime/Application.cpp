// Static access to the application state of the running engine.
#include "engine/runtime/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "engine/text/UrlRedaction.h"

// Gives static access to the state held by the current Runtime, so these calls need one to be
// running. Getters and setters go straight to that state through App, and the returned references
// point into it. OpenURL is the one with more to it: it records the URL, then, if the run allows
// it, checks it and starts a separate process, which a detached thread waits for.
extern char** environ;

namespace Engine {
namespace {

ApplicationState& App() { return Runtime::Current().application(); }

bool SafeToHandOver(const std::string& url) {
  // Only web and store links go to the desktop; the URL is one argv entry, never a shell line.
  const bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("market://", 0) == 0;
  return scheme && url.find_first_of("\r\n") == std::string::npos;
}

void OpenWithDesktop(const std::string& url) {
  if (!SafeToHandOver(url)) {
    // The URL goes through RedactUrl before it reaches the log.
    Debug::LogWarning("OpenURL: not handing '" + RedactUrl(url) +
                      "' to the desktop: only http(s) and store links are opened");
    return;
  }
  // The argument array takes pointers to writable characters, so both strings are copied into
  // locals; the null entry marks its end.
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // Returns an error number directly instead of setting errno; zero means the process was started
  // and pid is filled in.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Debug::LogWarning("OpenURL: xdg-open could not be started");
    return;
  }
  // Reap it off the main thread, so that no zombie is left and no frame waits for it.
  std::thread([pid] {
    int status = 0;
    // The thread holds its own copy of pid, since the function has returned by the time the
    // process ends.
    waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace

int Application::targetFrameRate() { return App().targetFrameRate; }
void Application::SetTargetFrameRate(int framesPerSecond) { App().targetFrameRate = framesPerSecond; }
const std::string& Application::persistentDataPath() { return App().persistentDataPath; }
const std::string& Application::dataPath() { return App().dataPath; }
const std::string& Application::temporaryCachePath() { return App().temporaryCachePath; }
const std::string& Application::streamingAssetsPath() { return App().streamingAssetsPath; }
const std::string& Application::identifier() { return App().identifier; }
const std::string& Application::version() { return App().version; }
const std::string& Application::productName() { return App().productName; }
const std::string& Application::companyName() { return App().companyName; }
bool Application::isBatchMode() { return App().isBatchMode; }
bool Application::isFocused() { return App().isFocused; }

void Application::OpenURL(const std::string& url) {
  ApplicationState& app = App();
  // Recorded before any check, so URLs that are refused or not handed over are listed too.
  app.openedURLs.push_back(url);
  if (app.openURLWithSystem) OpenWithDesktop(url);
}

const std::vector<std::string>& Application::openedURLs() { return App().openedURLs; }

void Application::Quit() { Runtime::Current().Quit(); }

int Screen::sleepTimeout() { return App().sleepTimeout; }
void Screen::SetSleepTimeout(int timeout) { App().sleepTimeout = timeout; }

int Screen::width() { return App().screenWidth; }
int Screen::height() { return App().screenHeight; }
float Screen::dpi() { return App().screenDpi; }
ScreenOrientation Screen::orientation() { return App().screenOrientation; }
void Screen::SetResolution(int width, int height) {
  ApplicationState& app = App();
  // Keeps both sides at 1 or more: a window reported as 0 x 600 is stored as 1 x 600.
  app.screenWidth = std::max(1, width);
  app.screenHeight = std::max(1, height);
}
void Screen::SetOrientation(ScreenOrientation orientation) { App().screenOrientation = orientation; }
void Screen::SetDpi(float dpi) { App().screenDpi = dpi; }

}  // namespace Engine
