// General script commands of the engine core that belong to no game-world,
// interface or audio topic.
#pragma once

#include <functional>

namespace core {

// The built-in quit dialog (between the built-in dialog's begin and end
// steps): true when the player confirms. The standard dialogs install it;
// while none is installed a quit that asks goes ahead.
extern std::function<bool()> quit_confirm_dialog;

// QuitGame(ask): with ask non-zero the quit dialog asks first and a "no"
// returns; otherwise the program ends with "|You have exited.".
void QuitGame(int ask);

// Random(max): 0 to max from the engine's generator (which replays seed);
// a negative max, which has no such range, gives 0.
int Random(int max);

}  // namespace core
