// The video player: FLI and FLC animations played full screen by the graphics
// library's FLI decoder, one frame after another into an 8-bit frame buffer,
// with the engine's own step after each frame that converts the frame to the
// display's depth, stretches or centres it, advances the replay stamp and
// lets the player skip. The palette and shake commands of the screen live
// here too.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

// Skip modes (flags mod 10 of PlayFlic).
constexpr int kVideoSkipNone = 0;
constexpr int kVideoSkipEscape = 1;
constexpr int kVideoSkipAnyInput = 2;

// Animations larger than this on a side are taken as damaged.
constexpr int kMaxFlicSide = 4096;

// What the structural check of an animation found.
struct FlicInfo {
  int width = 0, height = 0;
  int frames = 0;
};

// Checks an FLI or FLC file held in memory before the library decodes it:
// the header (magic, the width and height at bytes 8 and 10, 1..kMaxFlicSide),
// every frame record and chunk lying inside the file, and every packet of the
// picture and palette chunks staying inside its chunk, the picture and the
// 256 palette entries. False, with the reason in `why`, for a damaged file.
bool check_flic(const uint8_t* data, size_t size, FlicInfo& info, std::string& why);

// How one animation is shown.
struct VideoPlayback {
  int skip_mode = kVideoSkipNone;
  bool stretch = false;
};

// Plays a checked animation in memory to the end or until the player skips
// it: 0 when it ended, 1 when it was skipped, a negative library error
// otherwise. The frame step draws on `display` and asks the render host for
// the sound, the keys and the clicks.
int play_flic_memory(const uint8_t* data, const FlicInfo& info, const VideoPlayback& how, BITMAP* display);

// The frame step's picture: the 8-bit frame as it stands, or, when
// `hicolour` is given, its copy there converted through the palette in
// force; stretched over the whole display, or copied centred on it.
void show_video_frame(BITMAP* frame, BITMAP* hicolour, BITMAP* display, bool stretch);

// ---- Script commands.
// Plays "flic%d.flc", else "flic%d.fli": flags mod 10 is the skip mode,
// flags below 10 stretch it (an animation the size of the screen is never
// stretched, a larger one always). Nothing while a cutscene is skipped. A
// missing file writes "FLIC animation FLIC%d.FLC not found" to the warnings
// log; a damaged one a warning too: the game goes on either way. The palette
// in force before is set again and the pending mouse clicks are dropped.
void PlayFlic(int number, int flags);
// Ends a running SkipUntilCharacterStops and plays nothing.
void PlayVideo(const char* name, int skip, int flags);

}  // namespace gfx
