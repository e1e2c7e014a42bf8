// The desktop privacy popup when nobody sits at the window: the device profile accepts (the
// proxy object hears "NativePopupClosed" by name), declines (the cancel message, and the popup
// stays) or waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "PrivacyTestSupport.h"
#include "android/AndroidJava.h"
#include "engine/core/SendMessage.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"

namespace {

using Android::DeviceProfile;
using Android::PrivacyPopupAnswer;

// Returning false tells SendMessage that this component has no such method, so other messages
// leave calls untouched and can be reported as having no receiver.
class ClosedReceiver final : public Engine::Component, public Engine::MessageReceiver {
 public:
  bool ReceiveMessage(std::string_view method, const std::string& argument) override {
    if (method != "NativePopupClosed") return false;
    calls.push_back(argument);
    return true;
  }
  std::vector<std::string> calls;
};

// Show configures the popup and opens it through the Java class, and After carries its answer
// back. A closing message travels from the Java-side thread to the object named
// core_default_pp_tos_view, where the receiver records its argument.
class HeadlessPrivacyPopup : public EngineTest::EngineFixture {
 protected:
  void Show() {
    Android::AndroidJavaClass popup("com.vantorq.privacy.PrivacyPopup");
    popup.CallStatic("ConfigureTosAndPrivacyPolicyPopup", true);
    popup.CallStatic("ShowTosAndPrivacyPolicyPopup", std::string("Title"), std::string("Text"), std::string("Terms"),
                     std::string("Privacy"), std::string("Accept"), std::string("https://p.example/tos"),
                     std::string("https://p.example/pp"), std::string("Accept first, please."));
  }
  // A frame after `seconds` of real time, then the Java side's message delivered in a frame.
  void After(float seconds) {
    // Three steps in a fixed order: the first frame lets the delay run out, the drain lets the
    // Java side send its message, and the second frame delivers that message on the main thread.
    // Without the second frame the message would still be queued when the test looks.
    Frame(seconds);
    ASSERT_TRUE(PrivacyTest::DrainJavaThread());
    Frame();
  }
  // The object must bear the name the popup sends to. The pointer does not own the component.
  ClosedReceiver* receiver = Engine::GameObject::Create("core_default_pp_tos_view")->AddComponent<ClosedReceiver>();
};

TEST_F(HeadlessPrivacyPopup, AcceptClosesThePopupThroughTheNamedObjectAfterTheDelay) {
  DeviceProfile profile;
  profile.privacyPopup = {PrivacyPopupAnswer::Accept, 3.0};
  PrivacyTest::ScopedDevice device(profile);
  Show();
  After(2.0f);
  EXPECT_TRUE(receiver->calls.empty());
  // The waits add up to at least 3.5 seconds, past the delay of 3.0; the 2.0 before were still
  // short of it.
  After(1.5f);
  EXPECT_EQ(receiver->calls, std::vector<std::string>{""});
}

TEST_F(HeadlessPrivacyPopup, DeclineShowsTheCancelMessageAndKeepsThePopupOpen) {
  DeviceProfile profile;
  profile.privacyPopup = {PrivacyPopupAnswer::Decline, 0.5};
  PrivacyTest::ScopedDevice device(profile);
  std::vector<std::string> milestones;
  // The callback refers to the local vector, so it has to be removed by its token before the
  // vector goes out of scope.
  const int token = Engine::Milestones::Listen([&](const Engine::Milestone& m) {
    if (m.subsystem == "consent") milestones.push_back(m.text);
  });
  Engine::ScopedLogCapture log;
  Show();
  After(1.0f);
  // The delay of 0.5 seconds has already passed in the wait before. This long one shows that a
  // popup left open neither closes later nor declines again: the milestone list must hold exactly
  // one entry.
  After(100.0f);
  Engine::Milestones::Unlisten(token);
  EXPECT_TRUE(receiver->calls.empty());
  EXPECT_TRUE(log->Contains("Accept first, please."));
  EXPECT_EQ(milestones, std::vector<std::string>{"privacy popup declined: Accept first, please."});
}

TEST_F(HeadlessPrivacyPopup, WaitNeverCloses) {
  DeviceProfile profile;
  profile.privacyPopup = {PrivacyPopupAnswer::Wait, 0.0};
  PrivacyTest::ScopedDevice device(profile);
  Show();
  After(1000.0f);
  EXPECT_TRUE(receiver->calls.empty());
}

// Covers three outcomes: an object whose receiver refuses the method gives a count of 0 and a
// warning, an unknown object name gives a warning, and a match passes the argument on.
TEST_F(HeadlessPrivacyPopup, MessagesReachOnlyReceiversWithThatMethodAndMissingObjectsAreReported) {
  Engine::ScopedLogCapture log;
  EXPECT_EQ(Engine::SendMessage(*receiver->gameObject(), "Unknown", "x"), 0);
  EXPECT_TRUE(log->Contains(Engine::LogType::Warning, "SendMessage Unknown has no receiver"));
  Engine::SendMessage("no_such_object", "NativePopupClosed", "");
  EXPECT_TRUE(log->Contains(Engine::LogType::Warning, "no active object named 'no_such_object'"));
  Engine::SendMessage("core_default_pp_tos_view", "NativePopupClosed", "arg");
  EXPECT_EQ(receiver->calls, std::vector<std::string>{"arg"}) << "on the main thread it is delivered at once";
}

}  // namespace
