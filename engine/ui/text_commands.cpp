#include "ui/text_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "data/translation.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/raw_drawing.h"
#include "gfx/render.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "script/translation.h"
#include "ui/text_display.h"
#include "script/text_format.h"
#include "ui/text_modes.h"
#include "ui/text_window.h"

namespace ui {

namespace {

constexpr size_t kFormatLimit = 500;
// Bits of a room message's flags, tested with &, so a message can carry both: flags 3 shows it
// with the time-out and then goes on to the next number.
constexpr int kMessageContinues = 1;
constexpr int kMessageTimesOut = 2;

// Never below 1, so that DisplayAtY can divide by the multiplier even when it is still 0.
int mult_x() { return std::max(gfx::resolution_multiplier_x, 1); }
int mult_y() { return std::max(gfx::resolution_multiplier_y, 1); }

// The table pointer is tested too, because callers index script::characters straight after a true
// result.
bool character_valid(int n) { return script::characters && n >= 0 && n < data::game_definition.character_count; }
int player_number() { return data::game_definition.player_character; }

// The translated format of argument `index` formatted with the arguments
// after it; false when the script made an error.
bool formatted(const int32_t* args, int argc, int index, std::string& out) {
  if (argc <= index) {
    data::script_error("too few arguments");
    return false;
  }
  const char* format = script::script_string(args[index]);
  if (!format) return false;
  const char* translated = script::get_translation(format);
  // The text is timed by the length of the untranslated text.
  recorded_text_length = script::translated_text_length;
  return script::format_script_text(translated, args + index + 1, argc - index - 1, kFormatLimit, out);
}

// A translation that recorded a shorter text keeps the formatted length
// when formatting made it more than 3 longer.
void note_formatted_length(const std::string& text) {
  // A negative recorded length means there is none to correct. With 10 recorded, a text of 13
  // characters leaves it at 10, while one of 14 sets it to 14.
  if (recorded_text_length >= 0 && static_cast<int>(text.size()) > recorded_text_length + 3)
    recorded_text_length = static_cast<int>(text.size());
}

int32_t native_Display(const int32_t* args, int32_t argc) {
  std::string text;
  if (formatted(args, argc, 0, text)) DisplayAtY(-1, text.c_str());
  return 0;
}

int32_t native_DisplayAt(const int32_t* args, int32_t argc) {
  std::string text;
  // With too few arguments formatted is not called, so the error has to be reported here; when
  // formatted fails, it has its own ways of reporting.
  if (argc < 4 || !formatted(args, argc, 3, text)) {
    if (argc < 4) data::script_error("too few arguments");
    return 0;
  }
  int x = args[0] * mult_x(), y = args[1] * mult_y(), width = args[2] * mult_x();
  if (width <= 0) width = gfx::screen_width / 2;
  // Other negative values must not get through: show_text_window_message reads anything below -1
  // as a negated centre, so -5 would centre the box on pixel 5.
  if (x < 0) x = kCentreOnScreen;
  // Goes past DisplayAtY, so the option that turns boxes into speech has no effect on this
  // command.
  display_with_voice(x, y, width, text.c_str(), kDisplayOwnLoop, 0, false, 0);
  return 0;
}

int32_t native_DisplayTopBar(const int32_t* args, int32_t argc) {
  if (argc < 5) {
    data::script_error("too few arguments");
    return 0;
  }
  const char* title = script::script_string(args[3]);
  std::string text;
  // Both strings are fetched before the bar is touched, so a bad argument leaves its text and
  // colours as they were.
  if (!title || !formatted(args, argc, 4, text)) return 0;
  script::PlayState& s = script::play_state;
  const char* translated = script::get_translation(title);
  std::strncpy(top_bar.text, translated, sizeof top_bar.text - 1);
  // strncpy writes no NUL when the title fills the buffer, so the last byte is set by hand; a
  // longer title is cut.
  top_bar.text[sizeof top_bar.text - 1] = 0;
  // Zero or a negative value keeps the setting of an earlier bar, since these fields stay in the
  // play state.
  if (args[0] > 0) s.top_bar_y = args[0];
  if (args[1] > 0) s.top_bar_text_colour = args[1];
  if (args[2] > 0) s.top_bar_background_colour = args[2];
  top_bar.wanted = 1;
  top_bar.font = s.top_bar_font >= 0 ? s.top_bar_font : s.normal_font;
  // The height is one text line, the border above and below, and one game unit: a line of 10, a
  // border of 1 and a multiplier of 2 give 10 + 4 + 2 = 16.
  top_bar.height = gfx::font_line_height(valid_font_or_normal(s.normal_font)) +
                   s.top_bar_border_width * mult_x() * 2 + mult_x();
  DisplayAtY(s.top_bar_y, text.c_str());
  return 0;
}

void DisplayMessageBar(int y, int text_colour, int background_colour, script::ScriptString title, int n) {
  script::PlayState& s = script::play_state;
  std::strncpy(top_bar.text, script::get_translation(title.text), sizeof top_bar.text - 1);
  const std::string message = get_message_by_number(n, true);
  keep_untranslated_length();
  top_bar.text[sizeof top_bar.text - 1] = 0;
  if (y > 0) s.top_bar_y = y;
  if (text_colour > 0) s.top_bar_text_colour = text_colour;
  if (background_colour > 0) s.top_bar_background_colour = background_colour;
  top_bar.wanted = 1;
  top_bar.font = s.top_bar_font >= 0 ? s.top_bar_font : s.normal_font;
  top_bar.height = gfx::font_line_height(valid_font_or_normal(s.normal_font)) +
                   s.top_bar_border_width * mult_x() * 2 + mult_x();
  DisplayAtY(s.top_bar_y, message.c_str());
}

int32_t native_DisplaySpeech(const int32_t* args, int32_t argc) {
  if (argc < 2) {
    data::script_error("too few arguments");
    return 0;
  }
  if (!character_valid(args[0])) base::shutdown_with_message("!DisplaySpeech: invalid character specified");
  std::string text;
  if (!formatted(args, argc, 1, text)) return 0;
  // Must come before the speech call, which works out the display time while it runs.
  note_formatted_length(text);
  show_character_speech_simple(text.c_str(), true, args[0]);
  return 0;
}

int32_t native_DisplayThought(const int32_t* args, int32_t argc) {
  if (argc < 2) {
    data::script_error("too few arguments");
    return 0;
  }
  const int ch = args[0];
  if (!character_valid(ch)) base::shutdown_with_message("!DisplayThought: invalid character specified");
  std::string text;
  if (!formatted(args, argc, 1, text)) return 0;
  note_formatted_length(text);
  const data::Character& c = script::characters[ch];
  int x = -1, width = -1;
  if (data::game_definition.options[data::kOptionSpeechStyle] == 0 || c.think_view < 0) {
    width = script::play_state.thought_bubble_width * mult_x();
    x = std::max(c.x * mult_x() - gfx::viewport_x - width / 2, 0);
  }
  show_character_speech(text.c_str(), true, ch, x, -1, width, true);
  return 0;
}

void script_DisplayAtY(int y, script::ScriptString text) { DisplayAtY(y, text.text); }

void script_DisplaySpeechAt(int x, int y, int width, int character, script::ScriptString text) {
  DisplaySpeechAt(x, y, width, character, text.text);
}

void GetMessageText(int n, int32_t buffer) {
  if (script::script_address_is_null(buffer))
    base::shutdown_with_message("!String argument was null: make sure you pass a string, not an int, as a buffer");
  // A missing message is no error here and writes an empty string. Passing false also picks the
  // short limit of 200, so at most 197 characters are written.
  const std::string text = get_message_by_number(n, false);
  script::script_write_string(buffer, text.c_str());
}

// Message n drawn on the room's background, split into lines for the width
// (game units) in the font.
void RawPrintMessageWrapped(int x, int y, int width, int font, int message) {
  if (font < 0 || font >= data::game_definition.font_count)
    base::shutdown_with_message("!RawPrintMessageWrapped: invalid font specified");
  const std::string text = get_message_by_number(message, true);
  if (text.size() > 2899) base::shutdown_with_message("!RawPrintMessageWrapped: message too long");
  // The split leaves its result in the shared text_lines and text_line_count, which the next split
  // overwrites; the lines are copied from there. Only the width is scaled here, x and y go on as
  // given.
  split_text_into_lines(width * gfx::resolution_multiplier_x, font, text.c_str());
  std::vector<std::string> lines(text_lines, text_lines + text_line_count);
  gfx::raw_print_lines(x, y, font, lines);
}

// The native_ entries receive the raw arguments and check argc themselves, because their formatted
// text takes a varying number; the rest get converted arguments through script_command.
const script::ScriptCommand kTextCommands[] = {
    {"Display", &native_Display},
    {"DisplayAt", &native_DisplayAt},
    {"DisplayAtY", script::script_command<&script_DisplayAtY>},
    {"DisplayMessage", script::script_command<&DisplayMessage>},
    {"DisplayMessageAtY", script::script_command<&DisplayMessageAtY>},
    {"DisplayTopBar", &native_DisplayTopBar},
    {"DisplayMessageBar", script::script_command<&DisplayMessageBar>},
    {"DisplaySpeech", &native_DisplaySpeech},
    {"DisplaySpeechAt", script::script_command<&script_DisplaySpeechAt>},
    {"DisplayThought", &native_DisplayThought},
    {"GetMessageText", script::script_command<&GetMessageText>},
    {"SetTextWindowGUI", script::script_command<&SetTextWindowGUI>},
    {"SetSpeechFont", script::script_command<&SetSpeechFont>},
    {"SetNormalFont", script::script_command<&SetNormalFont>},
    {"SetSpeechStyle", script::script_command<&SetSpeechStyle>},
    {"SetSkipSpeech", script::script_command<&SetSkipSpeech>},
    {"RawPrintMessageWrapped", script::script_command<&RawPrintMessageWrapped>},
};

}  // namespace

script::ScriptCommandTable text_script_commands() { return kTextCommands; }

void DisplayAtY(int y, const char* text) {
  const int game_height = gfx::screen_height / mult_y();
  if (y < -1 || y >= game_height) base::shutdown_with_message("!DisplayAtY: invalid Y co-ordinate supplied");
  if (data::game_definition.options[data::kOptionDisplayAsSpeech]) {
    DisplaySpeechAt(-1, y, -1, player_number(), text);
    return;
  }
  script::PlayState& s = script::play_state;
  if (display_after_speech) {
    s.disabled_user_interface++;
    text_host().run_game_frame();
    s.disabled_user_interface--;
  }
  display_with_voice(kCentreOnScreen, y < 0 ? y : y * mult_y(), gfx::screen_width * 3 / 4,
                     script::get_translation(text), kDisplayOwnLoop, 0, false, 0);
}

void DisplayMessage(int n) { DisplayMessageAtY(n, -1); }

void DisplayMessageAtY(int n, int y) {
  std::string text = get_message_by_number(n, true);
  keep_untranslated_length();
  if (n >= data::kFirstGlobalMessage) {
    DisplayAtY(y, text.c_str());
    return;
  }
  script::PlayState& s = script::play_state;
  while (true) {
    const data::RoomMessageInfo info = data::current_room.message_infos[n];
    const int speaker = info.speaker - 1;
    if (info.speaker > 0 && character_valid(speaker)) {
      show_character_speech_simple(text.c_str(), (s.skip_speech_flags & 1) != 0, speaker);
    } else if (info.flags & kMessageTimesOut) {
      const int saved = s.skip_display_mode;
      s.skip_display_mode = 0;
      DisplayAtY(y, text.c_str());
      s.skip_display_mode = saved;
    } else {
      DisplayAtY(y, text.c_str());
    }
    if (!(info.flags & kMessageContinues) || n + 1 >= data::current_room.message_count ||
        n + 1 >= data::kMaxRoomMessages)
      break;
    n++;
    text = get_message_by_number(n, true);
    keep_untranslated_length();
  }
}

void DisplaySpeechAt(int x, int y, int width, int character, const char* text) {
  // -1 keeps its meaning (the default); other values are game units.
  const int sx = x == -1 ? -1 : x * mult_x();
  const int sy = y == -1 ? -1 : y * mult_y();
  const int sw = width == -1 ? -1 : width * mult_x();
  const char* translated = script::get_translation(text);
  keep_untranslated_length();
  show_character_speech(translated, true, character, sx, sy, sw, false);
}

void SetTextWindowGUI(int gui) {
  if (gui < -1 || gui >= data::game_definition.gui_count) base::shutdown_with_message("!SetTextWindowGUI: invalid GUI number");
  if (gui >= 0 && !data::guis[gui].is_text_window())
    base::shutdown_with_message("!SetTextWindowGUI: specified GUI is not a text window");
  int& option = data::game_definition.options[data::kOptionTextWindowGui];
  if (script::play_state.speech_textwindow_gui == option) script::play_state.speech_textwindow_gui = gui;
  option = gui;
}

void SetSpeechFont(int font) {
  if (font < 0 || font >= data::game_definition.font_count) base::shutdown_with_message("!SetSpeechFont: invalid font number.");
  // Takes effect with the next text, because the font is read from the play state whenever a text
  // is shown.
  script::play_state.speech_font = font;
}

void SetNormalFont(int font) {
  if (font < 0 || font >= data::game_definition.font_count) base::shutdown_with_message("!SetNormalFont: invalid font number.");
  script::play_state.normal_font = font;
}

void SetSpeechStyle(int style) {
  if (style < 0 || style > 3) base::shutdown_with_message("!SetSpeechStyle: must use a SPEECH_* constant as parameter");
  data::game_definition.options[data::kOptionSpeechStyle] = style;
}

void SetSkipSpeech(int mode) {
  if (mode < 0 || mode > 4) base::shutdown_with_message("!SetSkipSpeech: invalid skip mode specified (0-4)");
  base::debug_message("SkipSpeech style set to %d", mode);
  // Stored already converted to flag bits, unlike skip_display_mode, which keeps the script's
  // numbering and is converted when a box opens.
  script::play_state.skip_speech_flags = user_to_internal_skip_speech(mode);
}

}  // namespace ui
