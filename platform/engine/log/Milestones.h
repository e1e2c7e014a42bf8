// Milestones: the timeline lines of the system's subsystems ("consent asked for PrivacyPolicy,
// Analytics", "remote-config fetched 12 parameters"), each under a fixed first word, so that
// a headless run shows the whole system working. Listeners are called on the writer's thread.
//
//   Engine::Milestones::Write("consent", "answered: Analytics Granted");
//   auto token = Engine::Milestones::Listen([](const Engine::Milestone& m) { ... });
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Engine {

struct Milestone {
  std::string subsystem;  // the fixed first word: "consent", "remote-config", "kit", "ads", ...
  std::string text;
};

class Milestones {
 public:
  using Listener = std::function<void(const Milestone&)>;

  // Hands the milestone to every listener; does nothing without listeners. Any thread.
  static void Write(std::string_view subsystem, std::string_view text);
  // Returns a token for Unlisten. Listeners must not call Listen or Unlisten themselves.
  static int Listen(Listener listener);
  static void Unlisten(int token);
};

}  // namespace Engine
