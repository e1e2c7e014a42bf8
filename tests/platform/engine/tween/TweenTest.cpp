// Tweens: ease curves, timing, callbacks, kills, sequences, punch, target loss, unscaled time.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Image.h"

namespace {

using namespace Engine;
using Tween::Ease;

// Steps time by hand with Frame and Frames and checks what tweens have written at known moments.
// The table of closed-form curves serves twice: once against Evaluate directly and once against
// values sampled from running tweens. The fixture holds one float that its helper tweens read and
// write, and the sequence tests build on the same fixture. Tweens do their work during frames, so
// options chained after creation, and changes made before the first frame, still count. Callbacks
// capture locals by reference, so those locals must outlive the frames that run them.
constexpr float kPi = std::numbers::pi_v<float>;

// The curve is a plain function pointer, so the table's lambdas cannot capture anything; kPi works
// inside them because it is a namespace-scope constant.
struct EaseCase {
  Ease ease;
  float (*curve)(float);
  const char* name;
};

// Closed forms, written independently of the implementation.
const EaseCase kEases[] = {
    {Ease::Linear, [](float t) { return t; }, "Linear"},
    {Ease::InQuad, [](float t) { return t * t; }, "InQuad"},
    {Ease::OutQuad, [](float t) { return t * (2 - t); }, "OutQuad"},
    {Ease::InOutQuad, [](float t) { return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t; }, "InOutQuad"},
    {Ease::InCubic, [](float t) { return t * t * t; }, "InCubic"},
    {Ease::OutCubic, [](float t) { return (t - 1) * (t - 1) * (t - 1) + 1; }, "OutCubic"},
    {Ease::InOutCubic, [](float t) { return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1; }, "InOutCubic"},
    {Ease::InQuart, [](float t) { return t * t * t * t; }, "InQuart"},
    {Ease::OutQuart, [](float t) { return 1 - (t - 1) * (t - 1) * (t - 1) * (t - 1); }, "OutQuart"},
    {Ease::InOutQuart, [](float t) { return t < 0.5f ? 8 * t * t * t * t : 1 - 8 * std::pow(t - 1, 4.0f); }, "InOutQuart"},
    {Ease::InSine, [](float t) { return 1 - std::cos(t * kPi / 2); }, "InSine"},
    {Ease::OutSine, [](float t) { return std::sin(t * kPi / 2); }, "OutSine"},
    {Ease::InOutSine, [](float t) { return 0.5f * (1 - std::cos(kPi * t)); }, "InOutSine"},
    {Ease::InBack, [](float t) { return t * t * (2.70158f * t - 1.70158f); }, "InBack"},
    {Ease::OutBack, [](float t) { const float u = t - 1; return u * u * (2.70158f * u + 1.70158f) + 1; }, "OutBack"},
    {Ease::InOutBack,
     [](float t) {
       // Each half is a back curve squeezed into half the time, with the overshoot constant scaled
       // up. At t = 0.25 the doubled t is 0.5 and the result is about -0.0997, below the start
       // value.
       const float s = 1.70158f * 1.525f;
       t *= 2;
       if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
       // Shifts the second half to run from -1 to 0, so an input of 1 gives 0.5 * (0 + 2) = 1
       // exactly.
       t -= 2;
       return 0.5f * (t * t * ((s + 1) * t + s) + 2);
     },
     "InOutBack"},
};

TEST(TweenEase, EveryEaseFollowsItsClosedFormAndHitsBothEnds) {
  for (const EaseCase& c : kEases) {
    SCOPED_TRACE(c.name);
    // Both ends are compared exactly, because a finished tween must land on its end value; between
    // them a tolerance allows for formulas that round differently.
    EXPECT_EQ(Tween::Evaluate(c.ease, 0.0f), 0.0f);
    EXPECT_EQ(Tween::Evaluate(c.ease, 1.0f), 1.0f);
    for (float t : {0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f}) EXPECT_NEAR(Tween::Evaluate(c.ease, t), c.curve(t), 1e-5f) << t;
  }
}

class TweenTest : public EngineTest::EngineFixture {
 protected:
  // The transform belongs to its GameObject, so the reference is good only while that object
  // lives.
  Transform& NewTransform(const std::string& name = "t") { return *GameObject::Create(name)->transform(); }
  float value = 0.0f;
  // Getter and setter both go through the fixture's float, so a test that runs several tweens sets
  // the float first to choose the start. The returned handle may be dropped; the tween keeps
  // running.
  Tween::Tweener ValueTween(float end, float duration) {
    return Tween::To([this] { return value; }, [this](float v) { value = v; }, end, duration);
  }
};

TEST_F(TweenTest, SampledValuesFollowTheEaseAndTheDefaultIsOutQuad) {
  // Picked by position: Linear, OutCubic and OutBack. Reordering the table changes which eases are
  // sampled here.
  for (const EaseCase& c : {kEases[0], kEases[5], kEases[14]}) {
    SCOPED_TRACE(c.name);
    value = 2.0f;
    ValueTween(10.0f, 1.0f).SetEase(c.ease);
    for (int frame = 1; frame <= 3; ++frame) {
      Frame(0.25f);
      // Going from 2 to 10, OutCubic at half time gives 2 + 8 * 0.875 = 9. OutBack at 0.75 gives
      // about 10.51, so a running value must be free to pass its end.
      EXPECT_NEAR(value, 2.0f + 8.0f * c.curve(0.25f * static_cast<float>(frame)), 1e-4f);
    }
    // Four steps of 0.25 add up to exactly 1 in floating point, so this frame completes the tween
    // and the value can be compared exactly.
    Frame(0.25f);
    EXPECT_EQ(value, 10.0f);
  }
  value = 0.0f;
  ValueTween(1.0f, 1.0f);
  Frame(0.5f);
  EXPECT_NEAR(value, 0.75f, 1e-6f);  // out-quad at one half
}

TEST_F(TweenTest, CompletionLandsExactlyOnTheEndAndCallsBackInThatFrame) {
  Transform& t = NewTransform();
  // Components such as 1/3 have no exact float form, so an end reached by adding up differences
  // could miss it by a rounding error.
  const Vector3 end{0.1f, 1.0f / 3.0f, 7.7f};
  int updates = 0;
  int completions = 0;
  auto tween = Tween::Move(t, end, 0.1f).SetEase(Ease::InOutBack).OnUpdate([&] { ++updates; }).OnComplete([&] {
    ++completions;
    // The final position must be written before the completion callback runs, not after it.
    EXPECT_EQ(t.position(), end);
  });
  // Five frames reach 5/60, about 0.083 of the 0.1 seconds, so the tween is still active.
  Frames(5, 1.0f / 60.0f);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(tween.IsActive());
  Frame(1.0f / 60.0f);  // 6/60 = 0.1
  EXPECT_EQ(completions, 1);
  // The completing frame counts as an update too, which makes six and not five.
  EXPECT_EQ(updates, 6);
  EXPECT_EQ(t.position(), end);
  EXPECT_FALSE(tween.IsActive());
  Frames(3);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, DelayCountsBeforeTheStartValueIsRead) {
  value = 0.0f;
  ValueTween(10.0f, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
  Frame(0.25f);
  value = 4.0f;  // changed during the delay: this becomes the start
  Frame(0.25f);  // delay over, progress 0
  EXPECT_EQ(value, 4.0f);
  Frame(0.5f);
  // Halfway from the late start: 4 + (10 - 4) * 0.5 = 7. A start read at creation would give 5.
  EXPECT_NEAR(value, 7.0f, 1e-5f);
  Frame(0.5f);
  EXPECT_EQ(value, 10.0f);
}

TEST_F(TweenTest, KillStopsWhereItStandsAndKillCompleteJumpsToTheEnd) {
  struct Case {
    bool complete;
    float expected;
    int completions;
  };
  // Half of a linear run from 0 to 10 is 5, which a plain kill leaves in place; a completing kill
  // writes 10 and calls back once.
  for (const Case c : {Case{false, 5.0f, 0}, Case{true, 10.0f, 1}}) {
    value = 0.0f;
    int completions = 0;
    auto tween = ValueTween(10.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Frame(0.5f);
    tween.Kill(c.complete);
    EXPECT_FALSE(tween.IsActive());
    // Runs a full second more, past the original duration, to show that a killed tween neither
    // moves nor completes later.
    Frames(2, 0.5f);
    EXPECT_NEAR(value, c.expected, 1e-5f);
    EXPECT_EQ(completions, c.completions);
  }
}

TEST_F(TweenTest, TweenOnADestroyedTargetStopsWithoutCallingBack) {
  GameObject* go = GameObject::Create("doomed");
  bool called = false;
  auto tween = Tween::Scale(*go->transform(), 2.0f, 1.0f).OnUpdate([&] { called = true; }).OnComplete([&] { called = true; });
  Object::Destroy(go);
  Frame();  // destroyed at the end of this frame, after the tween ran once
  // Clears the mark left by the update in the frame above, so that only calls after the
  // destruction are caught.
  called = false;
  // At 60 frames per second this passes the one-second duration, so a completion would have come
  // due by now.
  Frames(70);
  EXPECT_FALSE(called);
  EXPECT_FALSE(tween.IsActive());
  tween.Kill(true);  // harmless
  EXPECT_FALSE(called);
  // The runner must drop the dead tween from its list, not just skip it.
  EXPECT_EQ(Tween::TweenRunner::Current().activeCount(), 0u);
}

TEST_F(TweenTest, UnscaledTweensRunWhileTimeIsStopped) {
  Time::SetTimeScale(0.0f);
  float scaled = 0.0f;
  Tween::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 0.5f);
  // Same end and duration as the tween above; only this flag lets it advance at time scale zero.
  ValueTween(1.0f, 0.5f).SetUpdate(true);
  Frames(30);
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenTest, PunchScaleSwingsBothWaysAndEndsOnItsStart) {
  Transform& t = NewTransform();
  t.SetLocalScale({2.0f, 2.0f, 2.0f});
  bool above = false;
  bool below = false;
  Tween::PunchScale(t, Vector3(-0.25f), 0.2f, 10, 1.0f).SetEase(Ease::Linear).OnUpdate([&] {
    // The flags gather over all updates, since no single frame can be on both sides. The 0.001
    // margin keeps rounding near 2 from counting as a swing.
    above |= t.localScale().x > 2.001f;
    below |= t.localScale().x < 1.999f;
  });
  // Ten frames make up the 0.2 seconds; the eleventh covers rounding in the summed time.
  for (int i = 0; i < 11; ++i) Frame(0.02f);
  EXPECT_TRUE(above);
  EXPECT_TRUE(below);
  EXPECT_EQ(t.localScale(), Vector3(2.0f));
  EXPECT_EQ(Tween::PunchShape(0.0f, 0.2f, 10, 1.0f), 0.0f);
  EXPECT_GT(Tween::PunchShape(0.25f, 0.2f, 10, 1.0f), 0.0f);  // first towards the punch
}

TEST_F(TweenTest, LookAtEndsFacingThePointAndFillAmountClamps) {
  Transform& t = NewTransform();
  t.SetPosition({1.0f, 0.0f, 0.0f});
  Tween::LookAt(t, {1.0f, 0.0f, 5.0f}, 0.25f).SetEase(Ease::Linear);
  t.SetRotation(Euler(0.0f, 90.0f, 0.0f));  // read at start: the tween turns from here
  auto* image = GameObject::Create("bar")->AddComponent<UI::Image>();
  image->SetFillAmount(0.0f);
  Tween::FillAmount(*image, 1.5f, 0.25f).SetEase(Ease::Linear);
  Frame(0.125f);
  EXPECT_NEAR(Angle(t.rotation(), IdentityRotation()), 45.0f, 0.5f);
  // Halfway to 1.5 is 0.75. Had the target been cut to 1 beforehand, this would be 0.5, so the
  // clamp applies only to the value being set.
  EXPECT_NEAR(image->fillAmount(), 0.75f, 1e-5f);
  Frame(0.125f);
  EXPECT_NEAR(glm::distance(t.forward(), Vec3::forward), 0.0f, 1e-5f);
  EXPECT_EQ(image->fillAmount(), 1.0f);
}

TEST_F(TweenTest, TweensCreatedInACallbackStartNextFrame) {
  float second = 0.0f;
  ValueTween(1.0f, 0.1f).OnComplete([&] {
    Tween::To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 0.1f).SetEase(Ease::Linear);
  });
  Frame(0.1f);
  EXPECT_EQ(value, 1.0f);
  // The new tween must not use up any of the frame that created it, hence progress 0 here and one
  // half after the next 0.05 seconds.
  EXPECT_EQ(second, 0.0f);
  Frame(0.05f);
  EXPECT_NEAR(second, 0.5f, 1e-5f);
}

class TweenSequence : public TweenTest {};

TEST_F(TweenSequence, StepsRunInOrderAndCallbacksFireInTheFrameTheirStepEnds) {
  Transform& t = NewTransform();
  std::vector<std::string> events;
  auto seq = Tween::NewSequence();
  // Appended steps follow one another: scale 0 to 0.2, callback at 0.2, pause to 0.3, scale to
  // 0.4. The callback takes no time, so the duration is 0.4. A step's own completion callback
  // still fires inside the sequence, ahead of the callback appended after it.
  seq.Append(Tween::Scale(t, 0.8f, 0.2f).OnComplete([&] { events.push_back("pressed@" + std::to_string(Time::frameCount())); }))
      .AppendCallback([&] { events.push_back("callback@" + std::to_string(Time::frameCount())); })
      .AppendInterval(0.1f)
      .Append(Tween::Scale(t, 1.0f, 0.1f))
      .OnComplete([&] { events.push_back("done@" + std::to_string(Time::frameCount())); });
  EXPECT_FLOAT_EQ(seq.Duration(), 0.4f);
  Frames(2, 0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"pressed@2", "callback@2"}));
  EXPECT_EQ(t.localScale(), Vector3(0.8f));
  Frame(0.1f);  // interval
  EXPECT_EQ(t.localScale(), Vector3(0.8f));
  Frame(0.05f);
  EXPECT_GT(t.localScale().x, 0.8f);  // the last step started from 0.8
  Frame(0.05f);
  EXPECT_EQ(t.localScale(), Vector3(1.0f));
  // Two frames, then the interval, then two half steps make five frames in all.
  EXPECT_EQ(events.back(), "done@5");
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenSequence, JoinRunsWithThePreviousStepAndInsertAtItsTime) {
  Transform& a = NewTransform("a");
  Transform& b = NewTransform("b");
  Transform& c = NewTransform("c");
  auto seq = Tween::NewSequence();
  // The first move runs from 0 to 0.2 and the second from 0.2 to 0.4. The joined one shares the
  // second's start and ends at 0.3.
  seq.Append(Tween::Move(a, {1, 0, 0}, 0.2f).SetEase(Ease::Linear))
      .Append(Tween::Move(b, {1, 0, 0}, 0.2f).SetEase(Ease::Linear))
      .Join(Tween::Move(c, {1, 0, 0}, 0.1f).SetEase(Ease::Linear));
  float inserted = 0.0f;
  // The insert time counts from the start of the sequence, whatever was appended before, so this
  // runs from 0.1 to 0.2.
  seq.Insert(0.1f, Tween::To([&] { return inserted; }, [&](float v) { inserted = v; }, 1.0f, 0.1f).SetEase(Ease::Linear));
  Frame(0.1f);
  EXPECT_NEAR(a.position().x, 0.5f, 1e-5f);
  EXPECT_EQ(b.position().x, 0.0f);
  EXPECT_EQ(c.position().x, 0.0f);
  EXPECT_EQ(inserted, 0.0f);
  Frame(0.1f);
  EXPECT_EQ(a.position().x, 1.0f);
  EXPECT_EQ(inserted, 1.0f);
  Frame(0.05f);
  EXPECT_NEAR(b.position().x, 0.25f, 1e-5f);
  EXPECT_NEAR(c.position().x, 0.5f, 1e-5f);
  EXPECT_EQ(Tween::TweenRunner::Current().activeCount(), 1u);  // steps are driven by the sequence
}

TEST_F(TweenSequence, DelayKillAndCompletingKill) {
  std::vector<std::string> events;
  // Both sequences built here share the fixture's float and the event list, so the second part
  // relies on the first leaving the list empty.
  auto build = [&] {
    auto seq = Tween::NewSequence();
    seq.Append(ValueTween(1.0f, 0.5f)).AppendCallback([&] { events.push_back("cb"); }).SetDelay(0.25f).OnComplete([&] {
      events.push_back("done");
    });
    return seq;
  };
  value = 0.0f;
  auto delayed = build();
  Frame(0.25f);
  EXPECT_EQ(value, 0.0f);
  Frame(0.25f);
  EXPECT_GT(value, 0.0f);
  delayed.Kill();
  // Long enough for the rest of the sequence to have played, had the kill not stopped it.
  Frames(3, 0.25f);
  EXPECT_TRUE(events.empty());
  EXPECT_LT(value, 1.0f);

  auto completed = build();
  // No frame has run and the delay is still pending, yet a completing kill applies the step's end
  // value, then the callback, then the completion, in that order.
  completed.Kill(true);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"cb", "done"}));
}

TEST_F(TweenSequence, AStepWhoseTargetIsDestroyedEndsTheSequenceSilently) {
  GameObject* coin = GameObject::Create("coin");
  bool done = false;
  auto seq = Tween::NewSequence();
  seq.Append(Tween::Scale(*coin->transform(), 0.6f, 0.2f)).Append(Tween::Move(*coin->transform(), {0, 5, 0}, 0.25f));
  seq.OnComplete([&] { done = true; });
  Frame(0.1f);
  // Destroyed halfway through the first step, while the second step still waits on the same
  // target.
  Object::DestroyImmediate(coin);
  Frames(10, 0.1f);
  EXPECT_FALSE(done);
  EXPECT_FALSE(seq.IsActive());
}

}  // namespace
