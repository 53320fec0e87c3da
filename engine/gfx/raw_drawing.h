// Script commands that draw on, or save, the composed picture. The raw
// drawing commands on the room background join these with their own issue.
#pragma once

namespace gfx {

// SaveScreenShot: saves back_buffer with the game palette in the library's
// bitmap format that the name's extension chooses (".bmp" is appended to a
// name without a "."). The file goes into the game's directory: a name with
// a directory part, a drive or ".." is refused. 1 on success, else 0.
int SaveScreenShot(const char* file_name);

}  // namespace gfx
