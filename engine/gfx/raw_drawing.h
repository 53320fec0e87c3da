// Script commands that draw on the current frame of the room background, or
// save the composed picture. What they draw lands in the room's background
// bitmap, so it stays until the room is loaded again; each marks the whole
// screen dirty so that it shows at the next frame, sets the modified flag of
// the frame it drew on (PlayState::bg_frame_modified) and leaves draw_target
// as it found it. Coordinates and sizes are game units, multiplied by the
// resolution multipliers. Without a room on show they do nothing.
//
// Values from scripts are checked: coordinates and sizes outside
// -kRawCoordinateLimit..kRawCoordinateLimit are the script error
// "!<command>: coordinates out of range", so that the library's clipping
// arithmetic never overflows and a circle never takes forever.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

constexpr int kRawCoordinateLimit = 10000;
// A resized image larger than this in screen pixels on a side is refused.
constexpr int kRawMaxResizedSide = 8192;

// SaveScreenShot: saves back_buffer with the game palette in the library's
// bitmap format that the name's extension chooses (".bmp" is appended to a
// name without a "."). The file goes into the game's directory: a name with
// a directory part, a drive or ".." is refused. 1 on success, else 0.
int SaveScreenShot(const char* file_name);

// The copy RawSaveScreen keeps (null when none); saved games store it.
BITMAP* raw_saved_screen();
// Replaces the copy (restoring a saved game); the drawing layer owns it then.
void set_raw_saved_screen(BITMAP* copy);
// Frees the copy (leaving a room).
void free_raw_drawing_copy();

void RawSaveScreen();
// Without a saved copy: the warning "RawRestoreScreen: unable to restore,
// since the screen hasn't been saved previously." and nothing else.
void RawRestoreScreen();
// The saved copy tinted towards (red, green, blue) at `opacity` percent:
// 0..255 each and 1..100, else the fatal error "!RawRestoreScreenTinted:
// invalid parameter. R,G,B must be 0-255, opacity 1-100".
void RawRestoreScreenTinted(int red, int green, int blue, int opacity);
// Another background frame over the current one: transparency 0 copies it,
// 1..99 blends it. Fatal for a frame that is not there, a transparency
// outside 0..99, an 8-bit frame, or the current frame itself.
void RawDrawFrameTransparent(int frame, int transparency);
void RawClearScreen(int colour);
void RawSetColor(int colour);
// 0..255 each, else the fatal error "!RawSetColorRGB: colour values must be 0-255".
void RawSetColorRGB(int red, int green, int blue);
// `text` translated and formatted already: drawn outlined in the normal
// font, in the raw colour, without a text background. On an 8-bit
// background a raw colour of 256 or more draws in colour 1 with the warning
// "RawPrint: Attempted to use hi-color on 256-col background".
void RawPrint(int x, int y, const char* text);
// RawPrint's text is cut at this many characters.
constexpr size_t kRawPrintLimit = 500;

// Lines already split, each drawn outlined in `font` one line height below
// the one before, from (x, y) in game units (RawPrintMessageWrapped, whose
// text and layout come from the text display).
void raw_print_lines(int x, int y, int font, const std::vector<std::string>& lines);
// Sprite 0..14999 with an image, else the fatal error "!RawDrawImage: invalid
// sprite slot number specified"; drawn at the pending transparency.
void RawDrawImage(int x, int y, int sprite);
// Transparency 0..100 (percent), else the fatal error
// "!RawDrawImageTransparent: invalid transparency setting"; 100 draws nothing.
void RawDrawImageTransparent(int x, int y, int sprite, int transparency);
// The sprite stretched to width x height game units; 0 or below draws
// nothing. The sprite's depth must be the background's.
void RawDrawImageResized(int x, int y, int sprite, int width, int height);
// A line as thick as the multipliers: drawn once per pixel offset (i, j)
// of the multiplied game unit.
void RawDrawLine(int x1, int y1, int x2, int y2);
// A filled circle of radius x the horizontal multiplier (a negative radius
// draws nothing).
void RawDrawCircle(int x, int y, int radius);
// A filled rectangle covering whole game units, corners included.
void RawDrawRectangle(int x1, int y1, int x2, int y2);
void RawDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3);

}  // namespace gfx
