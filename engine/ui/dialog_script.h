// Dialog scripts: the compiled code of a conversation's topics, run from an
// entry point (the topic's startup entry or an option's), and the requests a
// dialog script makes of the global script's "dialog_request".
#pragma once

#include <cstdint>

#include "script/script_api.h"

namespace ui {

// What running an entry gives besides a topic number (0 or more: go to it).
constexpr int kDialogShowOptions = -1;
constexpr int kDialogStop = -2;
constexpr int kDialogGotoPrevious = -4;

// Speakers of a dialog line besides character numbers.
constexpr int kDialogNarrator = 999;
constexpr int kDialogPlayer = 998;

// Option flags of a topic record.
constexpr int32_t kDialogOptionOn = 1;
constexpr int32_t kDialogOptionOffForever = 2;
constexpr int32_t kDialogOptionNoSpeak = 4;

// Topic flags.
constexpr int32_t kDialogTopicParser = 1;

// Adds points to the score (negative takes them away): the GUIs redraw, a
// gain plays the game's score sound, and on_event 4 (score changed) runs.
void GiveScore(int points);

// Runs topic `topic`'s dialog script from byte `offset` until a command
// returns: kDialogShowOptions, kDialogStop, kDialogGotoPrevious or a topic.
// A negative offset gives kDialogShowOptions at once.
int run_dialog_script(int topic, int offset);

// Runs "dialog_request"(value) in the global script: kDialogStop after
// StopDialog or a room change it asked for, a topic after RunDialog, else
// kDialogShowOptions.
int run_dialog_request(int value);

// Script commands.
void script_RunDialog(int32_t topic);
void script_StopDialog();
void script_SetDialogOption(int32_t topic, int32_t option, int32_t state);
int32_t script_GetDialogOption(int32_t topic, int32_t option);

script::ScriptCommandTable dialog_script_commands();

}  // namespace ui
