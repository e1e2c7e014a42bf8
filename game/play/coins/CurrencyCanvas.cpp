// Wallet display and its count animation.
#include "game/play/coins/CurrencyCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/shell/data/DataManager.h"
#include "game/shell/utility/NumberExtensions.h"

namespace {

// The shown value: rounded half to even, kept in the 32-bit range.
std::int32_t Shown(float value) {
  // NaN would pass through the clamp, and casting it to an integer is undefined.
  if (!std::isfinite(value)) return 0;
  const double rounded = RoundHalfEven(static_cast<double>(value));
  // The limits are doubles because a float cannot hold 2147483647; it would round up to 2147483648
  // and overflow the cast.
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(rounded, lo, hi));
}

}  // namespace

void CurrencyCanvas::Start() {
  const std::int32_t currency = DataManager::Currency();
  if (Engine::UI::Text* label = CurrencyText) label->text = IntegerExtensions::LargeIntToString(currency);
  currencyOld = static_cast<float>(currency);
  DataManager::OnCurrencyUpdate += Engine::Delegate<>(this, &CurrencyCanvas::CurrencyUpdated);
}

void CurrencyCanvas::CurrencyUpdated() {
  // A count still running would go on writing its own values over the new ones.
  if (curTween.IsActive()) curTween.Kill();
  const auto n = static_cast<float>(DataManager::Currency());
  const float d = n - currencyOld;
  // Rises below one percent of the new value skip the count: 10000 to 10050 is 50 against 100.5
  // and shows at once, 10000 to 10200 is 200 against 102 and counts. Falls fail the first test and
  // count down.
  if (d > 0.0f && d < n / 100.0f) {
    Show(n);
    currencyOld = n;
    return;
  }
  const float from = currencyOld;
  curTween = Engine::Tween::To(
                 [from] { return from; },
                 [self = Engine::Ref<CurrencyCanvas>(this)](const float& value) {
                   if (self) self->Show(value);
                 },
                 n, kCountDuration)
                 .SetTarget(this);
  // Set when the count begins, not when it ends, so an update that interrupts it starts from the
  // old goal and not from the number on screen.
  currencyOld = n;
}

void CurrencyCanvas::Show(float value) {
  if (Engine::UI::Text* label = CurrencyText) label->text = IntegerExtensions::LargeIntToString(Shown(value));
}
