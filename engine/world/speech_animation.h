// Speech animation, blinking and text timing: who is talking in the room, the
// frames of a talking character, and the timers of the texts on screen.
#pragma once

namespace world {

// The character whose speech is shown in the room now, -1 none.
int speaking_character();
// True while a voice clip plays on the speech channel.
bool speech_voice_playing();
// The next frame of the talking character from its text, with the frames it
// is shown for in `delay`.
int next_lipsync_frame(int* delay);
// Each frame: the time-outs of screen overlays and the text timer.
void update_overlay_and_text_timers();
// Each frame: the speech portrait's talking and blinking frames.
void update_speech_portrait();

}  // namespace world
