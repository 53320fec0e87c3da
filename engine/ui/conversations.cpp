/*
 * Runs a conversation from its first topic until a script result ends it. Each round runs the
 * startup entry of a newly entered topic, gathers the options that are switched on, lets the
 * player pick one or type a sentence, and runs the matching script entry, whose result names the
 * next topic. Showing the options is split into a layout computed once, a drawing pass repeated
 * when the highlight or the typed text changes, and a mouse test against the rows that pass
 * recorded. The parser box and the speech_was_shown flag are shared state: the box must be created
 * before the layout reads its height, and the flag is cleared before each script run.
 */
#include "ui/conversations.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/channels.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/overlays.h"
#include "gfx/present.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "platform/frame_clock.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/translation.h"
#include "ui/cursors.h"
#include "ui/dialog_script.h"
#include "ui/gui_draw.h"
#include "ui/gui_runtime.h"
#include "ui/text_parser.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/text_display.h"
#include "ui/text_window.h"
#include "ui/waiting_loop.h"
#include "world/room.h"

namespace ui {

namespace {

constexpr int kMaxStackedTopics = 50;
constexpr int kNoHighlight = -1;
constexpr int kHighlightColour = 14;
// Rounds of the conversation without the options shown: scripts that only
// jump between topics, or a lone option that leads back to itself, would
// never end.
constexpr int kMaxSilentTopicSwitches = 1000;

// Factors from game units to screen pixels; settings such as the option gap and the margins are
// multiplied by them before use.
int mx() { return gfx::resolution_multiplier_x; }
int my() { return gfx::resolution_multiplier_y; }

// Does no range check of its own, so run_dialog compares a topic number with topic_count() before
// it gets here.
data::DialogTopic& topic_record(int t) { return data::dialog_topics[static_cast<size_t>(t)]; }
int topic_count() { return static_cast<int>(data::dialog_topics.size()); }

int player_speech_colour() {
  const data::Character* p = script::player_character;
  return p ? p->talk_color : 15;
}

// Null when the game has no bullet; callers then draw none and reserve no indent for it.
BITMAP* bullet_sprite() {
  const int s = data::game_definition.dialog_bullet;
  return s > 0 ? gfx::sprite_cache.get(s) : nullptr;
}

// Differs from -1, which choose_option uses for "nothing chosen yet", and from the option
// positions, which start at 0.
constexpr int kParserChosen = -2;  // choose_option: the typed text was taken
constexpr int kParserHighlight = 99;
// A key that arrives as 0 and a second code is numbered 300 plus that code, so F3 (0, then 61)
// becomes 361.
constexpr int kKeyF3 = 361;

// The one-line box of parser topics, in the normal font; it belongs to no GUI.
data::GUITextBox parser_box;

// Starts from a fresh box, so text typed in an earlier round is gone. Only the height is final
// here; the position and width are filled in by draw_parser_box.
void create_parser_box(int font, int line_height) {
  parser_box = data::GUITextBox{};
  parser_box.font = font;
  parser_box.height = line_height + 4 * gfx::resolution_multiplier_y;
  parser_box.text_colour = player_speech_colour();
}

}  // namespace

// The flag is cleared first, so afterwards it tells whether this very entry showed speech;
// run_dialog relies on that when it counts silent rounds. After speech, one game frame runs with
// the interface disabled before the options can come up.
int run_dialog_entry(int topic, int offset) {
  speech_was_shown = 0;
  const int result = run_dialog_script(topic, offset);
  // A pending room change outranks whatever the script returned: the conversation ends, and no
  // further game frame is run here.
  if (world::new_room_state > 0) return kDialogStop;
  if (speech_was_shown) {
    script::play_state.disabled_user_interface++;
    update_gui_disabled_state();
    text_host().run_game_frame();
    script::play_state.disabled_user_interface--;
    update_gui_disabled_state();
    set_mouse_cursor(kModePointer);
  }
  return result;
}

// Returns the y below the last option with its gap, where the parser box goes, and records each
// option's first row in `tops`. With a line height of 10 and a gap of 2, a two-line and a one-line
// option drawn from y 100 get the tops 100 and 122, and the result is 134.
int draw_dialog_options(int x, int y, const std::vector<int>& visible, int highlighted, int width, int indent,
                        int font, int topic, std::vector<int>& tops, int line_height, int highlight_colour) {
  const int speech = player_speech_colour();
  BITMAP* bullet = bullet_sprite();
  tops.assign(visible.size(), 0);
  for (size_t i = 0; i < visible.size(); i++) {
    int colour = speech;
    // A highlight in the speech colour would not be seen, so colour 13 stands in for it.
    if (static_cast<int>(i) == highlighted) colour = highlight_colour == speech ? 13 : highlight_colour;
    gfx::set_text_colour(colour);
    const char* text = script::get_translation(topic_record(topic).option_names[visible[i]]);
    split_text_into_lines(width - indent - 8, font, text);
    tops[i] = y;
    if (bullet) gfx::draw_bitmap_at(x, y, bullet, true);
    // Numbers count the visible options, not their places in the topic, and so agree with the
    // digit keys in choose_option.
    if (data::game_option(data::kOptionNumberedOptions)) {
      char number[16];
      std::snprintf(number, sizeof number, "%d.", static_cast<int>(i) + 1);
      draw_text_outlined(x + (bullet ? bullet->w : 0) + 3, y, font, number);
    }
    // text_lines and text_line_count are shared and hold only the last text split, so an option is
    // drawn before the next one is split. Its later lines are set 9 pixels further in.
    for (int l = 0; l < text_line_count; l++) {
      draw_text_outlined(x + indent + (l > 0 ? 9 : 0), y, font, text_lines[l]);
      y += line_height;
    }
    y += data::game_option(data::kOptionDialogGap) * my();
  }
  return y;
}

namespace {

// One conversation's screen layout and choice.
struct OptionsLayout {
  int x = 0, y = 0, width = 0;  // where the options go
  int highlight_colour = kHighlightColour;
  int text_window_gui = 0;      // > 0: the options sit in that text window
  int window_x = 0, window_y = 0, window_width = 0, window_height = 0;
  int normal_gui = -1;          // >= 0: drawn over that GUI's background
  // Screen rows where the mouse can pick an option. They stay 0 for a text window, because
  // draw_pass takes them from the window it opens.
  int area_top = 0, area_bottom = 0;
};

// Wraps with the same width formula and adds the same gap as draw_dialog_options; a change to one
// must be made in the other, or the reserved height no longer fits the text.
int options_height(const std::vector<int>& visible, int topic, int width, int indent, int font, int line_height) {
  int h = 0;
  for (int o : visible) {
    split_text_into_lines(width - indent - 8, font, script::get_translation(topic_record(topic).option_names[o]));
    h += text_line_count * line_height + data::game_option(data::kOptionDialogGap) * my();
  }
  return h;
}

// A background colour of 0 means no fill and a sprite of 0 means no picture, so with both at 0
// nothing is drawn.
void draw_gui_background(int gui, int x, int y) {
  const data::GUIMain& g = data::guis[gui];
  if (g.background_colour != 0) {
    gfx::set_draw_colour(g.background_colour);
    rectfill(gfx::draw_target, x, y, x + g.width - 1, y + g.height - 1, gfx::draw_colour);
  }
  if (g.background_sprite > 0) {
    if (BITMAP* b = gfx::sprite_cache.get(g.background_sprite)) gfx::draw_bitmap_at(x, y, b, false);
  }
}

// Chooses among three places: a centred text window sized to the options, the area of a normal
// GUI, or the bottom of the screen when no valid GUI is set. The height is measured after the
// width is settled, since the width decides how many lines the texts take.
OptionsLayout lay_out(const std::vector<int>& visible, int topic, int indent, int font, int line_height, bool parser) {
  OptionsLayout l;
  const int parser_height = parser ? parser_box.height + data::game_option(data::kOptionDialogGap) * my() : 0;
  const script::PlayState& s = script::play_state;
  const int gui = data::game_option(data::kOptionDialogGui);
  const int sw = gfx::screen_width, sh = gfx::screen_height;
  if (gui > 0 && gui < data::game_definition.gui_count && data::guis[gui].is_text_window()) {
    int width = s.max_dialogoption_width * mx();
    int widest = 0;
    for (int o : visible) {
      split_text_into_lines(width - 8 - indent, font, script::get_translation(topic_record(topic).option_names[o]));
      widest = std::max(widest, text_widest_line);
    }
    // The window shrinks to its widest line but not below the minimum. With a maximum of 180, an
    // indent of 10 and a widest line of 100, the width becomes 122; a minimum of 150 then raises
    // it to 150.
    if (widest < width - 12 - indent) width = widest + 12 + indent;
    if (s.min_dialogoption_width > s.max_dialogoption_width)
      base::shutdown_with_message("!game.min_dialogoption_width is larger than game.max_dialogoption_width");
    width = std::max(width, s.min_dialogoption_width * mx());
    const int height = options_height(visible, topic, width, indent, font, line_height) + parser_height;
    l.text_window_gui = gui;
    l.window_width = width;
    l.window_height = height;
    l.window_x = sw / 2 - width / 2;
    l.window_y = sh / 2 - height / 2;
    // In this speech style, once speech has been shown in the conversation, the window moves from
    // the centre to 10 units from the right edge.
    if (data::game_option(data::kOptionSpeechStyle) == 3 && speech_shown_in_dialog) l.window_x = sw - width - 10 * mx();
    l.highlight_colour = data::guis[gui].foreground_colour;
    l.width = width;
  } else if (gui > 0 && gui < data::game_definition.gui_count) {
    // The game reset keeps GUI positions and sizes in screen pixels already.
    const data::GUIMain& g = data::guis[gui];
    l.normal_gui = gui;
    l.width = g.width - 5;
    l.x = g.x;
    const int height = options_height(visible, topic, l.width, indent, font, line_height) + parser_height;
    l.y = data::game_option(data::kOptionOptionsAtBottom) ? g.y + g.height - height : g.y;
    l.area_top = g.y;
    l.area_bottom = g.y + g.height;
  } else {
    l.width = sw - 5;
    const int height = options_height(visible, topic, l.width, indent, font, line_height) + parser_height;
    l.x = 0;
    l.y = sh - height;
    l.area_top = l.y;
    l.area_bottom = sh;
  }
  // The margin is taken off both sides, hence twice from the width. A text window is left out
  // because open_text_window supplies the offsets inside it.
  if (l.text_window_gui == 0) {
    l.width -= s.dialog_options_x * mx() * 2;
    l.x += s.dialog_options_x * mx();
    l.y += s.dialog_options_y * my();
  }
  return l;
}

// Draws one pass of the options onto `target` (a copy of the picture under
// them) and returns the options' tops.
// The parser box below the options, one gap lower, with the bullet beside it.
void draw_parser_box(int x, int y, int width, int indent, bool highlighted, int highlight_colour) {
  parser_box.x = x + indent;
  parser_box.y = y;
  parser_box.width = width - 10 * mx() - indent;
  parser_box.text_colour = highlighted ? highlight_colour : player_speech_colour();
  draw_text_box_control(parser_box);
  if (BITMAP* bullet = bullet_sprite()) gfx::draw_bitmap_at(x, y, bullet, true);
}

// Leaves tops, the area and the parser box in screen coordinates in either case, since
// choose_option compares them directly with the mouse. The earlier draw target is put back at the
// end.
void draw_pass(BITMAP* target, const OptionsLayout& l, const std::vector<int>& visible, int highlighted, int indent,
               int font, int topic, int line_height, std::vector<int>& tops, int& area_top, int& area_bottom,
               bool parser) {
  BITMAP* old = gfx::set_draw_target(target);
  if (l.text_window_gui > 0) {
    int ox = 0, oy = 0, wx = l.window_x, wy = l.window_y, w = l.window_width;
    push_screen();
    open_text_window(&ox, &oy, &wx, &wy, &w, l.window_height, l.text_window_gui);
    BITMAP* window = text_window_bitmap;
    // From here positions are relative to the window bitmap, until they are shifted after the
    // blit.
    gfx::set_draw_target(window);
    const int below = draw_dialog_options(ox, oy, visible, highlighted, l.window_width, indent, font, topic, tops,
                                          line_height, l.highlight_colour);
    if (parser)
      draw_parser_box(ox, below, l.window_width, indent, highlighted == kParserHighlight, l.highlight_colour);
    pop_screen();
    gfx::set_draw_target(target);
    if (window) {
      // The masked copy skips pixels in the mask colour, so the picture underneath shows through
      // there.
      masked_blit(window, target, 0, 0, wx, wy, window->w, window->h);
      // An option at row 5 of a window placed at y 60 becomes row 65 of the screen.
      for (int& t : tops) t += wy;
      parser_box.x += wx;
      parser_box.y += wy;
      area_top = wy + oy;
      area_bottom = wy + window->h;
      // Each pass opens a new window, so this one is freed here and the shared pointer cleared;
      // otherwise it would be left pointing at a destroyed bitmap.
      destroy_bitmap(window);
      text_window_bitmap = nullptr;
      text_window_bitmap_owned = 0;
    }
  } else {
    if (l.normal_gui >= 0) {
      draw_gui_background(l.normal_gui, data::guis[l.normal_gui].x, data::guis[l.normal_gui].y);
    } else {
      rectfill(target, 0, l.y - 1, gfx::screen_width - 1, gfx::screen_height - 1, 0);
    }
    const int below = draw_dialog_options(l.x, l.y, visible, highlighted, l.width, indent, font, topic, tops,
                                          line_height, l.highlight_colour);
    if (parser) draw_parser_box(l.x, below, l.width, indent, highlighted == kParserHighlight, l.highlight_colour);
    area_top = l.normal_gui >= 0 ? l.area_top : l.y;
    area_bottom = l.area_bottom;
  }
  gfx::set_draw_target(old);
}

// The option under mouse y, kNoHighlight when none.
int option_under(int y, const std::vector<int>& tops, int area_top, int area_bottom) {
  if (tops.empty() || y < area_top || y >= area_bottom || y < tops[0]) return kNoHighlight;
  for (size_t i = tops.size(); i-- > 0;)
    if (tops[i] <= y) return static_cast<int>(i);
  return kNoHighlight;
}

// Shows the options and waits for a choice: the chosen option's index, or
// kParserChosen when the typed text was taken.
int choose_option(int topic, const std::vector<int>& visible, int indent, int font, int line_height, bool parser) {
  const OptionsLayout layout = lay_out(visible, topic, indent, font, line_height, parser);
  BITMAP* display = gfx::back_buffer;
  if (!display) return visible.front();
  // `backup` keeps the picture without options and `work` is where a pass is composed. Starting
  // each pass from `backup` removes the previous highlight and typed text.
  BITMAP* backup = create_bitmap_ex(bitmap_color_depth(display), display->w, display->h);
  BITMAP* work = create_bitmap_ex(bitmap_color_depth(display), display->w, display->h);
  if (!backup || !work) base::shutdown_with_message("!Out of memory showing the dialog options");
  blit(display, backup, 0, 0, 0, 0, display->w, display->h);
  std::vector<int> tops;
  int area_top = 0, area_bottom = 0;
  // -3 is never a highlight value, so the first pass always draws and thereby fills tops and the
  // area before the mouse is tested against them.
  int highlighted = kNoHighlight, drawn = -3, chosen = -1;
  BITMAP* pointer_target = gfx::render_host().display();
  while (chosen == -1) {
    begin_waiting_pass(WaitingLoop::kConversationOptions);
    if (drawn != highlighted) {
      blit(backup, work, 0, 0, 0, 0, work->w, work->h);
      draw_pass(work, layout, visible, highlighted, indent, font, topic, line_height, tops, area_top, area_bottom,
                parser);
      blit(work, display, 0, 0, 0, 0, work->w, work->h);
      // The pointer is hidden before the new picture is presented and drawn again afterwards,
      // unless the game hides it. Without a display bitmap no pointer is drawn at all.
      if (pointer_target) mouse_draw(kMouseHide);
      gfx::present_screen_direct();
      gfx::set_draw_target(display);
      if (pointer_target) {
        mouse_set_draw_target(pointer_target);
        if (!script::play_state.mouse_cursor_hidden) mouse_draw(kMouseShow);
      }
      drawn = highlighted;
    } else if (pointer_target) {
      mouse_draw(kMouseMove);
    }
    bool typed = false;
    if (input_kbhit()) {
      int key = input_getch();
      if (key == 0) key = 300 + input_getch();
      if (parser) {
        const std::string last = script::play_state.last_parser_input;
        const size_t have = std::strlen(parser_box.text);
        // F3, or a space in an empty box, recalls the last sentence from the current length on:
        // with "look" typed and "look door" remembered, only " door" is added.
        if (key == kKeyF3 || (key == ' ' && have == 0)) {
          for (size_t i = have; i < last.size(); i++) text_box_key_press(parser_box, static_cast<unsigned char>(last[i]));
        } else if (key >= 32 || key == 13 || key == 8) {
          text_box_key_press(parser_box, key);
        }
        typed = true;
      } else if (key >= '1' && key <= '9' && key - '1' < static_cast<int>(visible.size())) {
        chosen = key - '1';
      }
    }
    highlighted = option_under(mouse_y, tops, area_top, area_bottom);
    // Must follow option_under, which gives the last option for all rows below its top; the box
    // lies in those rows and has to win.
    if (parser && mouse_y >= parser_box.y && mouse_y < parser_box.y + parser_box.height) highlighted = kParserHighlight;
    const bool clicked = input_mouse_click() >= 0;
    if (clicked && highlighted >= 0 && highlighted != kParserHighlight) chosen = highlighted;
    if (parser && (parser_box.activated > 0 || (clicked && highlighted == kParserHighlight))) {
      // An empty sentence is not accepted: the activation is cleared and the wait goes on.
      if (parser_box.text[0] != 0) {
        chosen = kParserChosen;
      } else {
        parser_box.activated = 0;
      }
    }
    if (typed) drawn = -2;  // the box is drawn again with its text
    // Skipped once a choice is made, so the loop is left without ending that pass.
    if (chosen == -1) end_waiting_pass();
  }
  if (pointer_target) {
    mouse_draw(kMouseHide);
    mouse_set_draw_target(gfx::back_buffer);
  }
  while (input_kbhit()) input_getch();
  destroy_bitmap(work);
  destroy_bitmap(backup);
  // The back buffer still has the options on it, since `backup` is not copied back, so the whole
  // screen is marked dirty.
  gfx::dirty_all();
  return chosen;
}

// The next topic after a result, with the goto-previous stack: -1 shows the
// options again (t stays), below -1 ends the conversation.
struct TopicStack {
  std::vector<int> topics;
  int pop() {
    if (topics.empty()) base::shutdown_with_message("!dialog script: no previous topic to return to in 'goto-previous'");
    const int t = topics.back();
    topics.pop_back();
    return t;
  }
  // When 50 topics are held a further one is dropped without an error, and a later goto-previous
  // then returns to an older topic.
  void push(int t) {
    if (static_cast<int>(topics.size()) < kMaxStackedTopics) topics.push_back(t);
  }
};

}  // namespace

// in_conversation is a counter, so each way out that returns to the caller must lower it once. The
// first startup entry is run before the loop, because goto-previous has no topic to return to
// there and ends the game.
void run_dialog(int topic) {
  script::PlayState& s = script::play_state;
  if (topic < 0 || topic >= topic_count()) base::shutdown_with_message("!RunDialog: invalid dialog number specified");
  const int font = s.normal_font;
  const int line_height = gfx::font_line_height(font);
  const int noted_cursor = current_cursor();
  s.in_conversation++;
  text_host().end_skip_until_character_stops();
  int indent = 0;
  // The indent covers the bullet and the widest one-digit number, so the texts line up whatever
  // their number.
  if (BITMAP* b = bullet_sprite()) indent += b->w + 3;
  if (data::game_option(data::kOptionNumberedOptions)) indent += gfx::font_text_width("9. ", font);
  speech_shown_in_dialog = 0;
  TopicStack stack;
  int t = topic;
  // Set before the startup result is applied: if that entry jumped to another topic, t differs
  // from `previous` and the loop runs the new topic's startup; if not, the options come up without
  // a second startup.
  int previous = t;

  auto finish = [&]() {
    set_mouse_cursor(noted_cursor);
    s.in_conversation--;
    gfx::remove_overlays_of_type(gfx::kOverlayCompleteScreen);
  };

  int result = run_dialog_entry(t, topic_record(t).startup_entry_point);
  if (result == kDialogStop) {
    gfx::remove_overlays_of_type(gfx::kOverlayCompleteScreen);
    s.in_conversation--;
    return;
  }
  if (result == kDialogGotoPrevious)
    base::shutdown_with_message("!Dialog script: goto-previous used in startup script: no previous topic");
  if (result >= 0) t = result;

  int silent_rounds = 0;
  while (t >= 0) {
    set_mouse_cursor(kModePointer);
    if (t >= topic_count()) base::shutdown_with_message("!RunDialog: invalid dialog number specified");
    if (++silent_rounds > kMaxSilentTopicSwitches)
      base::shutdown_with_message("!Dialog script: the conversation goes round without showing its options");
    if (t != previous) {
      result = run_dialog_entry(t, topic_record(t).startup_entry_point);
      previous = t;
      // goto-previous is turned into a topic number first, so the tests below treat it as an
      // ordinary jump. The topic being left is pushed too: after 3 jumps to 7, going back from 7
      // pops 3 and pushes 7.
      if (result == kDialogGotoPrevious) result = stack.pop();
      if (result == kDialogStop) break;
      if (result >= 0) {
        stack.push(t);
        t = result;
        continue;
      }
    }
    text_host().render_frame();
    const bool parser = (topic_record(t).topic_flags & kDialogTopicParser) && s.no_dialog_parser == 0;
    if (parser) create_parser_box(font, line_height);
    std::vector<int> visible;
    const data::DialogTopic& rec = topic_record(t);
    // The stored count is clamped so that the loop cannot run past the option arrays.
    const int options = std::clamp<int>(rec.option_count, 0, data::kMaxDialogOptions);
    for (int o = 0; o < options; o++) {
      if (rec.option_flags[o] & kDialogOptionOn) {
        check_font_characters(rec.option_names[o], font);
        visible.push_back(o);
      }
    }
    if (visible.empty()) base::shutdown_with_message("!DoDialog: all options have been turned off");
    int choice = 0;
    // A lone option without a parser is taken without being shown, as position 0. The silent-round
    // count is not reset in that case, which is how an option leading back to itself is caught.
    if (visible.size() > 1 || parser) {
      choice = choose_option(t, visible, indent, font, line_height, parser);
      silent_rounds = 0;
    }
    if (choice == kParserChosen) {
      // The typed sentence is parsed for "dialog_request", which gets the topic.
      std::snprintf(s.last_parser_input, sizeof s.last_parser_input, "%s", parser_box.text);
      char sentence[sizeof parser_box.text];
      std::snprintf(sentence, sizeof sentence, "%s", parser_box.text);
      int32_t count = 0;
      int16_t groups[kMaxParsedWords + 1];
      parse_sentence(data::game_definition.dictionary.get(), sentence, &count, groups, s.bad_parsed_word, nullptr, 0);
      s.parsed_word_count = count;
      std::copy(groups, groups + count, s.parsed_words);
      // run_dialog_request does not pass through run_dialog_entry, so clearing the flag and
      // running a frame after speech are repeated here.
      speech_was_shown = 0;
      result = run_dialog_request(t);
      if (speech_was_shown) {
        s.disabled_user_interface++;
        update_gui_disabled_state();
        text_host().run_game_frame();
        s.disabled_user_interface--;
        update_gui_disabled_state();
      }
      if (result == kDialogGotoPrevious) result = stack.pop();
      if (result == kDialogStop) break;
      if (result >= 0) {
        stack.push(t);
        t = result;
      }
      // A typed sentence has no option to speak or entry to run; a result that names no topic
      // shows the same topic's options again.
      continue;
    }
    // Converts the position on screen to the topic's option index: with options 0 and 3 visible,
    // position 1 is option 3.
    const int chosen = visible[static_cast<size_t>(choice)];
    if (!(rec.option_flags[chosen] & kDialogOptionNoSpeak) && script::player_character) {
      const char* said = script::get_translation(rec.option_names[chosen]);
      keep_untranslated_length();
      show_character_speech_simple(said, true, data::game_definition.player_character);
      silent_rounds = 0;
    }
    result = run_dialog_entry(t, rec.entry_points[chosen]);
    // Speech counts as progress the player can see, so only rounds with neither speech nor options
    // shown add up to the limit.
    if (speech_was_shown) silent_rounds = 0;
    if (result == kDialogGotoPrevious) result = stack.pop();
    if (result == kDialogStop) break;
    if (result >= 0) {
      stack.push(t);
      t = result;  // entered with its startup entry at the top of the loop
    }
  }
  // Reached by every break above; it restores the cursor noted at the start, which the rounds
  // replaced with the pointer.
  finish();
}

}  // namespace ui
