// The script interface on fuzzed calls: a small game made with testkit runs
// in the real engine (on a virtual X display), and the fuzzer's bytes choose
// commands of the registered table and their arguments (numbers in and out
// of range, strings, buffers, numbers of things that exist and do not),
// calling them one after the other with a game frame run between calls.
// Ending with one of the engine's fatal errors is a valid outcome: the
// harness catches the end and starts the game again. A sanitizer report, a
// signal or a hang is a finding.
//
// Blocking commands (Wait, boxes, conversations, walks with waiting) wait
// for frame-clock ticks; the harness's clock gives every input a budget of
// ticks and ends the input when it is spent, so no blocking loop can hang
// the harness. ShakeScreen waits by the wall clock (two seconds a call) and
// is left out. The engine runs in the game's folder, so corpus and artifact
// paths given to this target must be absolute.
#include <allegro.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "core/engine_wiring.h"
#include "core/game_frame.h"
#include "core/game_load.h"
#include "core/script_interface.h"
#include "core/startup.h"
#include "data/gui.h"
#include "platform/frame_clock.h"
#include "script/script_memory.h"
#include "script/script_runs.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_dir.h"
#include "testkit/archive_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/wfn_writer.h"

namespace {

// Frame-clock ticks an input may use: each game frame and each pass of a
// blocking loop takes one.
constexpr long kTickBudget = 300;
constexpr int kMaxCalls = 48;
constexpr int kArgs = 9;

struct TickBudgetSpent {};

// Every wait gets its tick at once; past the budget the input ends.
class BudgetClock : public platform::FrameClock {
 public:
  bool install(int period_ms) override {
    period_ = period_ms;
    return true;
  }
  void remove() override {}
  void idle() override {
    if (++ticks > budget) throw TickBudgetSpent{};
    platform::frame_timer_tick();
  }
  int period_ms() const override { return period_; }
  long ticks = 0, budget = LONG_MAX;

 private:
  int period_ = 25;
};
BudgetClock clock_;
std::string g_game_file;  // the game's own file, which RunQAVGame may have replaced

struct Command {
  const char* name;
  script::ScriptNativeFn fn;
};

const std::vector<Command>& commands() {
  static const std::vector<Command> all = [] {
    std::vector<Command> v;
    for (const script::ScriptCommandTable& t : core::script_interface_tables())
      for (const script::ScriptCommand& c : t)
        if (std::strcmp(c.name, "ShakeScreen") != 0) v.push_back({c.name, c.fn});
    return v;
  }();
  return all;
}

// The game: two characters in room 2 with a view of two loops, three items,
// a GUI with one control of each kind, two dialog topics, room messages, an
// object, a hotspot and a region.
void write_game(const std::string& dir) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 1;
  // Rooms change at once: fades wait for the display's retrace.
  game.header.options[data::kOptionStartTransition] = 1;
  game.views.push_back(testkit::make_view(2, 3, 1));
  game.views.push_back(testkit::make_view(1, 2, 2));
  game.characters.resize(2);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  game.characters[1] = testkit::make_character("Other", "cOther", 2, 200, 150);
  game.items = {testkit::make_item("", 0), testkit::make_item("Key", 2), testkit::make_item("Coin", 3)};
  game.header.inventory_count = 3;
  game.sprite_flags.assign(4, 0);
  game.messages[500] = "A global message.";
  game.dialogs.resize(2);
  game.dialog_lines = {"Hello", "Bye"};
  game.variables = {{"Door", 1}, {"Lamp", 0}};
  testkit::GuiBlockSpec& g = game.gui;
  data::GUIMain bar = testkit::make_gui("GUI0", 0, 0, 320, 40);
  for (int type = data::kGuiButton; type <= data::kGuiListBox; type++) testkit::add_control(bar, type, 0);
  g.guis = {bar, testkit::make_gui("GUI1", 40, 60, 200, 80, 1)};
  g.buttons.resize(1);
  g.buttons[0].text = "Ok";
  g.labels.resize(1);
  g.labels[0].text = "@SCORE@ @OVERHOTSPOT@";
  g.inventory_windows.resize(1);
  g.sliders.resize(1);
  g.sliders[0].width = 60;
  g.text_boxes.resize(1);
  g.list_boxes.resize(1);
  g.list_boxes[0].items = {"one", "two"};

  testkit::RoomSpec room = testkit::minimal_room();
  room.messages = {{"You are here."}, {"And here."}};
  room.objects.resize(2);
  room.objects[0].sprite = 1, room.objects[0].x = 100, room.objects[0].y = 120;
  room.objects[1].sprite = 2, room.objects[1].x = 150, room.objects[1].y = 160, room.objects[1].on = 0;
  room.hotspot_mask.pixels.assign(320 * 200, 0);
  room.region_mask.pixels.assign(320 * 200, 0);
  for (int y = 100; y < 180; y++)
    for (int x = 200; x < 260; x++) room.hotspot_mask.pixels[y * 320 + x] = 1;
  for (int y = 0; y < 200; y++)
    for (int x = 120; x < 140; x++) room.region_mask.pixels[y * 320 + x] = 1;
  room.hotspots.resize(2);
  room.hotspots[1].walk_x = 220, room.hotspots[1].walk_y = 170;
  room.regions.resize(2);

  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)},
                   testkit::SpriteImage{1, 8, 20, std::vector<uint8_t>(160, 9)},
                   testkit::SpriteImage{1, 6, 6, std::vector<uint8_t>(36, 5)},
                   testkit::SpriteImage{1, 5, 3, std::vector<uint8_t>(15, 3)}};

  testkit::write_file(dir + "/mwsetup.cfg", testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room2.zol", testkit::write_room_file(room));
  archive.add("qavfnt0.wfn", testkit::build_wfn(testkit::patterned_wfn(6, 8)));
  testkit::write_archive(dir, "mw2game.qav", archive);
}

void start_engine() {
  static bool started = false;
  if (started) return;
  const std::string dir = fuzz_scratch_dir() + "/game";
  std::string cmd = "mkdir -p '" + dir + "'";
  if (std::system(cmd.c_str()) != 0 || chdir(fuzz_scratch_dir().c_str()) != 0) __builtin_trap();
  write_game(dir);
  if (chdir(dir.c_str()) != 0) __builtin_trap();
  platform::set_frame_clock(&clock_);
  core::install_engine_wiring();
  char program[] = "engine";
  char* argv[] = {program, nullptr};
  if (core::engine_start(1, argv) != core::kEngineStarted) {
    std::fprintf(stderr, "fuzz_script_interface: the test game did not start (is there a display?)\n");
    __builtin_trap();
  }
  base::set_throwing_exit_handler();
  core::exited_properly = 1;
  g_game_file = core::game_file_path;
  // The library shuts down at exit before the engine's static records would
  // free their bitmaps: the process ends without running them (the handler
  // runs first, being registered last).
  std::atexit([] {
    std::fflush(nullptr);
    std::_Exit(0);
  });
  started = true;
}

// After an input that ended inside a frame or a blocking loop, the waits and
// script runs it left behind are dropped, and what RunQAVGame asked for (a
// game file, a slot to restore) is forgotten; then the game starts again
// from its file, as a switch to the same game does.
void restart_game() {
  core::game_file_path = g_game_file;
  core::restore_after_switch_slot = -1;  // a restore asked for with a switch is not followed either
  core::reset_game_frame();
  script::in_script_count = 0;
  script::current_executing_script = nullptr;
  core::run_game_request = 0;
  core::run_qav_game(0);
}

class Input {
 public:
  Input(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool more() const { return at_ < n_; }
  uint8_t u8() { return at_ < n_ ? p_[at_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
  int32_t i32() { return static_cast<int32_t>(static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16); }

 private:
  const uint8_t* p_;
  size_t n_, at_ = 0;
};

// Script-memory blocks for one call's strings and buffers.
class CallMemory {
 public:
  ~CallMemory() {
    for (uint32_t a : blocks_) script::script_memory().release(script::ScriptPool::General, a);
  }
  int32_t text(const std::string& s, uint32_t size) {
    const uint32_t a = script::script_memory().allocate(script::ScriptPool::General, size);
    if (a == 0) return 0;
    blocks_.push_back(a);
    std::memcpy(script::script_memory().host(a), s.data(), std::min<size_t>(s.size(), size - 1));
    return static_cast<int32_t>(a);
  }

 private:
  std::vector<uint32_t> blocks_;
};

// A file name or text from the input: letters, digits and a few marks that
// format strings use; never a path.
std::string fuzzed_text(Input& in) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789.%_ ";
  const int n = in.u8() % 24;
  std::string s;
  for (int i = 0; i < n; i++) s += kChars[in.u8() % (sizeof kChars - 1)];
  return s;
}

int32_t argument(Input& in, CallMemory& mem) {
  static const char* const kTexts[] = {"", "a", "Hello", "%d %s %x %n %s", "GUI0", "cPlayer", "Door", "flic1",
                                       "test.dat"};
  const uint8_t kind = in.u8();
  switch (kind % 16) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return -1;
    case 4: return static_cast<int8_t>(in.u8());
    case 5: return INT_MIN;
    case 6: return INT_MAX;
    case 7: return in.i32();
    case 8: return mem.text(kTexts[in.u8() % (sizeof kTexts / sizeof kTexts[0])], 512);
    case 9: return mem.text(std::string(in.u8() % 2 ? 300 : 199, 'x'), 512);  // long texts, a full buffer
    case 10: return mem.text(fuzzed_text(in), 512);
    case 11: return 100 + in.u8() % 4;     // objects' numbers for characters
    case 12: return 1000 + in.u8() % 24;   // things by number
    case 13: return in.u8() % 2 ? 4096 : 4097;  // "no string", and just above it
    case 14: return static_cast<int32_t>(in.u8() % 2 ? script::kScriptMemoryEnd - 2 : script::kNativeHandleBase);
    default: return 10000 + in.u8() % 3;  // room variables
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_engine();
  Input in(data, size);
  const std::vector<Command>& table = commands();
  clock_.ticks = 0;
  clock_.budget = kTickBudget;
  // The game must start again whatever the input before did: a start that
  // fails or blocks means an input left state behind, which is a finding too.
  try {
    restart_game();
  } catch (const TickBudgetSpent&) {
    std::fprintf(stderr, "fuzz_script_interface: starting the game again blocked\n");
    __builtin_trap();
  } catch (const base::EngineExit& e) {
    char cwd[4096] = "?";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    std::fprintf(stderr, "fuzz_script_interface: the game did not start again: %s (in %s, game file %s)\n",
                 e.message.c_str(), cwd, core::game_file_path.c_str());
    __builtin_trap();
  }
  clock_.ticks = 0;
  try {
    for (int calls = 0; calls < kMaxCalls && in.more(); calls++) {
      const Command& c = table[in.u16() % table.size()];
      CallMemory mem;
      int32_t args[kArgs];
      for (int32_t& a : args) a = argument(in, mem);
      c.fn(args, kArgs);
      core::game_cycle_with_wait();
      core::run_game_request = 0;  // a switch to another game is not followed
    }
  } catch (const base::EngineExit&) {
  } catch (const TickBudgetSpent&) {
  }
  clock_.budget = LONG_MAX;
  return 0;
}

namespace {

// One call in the input's own coding: the command by name, then arguments
// as (kind, extra byte) pairs.
void add_call(std::vector<uint8_t>& out, const char* name, std::vector<std::pair<int, int>> args) {
  const std::vector<Command>& table = commands();
  size_t index = 0;
  while (index < table.size() && std::strcmp(table[index].name, name) != 0) index++;
  if (index == table.size()) return;
  out.push_back(static_cast<uint8_t>(index & 0xFF));
  out.push_back(static_cast<uint8_t>(index >> 8));
  args.resize(kArgs, {0, 0});
  for (const auto& a : args) {
    out.push_back(static_cast<uint8_t>(a.first));
    if (a.first == 4 || a.first >= 8) out.push_back(static_cast<uint8_t>(a.second));
  }
}

}  // namespace

void qav_fuzz_seeds(SeedSink& sink) {
  std::vector<uint8_t> s;
  // Calls that found faults, kept as seeds (written by name, so that they
  // keep their meaning when the table grows).
  add_call(s, "MoveCharacterStraight", {{1, 0}, {0, 0}, {5, 0}});  // the line test overflowed
  sink.add(s);
  s.clear();
  add_call(s, "GiveScore", {{6, 0}});  // the score overflowed
  add_call(s, "GiveScore", {{6, 0}});
  sink.add(s);
  s.clear();
  add_call(s, "CreateTextOverlay", {{6, 0}, {5, 0}, {6, 0}, {0, 0}, {1, 0}, {8, 2}});  // a box 2^31 wide
  sink.add(s);
  s.clear();
  add_call(s, "SetCharacterIdle", {{0, 0}, {5, 0}, {1, 0}});  // view - 1 overflowed
  sink.add(s);
  s.clear();
  // The lowest int as a text box's colour and as a speech's place: negating
  // it overflowed.
  add_call(s, "CreateTextOverlay", {{4, 10}, {4, 10}, {4, 100}, {0, 0}, {5, 0}, {8, 2}});
  add_call(s, "DisplaySpeechAt", {{5, 0}, {4, 20}, {4, 100}, {0, 0}, {8, 2}});
  sink.add(s);
  s.clear();
  // A GUI at the lowest int: the mouse's place relative to it overflowed.
  add_call(s, "SetGUIPosition", {{0, 0}, {5, 0}, {0, 0}});
  add_call(s, "Wait", {{1, 0}});
  sink.add(s);
  s.clear();
  // Facing a place at the lowest int: the distance to it overflowed.
  add_call(s, "FaceLocation", {{0, 0}, {5, 0}, {0, 0}});
  sink.add(s);
  s.clear();
  add_call(s, "GiveScore", {{1, 0}});
  add_call(s, "MoveCharacter", {{0, 0}, {4, 100}, {4, 120}});
  add_call(s, "AnimateObject", {{0, 0}, {0, 0}, {1, 0}, {1, 0}});
  add_call(s, "SetGUIPosition", {{0, 0}, {6, 0}, {5, 0}});
  sink.add(s);
  s.clear();
  add_call(s, "Display", {{8, 2}});
  sink.add(s);
  s.clear();
  add_call(s, "StrFormat", {{9, 0}, {8, 3}, {5, 0}});
  add_call(s, "GetLocationName", {{6, 0}, {5, 0}, {9, 0}});
  add_call(s, "Wait", {{6, 0}});
  sink.add(s);
  s.clear();
  add_call(s, "SetObjectView", {{0, 0}, {1, 0}});
  add_call(s, "AnimateObjectEx", {{0, 0}, {0, 0}, {6, 0}, {1, 0}, {0, 0}, {1, 0}});
  sink.add(s);
  s.clear();
  add_call(s, "RunDialog", {{0, 0}});
  add_call(s, "InputBox", {{8, 2}, {9, 0}});
  sink.add(s);
  // A longer sequence, so that inputs of many calls are tried from the start.
  s.clear();
  add_call(s, "ObjectOn", {{1, 0}});
  add_call(s, "SetObjectGraphic", {{1, 0}, {2, 0}});
  add_call(s, "MergeObject", {{1, 0}});
  add_call(s, "SetViewport", {{6, 0}, {5, 0}});
  add_call(s, "GetHotspotAt", {{5, 0}, {6, 0}});
  add_call(s, "SetSliderValue", {{0, 0}, {0, 0}, {6, 0}});
  add_call(s, "SetGUISize", {{0, 0}, {4, 100}, {4, 50}});
  add_call(s, "InterfaceOn", {{1, 0}});
  add_call(s, "ListBoxAdd", {{0, 0}, {5, 0}, {8, 2}});
  add_call(s, "SetLabelText", {{0, 0}, {1, 0}, {9, 1}});
  add_call(s, "AnimateCharacter", {{0, 0}, {0, 0}, {5, 0}, {1, 0}});
  add_call(s, "NewRoomEx", {{2, 0}, {4, 50}, {4, 120}});
  add_call(s, "SetGraphicalVariable", {{8, 6}, {6, 0}});
  add_call(s, "FaceLocation", {{0, 0}, {5, 0}, {6, 0}});
  add_call(s, "Wait", {{4, 20}});
  sink.add(s);
}
