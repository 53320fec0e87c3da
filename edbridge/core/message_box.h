// The one message edbridge shows. It goes through a hook so that tests can
// see it: a modal box would stop an unattended run.
#pragma once

namespace edbridge {

using MessageBoxHook = void (*)(const char* text, const char* title);

// Shows an error box owned by the active window (on other systems: writes
// the message to stderr).
void show_error_message(const char* text, const char* title);

// Replaces the hook; null puts the platform's box back. Returns the old one.
MessageBoxHook set_message_box_hook(MessageBoxHook hook);

}  // namespace edbridge
