// DemolishProgress: named anchor of the demolition bar's screen object; no behaviour.
#pragma once

#include "engine/core/Component.h"

class DemolishProgress : public Engine::Component {};
