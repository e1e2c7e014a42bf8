// A game-side program over the installed kit: starts the facade on a headless engine that has
// no servers (every request fails as without network), runs ten seconds of frames and prints
// what the public surface answers. Exits with 1 when the facade did not come up.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "engine/Engine.h"
#include "kit/facade/KitServers.h"
#include "kit/facade/KitStartup.h"
#include "kit/facade/ZelSDK.h"
#include "kit/facade/tools/ZelSDKVersion.h"

namespace {

namespace HC = Vantorq::HyperCasual;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

int RunKit(const std::filesystem::path& folder) {
  Engine::RunOptions options;
  options.batchMode = true;
  options.manualClock = true;  // ten seconds of frames take no wall time
  options.persistentDataPath = (folder / "persistent").string();
  options.temporaryCachePath = (folder / "cache").string();
  Engine::Runtime runtime(options);
  HC::KitStartup::Install();  // before the engine boots
  Engine::SceneManager::RegisterScene("Main", [](Engine::Scene&) {});

  HC::ZelSDK::UseServers(HC::KitServers::Unreachable());
  runtime.Boot("Main");
  HC::ZelSDK::StartZelSDK();
  runtime.StepFrames(600, 1.0f / 60.0f);

  const bool started = HC::ZelSDK::Instance() != nullptr;
  std::cout << "kit version: " << HC::ZelSDKVersion::Version << '\n'
            << "facade started: " << (started ? "yes" : "no") << '\n'
            << "app id: " << Quoted(HC::ZelSDK::GetAppId()) << '\n'
            << "parameter initialize_after_remote_config: " << Quoted(HC::ZelSDK::GetParameter("initialize_after_remote_config")) << '\n'
            << "ads initialization begun: " << (HC::ZelSDK::InitializationComplete() ? "yes" : "no") << '\n'
            << "interstitial ready: " << (HC::ZelSDK::IsInterstitialReady("DefaultInterstitial") ? "yes" : "no") << '\n'
            << "device region: " << Quoted(HC::ZelSDK::GetDeviceRegion()) << '\n';

  HC::KitStartup::Shutdown();
  runtime.Step(1.0f / 60.0f);
  return started ? 0 : 1;
}

}  // namespace

int main() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zelsdk-example-" + std::to_string(::getpid()));
  int status = 1;
  try {
    status = RunKit(folder);
  } catch (const std::exception& error) {
    std::cerr << "zelsdk-example: " << error.what() << '\n';
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
