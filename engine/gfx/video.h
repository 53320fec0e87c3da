// Playing FLI/FLC animations over the game screen.
#pragma once

namespace gfx {

// PlayFlic: plays "flic%d.flc" (or ".fli") number `number`; `skip` says
// whether the player may end it with a key or a click.
void PlayFlic(int number, int skip);

}  // namespace gfx
