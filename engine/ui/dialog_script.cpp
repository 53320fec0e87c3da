/*
 * Interprets a topic's byte code in one loop: a command byte, then its 16-bit operands, until a
 * command yields a topic number or one of the negative results. Command 7 hands over to the global
 * script through run_dialog_request. While that runs, dialog_request_state is not kRequestNone,
 * and RunDialog and StopDialog leave their wish in it instead of acting; run_dialog_request then
 * decodes and clears it. Option flags sit in data::dialog_topics, where the byte code and the
 * script commands both change them.
 */
#include "ui/dialog_script.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_effects.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_globals.h"
#include "script/script_runs.h"
#include "script/translation.h"
#include "ui/conversations.h"
#include "ui/text_commands.h"
#include "ui/text_display.h"
#include "ui/text_window.h"
#include "world/inventory.h"
#include "world/room.h"

namespace ui {

namespace {

// States of PlayState::dialog_request_state.
constexpr int32_t kRequestNone = 0;
constexpr int32_t kRequestRunning = 1;
constexpr int32_t kRequestStop = 2;
// One number holds both the kind of request and its argument: 105 is room 5, 12003 is topic 3.
// Rooms therefore have the values from 100 to 11999.
constexpr int32_t kRequestNewRoom = 100;    // + the room
constexpr int32_t kRequestTopic = 12000;    // + the topic

// The narrator (-1) shows the line in a box; a character says it.
void say_dialog_line(int speaker, const char* line) {
  const char* text = script::get_translation(line);
  keep_untranslated_length();
  if (speaker < 0) {
    DisplayAtY(-1, text);
  } else {
    show_character_speech_simple(text, true, speaker);
  }
}
void play_dialog_sound(int sound) { audio::PlaySound(sound); }
void add_dialog_inventory(int item) { world::AddInventory(item); }
void lose_dialog_inventory(int item) { world::LoseInventory(item); }
void give_dialog_score(int points) { GiveScore(points); }

int topic_count() { return static_cast<int>(data::dialog_topics.size()); }

// The code of one topic, read with every operand inside it.
class DialogCode {
 public:
  // The code is held by reference, so the vector must outlive the reader and stay unchanged while
  // it runs.
  DialogCode(int topic, const std::vector<uint8_t>& code) : topic_(topic), code_(code) {}
  int byte() {
    need(1);
    return code_[at_++];
  }
  int operand() {
    need(2);
    // Low byte first, and signed: the bytes 0x34 0x12 give 0x1234, and 0xFE 0xFF give -2.
    const int v = static_cast<int16_t>(code_[at_] | (code_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  // A number that is never negative (a topic).
  int unsigned_operand() { return static_cast<uint16_t>(operand()); }
  void seek(int offset) {
    at_ = static_cast<size_t>(offset);
    // Refuses an offset at or past the end before anything is read. Negative offsets have to be
    // dealt with by the caller.
    need(1);
  }

 private:
  void need(size_t n) const {
    // With 10 bytes of code and at_ at 9, one more byte is allowed but an operand, needing 11,
    // ends the game.
    if (at_ + n > code_.size())
      base::shutdown_with_messagef("!Dialog script: topic %d's code ends inside a command", topic_);
  }
  int topic_;
  const std::vector<uint8_t>& code_;
  size_t at_ = 0;
};

// Options count from 0 here and from 1 in the message. The reference lets callers change the flags
// in place; the topic must already be checked.
int32_t& option_flags(int topic, int option) {
  if (option < 0 || option >= data::kMaxDialogOptions)
    base::shutdown_with_messagef("!Dialog script: option %d does not exist in topic %d", option + 1, topic);
  return data::dialog_topics[static_cast<size_t>(topic)].option_flags[option];
}

// Gives its argument back so that the check can wrap an operand where it is read.
int checked_character(int c) {
  if (c < 0 || c >= data::game_definition.character_count || script::characters == nullptr)
    base::shutdown_with_messagef("!Dialog script: invalid character %d", c);
  return c;
}

}  // namespace

constexpr int kOnEventScoreChanged = 4;  // on_event 4: the score changed

void GiveScore(int points) {
  data::guis_changed = 1;
  script::PlayState& play = script::play_state;
  // The score holds at the ends of its range rather than wrapping.
  play.score = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(play.score) + points, INT32_MIN, INT32_MAX));
  if (points > 0 && play.score_sound > 0) audio::PlaySound(play.score_sound);
  // Runs for any call, even with 0 points, and passes the points asked for, which may be more than
  // the score could take.
  script::dispatch_on_event(kOnEventScoreChanged, points);
}

int run_dialog_script(int topic, int offset) {
  if (offset < 0) return kDialogShowOptions;
  if (topic < 0 || topic >= topic_count() || data::dialog_scripts[static_cast<size_t>(topic)].empty())
    base::shutdown_with_message("run_dialog_script: script pointer is null?");
  DialogCode code(topic, data::dialog_scripts[static_cast<size_t>(topic)]);
  code.seek(offset);
  for (;;) {
    switch (code.byte()) {
      case 1: {  // a line said
        int speaker = code.operand();
        const int line = code.operand();
        if (line < 0 || line >= static_cast<int>(data::dialog_lines.size()))
          base::shutdown_with_messagef("!Dialog script: invalid dialog line %d", line);
        // Replaced before the check, so the player's number is tested like any other. The narrator
        // is no character and skips the test.
        if (speaker == kDialogPlayer) speaker = data::game_definition.player_character;
        if (speaker != kDialogNarrator) checked_character(speaker);
        say_dialog_line(speaker == kDialogNarrator ? -1 : speaker, data::dialog_lines[static_cast<size_t>(line)].c_str());
        break;
      }
      case 2:  // option off
        // Clears the one bit only; an option off for ever stays so.
        option_flags(topic, code.operand()) &= ~kDialogOptionOn;
        break;
      case 3: {  // option on, unless it is off for ever
        int32_t& f = option_flags(topic, code.operand());
        if (!(f & kDialogOptionOffForever)) f |= kDialogOptionOn;
        break;
      }
      case 4:
        return kDialogShowOptions;
      case 5:
        return kDialogStop;
      case 6: {  // option off for ever
        int32_t& f = option_flags(topic, code.operand());
        // Command 3 respects this bit and no command here clears it, so the option cannot come
        // back on through them.
        f = (f & ~kDialogOptionOn) | kDialogOptionOffForever;
        break;
      }
      case 7: {
        const int result = run_dialog_request(code.operand());
        // From a request, kDialogShowOptions means that nothing was asked for, so the script goes
        // on with its next command.
        if (result != kDialogShowOptions) return result;
        break;
      }
      case 8:
        // Read unsigned so that a large number cannot pass for a special result: 0xFE 0xFF gives
        // 65534, where -2 would mean kDialogStop.
        return code.unsigned_operand();
      case 9:
        play_dialog_sound(code.operand());
        break;
      case 10:
        add_dialog_inventory(code.operand());
        break;
      case 11: {  // the speech view
        const int c = checked_character(code.operand());
        const int view = code.operand();
        // View 0 gives -1: no speech view.
        if (view < 0 || view > static_cast<int>(data::views.size()))
          base::shutdown_with_messagef("!Dialog script: invalid view %d", view);
        // Dialog code counts views from 1 and the character record from 0: view 5 is stored as 4.
        script::characters[c].speech_view = view - 1;
        break;
      }
      case 12:
        world::NewRoom(code.operand());
        return kDialogStop;
      case 13: {
        // Read into a variable first, because C++ does not fix the order in which two operand()
        // calls within one argument list would run.
        const int index = code.operand();
        script::SetGlobalInt(index, code.operand());
        break;
      }
      case 14:
        give_dialog_score(code.operand());
        break;
      case 15:
        return kDialogGotoPrevious;
      case 16:
        lose_dialog_inventory(code.operand());
        break;
      // Gives the same result as command 4.
      case 255:
        return kDialogShowOptions;
      default:
        base::shutdown_with_message("unknown dialog command");
    }
  }
}

int run_dialog_request(int value) {
  script::PlayState& play = script::play_state;
  // Must be set before the script runs: with kRequestNone, StopDialog would end the game and
  // RunDialog would not leave its topic here.
  play.dialog_request_state = kRequestRunning;
  script::run_script_function_int(script::global_script_instance, "dialog_request", value);
  // Copied and cleared before it is acted on, so the room change below no longer runs with a
  // request pending.
  const int32_t state = play.dialog_request_state;
  play.dialog_request_state = kRequestNone;
  if (state == kRequestStop) return kDialogStop;
  // The highest range is tested first, since a topic request such as 12003 is also above
  // kRequestNewRoom.
  if (state >= kRequestTopic) return state - kRequestTopic;
  if (state >= kRequestNewRoom) {
    world::NewRoom(state - kRequestNewRoom);
    return kDialogStop;
  }
  return kDialogShowOptions;
}

void script_RunDialog(int32_t topic) {
  if (topic < 0 || topic >= topic_count()) base::shutdown_with_message("!RunDialog: invalid topic number specified");
  script::forbid_in_rep_exec_always();
  script::PlayState& play = script::play_state;
  if (play.dialog_request_state != kRequestNone) {
    // One request per run: anything but kRequestRunning means that another was already made.
    if (play.dialog_request_state != kRequestRunning)
      base::shutdown_with_message("!NewRoom: two NewRoom/RunDiaolg/StopDialog requests within dialog");
    play.dialog_request_state = kRequestTopic + topic;
    return;
  }
  // Called from a running script, the topic is only noted in the request record and the
  // conversation does not start inside this call.
  if (script::in_script_count > 0) {
    script::request_record().dialog_topic = topic;
    return;
  }
  run_dialog(topic);
}

void script_StopDialog() {
  script::PlayState& play = script::play_state;
  if (play.dialog_request_state == kRequestNone) base::shutdown_with_message("!StopDialog: not in a dialog script");
  // Takes the place of a topic that RunDialog asked for earlier in the same request.
  play.dialog_request_state = kRequestStop;
}

namespace {

data::DialogTopic& checked_option(int32_t topic, int32_t option, const char* command) {
  if (topic < 0 || topic >= topic_count())
    base::shutdown_with_message(std::string("!") + command + ": Invalid topic number specified");
  data::DialogTopic& t = data::dialog_topics[static_cast<size_t>(topic)];
  // Scripts count options from 1. Testing both the topic's count and the array size makes option -
  // 1 a valid index for the callers.
  if (option < 1 || option > t.option_count || option > data::kMaxDialogOptions)
    base::shutdown_with_message(std::string("!") + command + ": Invalid option number specified");
  return t;
}

}  // namespace

void script_SetDialogOption(int32_t topic, int32_t option, int32_t state) {
  int32_t& f = checked_option(topic, option, "SetDialogOption").option_flags[option - 1];
  // Cleared first, so any state but 1 leaves the option off, and 1 cannot bring back one that is
  // off for ever. Other bits survive: flags 5 with state 2 become 6.
  f &= ~kDialogOptionOn;
  if (state == 1 && !(f & kDialogOptionOffForever)) f |= kDialogOptionOn;
  if (state == 2) f |= kDialogOptionOffForever;
}

int32_t script_GetDialogOption(int32_t topic, int32_t option) {
  const int32_t f = checked_option(topic, option, "GetDialogOption").option_flags[option - 1];
  // Tested first, as off for ever outranks the on bit. The results 0, 1 and 2 match the states
  // SetDialogOption takes.
  if (f & kDialogOptionOffForever) return 2;
  return (f & kDialogOptionOn) ? 1 : 0;
}

namespace {

const script::ScriptCommand kDialogCommands[] = {
    {"RunDialog", script::script_command<&script_RunDialog>},
    {"StopDialog", script::script_command<&script_StopDialog>},
    {"SetDialogOption", script::script_command<&script_SetDialogOption>},
    {"GetDialogOption", script::script_command<&script_GetDialogOption>},
};

}  // namespace

script::ScriptCommandTable dialog_script_commands() { return kDialogCommands; }

}  // namespace ui
