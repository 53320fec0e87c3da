// The script commands that change the palette on show and shake the screen.
// In a hi-colour game the palette drives only 8-bit pictures, so each palette
// command first marks the whole screen dirty to redraw them.
#pragma once

namespace gfx {

// Index 0..255, else the script error "!SetPalRGB: index must be 0-255"; the
// game palette entry := (red, green, blue) (0..63 each) and that entry is
// applied.
void SetPalRGB(int index, int red, int green, int blue);
// Start and end 0..255, else the fatal error "!CyclePalette: start and end
// must be 0-255". end > start: entries start..end rotate towards lower
// indices (entry start takes the colour of start + 1, entry end the old
// colour of start); otherwise entries end..start rotate towards higher ones
// (each takes the colour of the entry before it, entry end the old colour of
// start). The changed range is applied.
void CyclePalette(int start, int end);
// Unless a cutscene is skipped, the whole game palette is applied.
void UpdatePalette();
// Ends a running SkipUntilCharacterStops; nothing while a cutscene is
// skipped. The display jumps down by `amount` game units and back 20 times,
// 50 ms a step, polling the sound; the game stands still meanwhile.
void ShakeScreen(int amount);
// Delay 1 or less: the fatal error "!ShakeScreenBackground: invalid delay
// parameter". Stores the delay (frames per period), the amount (game units)
// and the length (frames); presenting shakes and the game frame counts down.
void ShakeScreenBackground(int delay, int amount, int length);

// The wait between two steps of ShakeScreen (50 ms); tests replace it.
extern void (*shake_step_wait)(int milliseconds);

}  // namespace gfx
