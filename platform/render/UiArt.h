// UiArt: the game's interface pictures, drawn by our own code as anti-aliased vector shapes
// (signed distances) so that no outside art is needed: a ring crosshair, a round coin, a hand,
// a launch button with a missile on it, a wallet, the joystick's base and knob, and white
// rounded shapes for bars, buttons and panels that their images tint.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/rendering/Texture.h"

namespace Engine::Render {

class RenderHost;

// Every picture by sprite name, `size` pixels square (bars are four times wider).
std::map<std::string, std::shared_ptr<const Texture2D>> DrawUiArt(int size = 128);
// Makes every picture known to the renderer under its sprite name: from the PNG files in the
// data folder's "ui-art" folder where they are (see UiArtFiles.h), drawn otherwise.
void RegisterUiArt(RenderHost& host, int size = 128);

}  // namespace Engine::Render
