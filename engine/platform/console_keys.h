// Key waits on the text console, for the prompts start-up shows before any
// graphics mode exists (the window's keyboard sees nothing until then).
#pragma once

namespace platform {

// Reads one key from standard input, unbuffered and unechoed when it is a
// terminal. Returns at once, with -1, when standard input is not a terminal
// or has ended, so that runs without a player never block.
int wait_key();

}  // namespace platform
