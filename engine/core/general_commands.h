// General script commands of the engine core that belong to no game-world,
// interface or audio topic.
#pragma once

#include <functional>

#include "script/script_api.h"
#include "ui/dialog_script.h"

namespace core {

// QuitGame(ask): with ask non-zero the quit dialog asks first and a "no"
// returns; otherwise the program ends with "|You have exited.".
void QuitGame(int ask);

// Random(max): 0 to max from the engine's generator (which replays seed);
// a negative max, which has no such range, gives 0.
int Random(int max);

// Blocking waits on PlayState::wait_counter (16 bits): WaitKey and
// WaitMouseKey give 1 when a key (or a click) ended the wait early.
void Wait(int frames);
int WaitKey(int frames);
int WaitMouseKey(int frames);

// The game speed and options.
void SetGameSpeed(int fps);
int GetGameSpeed();
int SetGameOption(int option, int value);
int GetGameOption(int option);
using ui::GiveScore;
void SetMultitaskingMode(int mode);
void Debug(int command, int data);

// Timers 1..20, the clock.
void SetTimer(int timer, int frames);
int IsTimerExpired(int timer);
int GetTime(int what);
int GetRawTime();

// The string commands on script string buffers.
int StringToInt(const char* text);
int StrGetCharAt(const char* text, int index);
// These take script addresses; destinations are cut to their limit (200, or
// 30 inside a character record) and an address at or below 4096 ends the
// game.
void StrSetCharAt(int32_t address, int32_t index, int32_t character);
void StrCat(int32_t dest, int32_t src);
void StrCopy(int32_t dest, int32_t src);
int32_t StrContains(int32_t haystack, int32_t needle);
void StrToLowerCase(int32_t address);
void StrToUpperCase(int32_t address);

script::ScriptCommandTable general_script_commands();

}  // namespace core
