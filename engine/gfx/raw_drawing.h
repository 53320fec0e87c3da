// Script commands that draw on, or save, the composed picture. The raw
// drawing commands on the room background join these with their own issue.
#pragma once

namespace gfx {

// SaveScreenShot: saves back_buffer with the game palette in the library's
// bitmap format that the name's extension chooses (".bmp" is appended to a
// name without a "."). The file goes into the game's directory: a name with
// a directory part, a drive or ".." is refused. 1 on success, else 0.
int SaveScreenShot(const char* file_name);

// Frees the copy of the room background that the raw drawing commands keep
// (leaving a room). Not built yet: there is no copy.
void free_raw_drawing_copy();

}  // namespace gfx
