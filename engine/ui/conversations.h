// Conversations: a dialog topic's options, the player's choice and the
// topic's script.
#pragma once

#include <vector>

namespace ui {

// Runs the conversation of `topic` until it ends (DoDialog).
void run_dialog(int topic);

// Runs topic `topic`'s script from `offset` as a conversation does: the
// script's result, or kDialogStop when a room was entered meanwhile; after a
// speech one game frame runs with the interface disabled.
int run_dialog_entry(int topic, int offset);

// Draws the visible options (option indices, in order) from (x, y); records
// each option's top y in `tops` and returns the y below the last one.
int draw_dialog_options(int x, int y, const std::vector<int>& visible, int highlighted, int width, int indent,
                        int font, int topic, std::vector<int>& tops, int line_height, int highlight_colour);

}  // namespace ui
