// Sequence creation.
#include "engine/tween/Tween.h"

namespace Engine::Tween {

// The duration starts at 0 and grows as items are added.
Sequence NewSequence() { return Sequence(detail::Start(std::make_shared<detail::SequenceCore>(), 0.0f, nullptr)); }

}  // namespace Engine::Tween
