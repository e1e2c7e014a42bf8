// The recipes of the game's sounds and which event plays which.
#include "game/play/sound/GameSounds.h"

#include <algorithm>

#include "audio/Synth.h"

namespace {

using Engine::Audio::Sound;
namespace Synth = Engine::Audio::Synth;

std::shared_ptr<const Sound> Keep(Sound s) { return std::make_shared<const Sound>(std::move(s)); }

}  // namespace

GameSounds::Set GameSounds::Synthesise() {
  Set set;
  // A short crack: bright noise over a falling click.
  set.shot = Keep(Synth::Gain(Synth::Envelope(Synth::Layer(Synth::Noise(0.09f, 1, 0.2f), Synth::Tone(900.0f, 200.0f, 0.05f, Synth::Wave::Square)), 0.002f), 0.35f));
  // A rising whoosh.
  set.launch = Keep(Synth::Gain(Synth::Envelope(Synth::Layer(Synth::Noise(0.6f, 2, 0.85f), Synth::Tone(150.0f, 600.0f, 0.6f, Synth::Wave::Triangle)), 0.08f), 0.5f));
  // A deep boom: dark noise over a falling thump.
  set.blast = Keep(Synth::Gain(Synth::Envelope(Synth::Layer(Synth::Noise(0.9f, 3, 0.95f), Synth::Tone(90.0f, 30.0f, 0.7f)), 0.005f), 1.6f));
  // A bright tick.
  set.coin = Keep(Synth::Gain(Synth::Envelope(Synth::Layer(Synth::Tone(1760.0f, 1760.0f, 0.08f), Synth::Tone(2637.0f, 2637.0f, 0.08f)), 0.002f), 0.3f));
  // Three rising notes.
  Sound fanfare;
  const float notes[] = {523.25f, 659.25f, 783.99f};
  for (int i = 0; i < 3; ++i)
    fanfare = Synth::Layer(std::move(fanfare), Synth::Envelope(Synth::Tone(notes[i], notes[i], 0.35f, Synth::Wave::Triangle), 0.01f), 0.15f * static_cast<float>(i));
  set.levelEnd = Keep(Synth::Gain(std::move(fanfare), 0.5f));
  return set;
}

float GameSounds::BlastVolume(long cubes) { return std::clamp(0.25f + static_cast<float>(std::max(0L, cubes)) / 400.0f, 0.25f, 1.0f); }

GameSounds::GameSounds(std::shared_ptr<Engine::Audio::Mixer> mixer) : mixer_(std::move(mixer)), set_(Synthesise()) {}

void GameSounds::OnEvent(const TimelineEvent& event) {
  if (!mixer_) return;
  using Kind = TimelineEvent::Kind;
  switch (event.kind) {
    case Kind::Shot: mixer_->Play(set_.shot, 0.6f); break;
    case Kind::FirstLaunch:
    case Kind::Launch: mixer_->Play(set_.launch, 0.8f); break;
    case Kind::Blast: mixer_->Play(set_.blast, BlastVolume(event.amount)); break;
    case Kind::Counter:
      // Coins of one burst land together: one tick per frame.
      if (event.frame != lastCoinFrame_) mixer_->Play(set_.coin, 0.7f);
      lastCoinFrame_ = event.frame;
      break;
    case Kind::LevelComplete: mixer_->Play(set_.levelEnd, 1.0f); break;
    default: break;
  }
}
