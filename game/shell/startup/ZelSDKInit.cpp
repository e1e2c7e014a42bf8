// Kit start from the first scene.
#include "game/shell/startup/ZelSDKInit.h"

#include "kit/facade/ZelSDK.h"

void ZelSDKInit::Awake() { Vantorq::HyperCasual::ZelSDK::StartZelSDK(); }
