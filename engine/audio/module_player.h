// The tracker-module player: MOD, XM, S3M (and IT) files rendered by libxmp
// into an audio stream of the graphics library. Like the kit it stands in
// for, it plays one module at a time; the stream is refilled only by
// module_poll, which the channel polling calls on every pass.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

struct Module;

// 0 when the player is ready.
int install_module_player();
void remove_module_player();
bool module_player_installed();

// A module from the bytes of its file; null (with the reason) when libxmp
// does not take it or the player is not installed.
Module* load_module(const uint8_t* data, size_t size, const char** why = nullptr);
// Reads the file through the archive-aware open, then as load_module.
Module* load_module_file(const char* name);
// Starts `m` from its start (stopping any other module); `loop` non-zero
// plays it forever. False when no stream could be had.
bool play_module(Module* m, int loop);
void stop_module();
// True while a module plays and has not reached its end.
bool module_is_playing();
// Jumps the playing module to pattern-order position `order`.
void module_goto_order(int order);
// The playing module's pattern-order position; -1 when none plays.
int module_order();
// Volume 0..255 of the module's stream.
void module_set_volume(int volume);
// Stops it when it plays, then frees it.
void destroy_module(Module* m);
// Refills the playing module's stream.
void module_poll();

}  // namespace audio
