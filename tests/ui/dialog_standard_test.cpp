// The built-in dialogs driven by scripted keys and clicks: their layouts
// against the painter, the save list (order, slots, what is not listed), the
// slots the save and restore dialogs choose, the replace window of a full
// list, the input box and the quit question, and their script commands.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/general_commands.h"
#include "dialog_fixture.h"
#include "script/script_runs.h"
#include "testkit/fatal_capture.h"
#include "ui/gui_commands.h"
#include "ui/text_window.h"

namespace dialogtest {
namespace {

// The start of a saved game: the 32-byte signature, the description and
// its NUL, and a few bytes of state behind them.
std::vector<uint8_t> save_bytes(const std::string& description, bool good_signature) {
  // The literal is exactly 32 characters long, so the description begins at byte 32, directly
  // behind the signature.
  std::string bytes = "Talewick Story Engine saved game";
  // One byte is changed in place, which keeps the length and the offset of the description. The
  // signature is then the one thing that differs from a good save.
  if (!good_signature) bytes[3] = 'X';
  bytes += description;
  // The first of the 17 zero bytes ends the description, and the other 16 are the state behind it.
  bytes.append(17, '\0');
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class StandardDialogs : public DialogFixture {
 public:
  void SetUp() override {
    DialogFixture::SetUp();
    // The dialogs take their captions from these numbered messages, so the strings painted as the
    // expected picture in the layout tests have to match the entries here.
    const std::pair<int, const char*> texts[] = {
        {984, "Restore"}, {985, "Cancel"}, {986, "Pick a game:"}, {987, "Save"},
        {988, "Name it:"}, {989, "Replace"}, {990, "List is full:"}, {991, "Replace:"},
        {992, "With:"},   {993, "Quit"},   {994, "Play"},         {995, "Really quit?"},
    };
    for (const auto& t : texts) data::set_default_message(t.first, t.second);
  }

  // A saved game in the test's folder, modified at `mtime`.
  void save_file(int slot, const std::string& description, long mtime, bool good_signature = true) const {
    // The slot is padded to three digits, so slot 3 becomes qavsave.003. A name with four digits
    // is left out of the list, as WhatTheSaveListLeavesOut checks.
    char name[32];
    std::snprintf(name, sizeof name, "qavsave.%03d", slot);
    save_file_named(name, description, mtime, good_signature);
  }
  void save_file_named(const std::string& name, const std::string& description, long mtime,
                       bool good_signature = true) const {
    // The write has to come before utime, because writing sets the modification time to the
    // present and the list order depends on that time.
    testkit::write_file(dir.file(name), save_bytes(description, good_signature));
    utimbuf times{mtime, mtime};
    utime(dir.file(name).c_str(), &times);
  }

  // Runs `dialog` between the begin and end steps, with a snapshot of the
  // display taken at the next tick (everything drawn; keys typed beforehand
  // are read before it).
  template <class F>
  auto run(F dialog) {
    at(clock.ticks + 1, [this] { shown = snapshot(); });
    ui::begin_builtin_dialog();
    auto result = dialog();
    ui::end_builtin_dialog();
    return result;
  }
  // The display as begin_builtin_dialog leaves it: the back buffer.
  BitmapPtr backdrop() const {
    BitmapPtr b(create_bitmap_ex(32, sw, sh));
    blit(gfx::back_buffer, b.get(), 0, 0, 0, 0, sw, sh);
    return b;
  }
  int list_height(int h) const { return h - (h - 4) % rh(); }

  // Holds the picture from the latest run, or from a test's own scheduled snapshot. A later run
  // replaces it, so compare it before opening another dialog.
  BitmapPtr shown;
};

// The restore dialog at multipliers 1 and 2: its places are dialog units of
// a 320 x 200 screen, multiplied (buttons one pixel taller, lists cut to
// whole rows in screen pixels).
class StandardDialogsAt : public StandardDialogs, public ::testing::WithParamInterface<int> {
 public:
  void SetUp() override {
    m = GetParam();
    StandardDialogs::SetUp();
  }
};

TEST_P(StandardDialogsAt, RestoreDialogLayout) {
  testkit::ScopedChdir in(dir.path());
  save_file(3, "Older", 1000);
  save_file(5, "Newer", 2000);
  at(2, [this] { escape(); });
  EXPECT_EQ(run([] { return ui::restore_dialog_window(); }), -1);
  ASSERT_TRUE(shown);
  BitmapPtr want = backdrop();
  paint_window(want.get(), 60 * m, 40 * m, 200 * m, 120 * m);
  paint_button(want.get(), 195 * m, 45 * m, 60 * m, 10 * m + 1, "Restore", false, true);
  paint_button(want.get(), 195 * m, (45 + rh() + 5) * m, 60 * m, 10 * m + 1, "Cancel", false, false);
  const int list_h = list_height(80 * m);
  paint_list(want.get(), 70 * m, 70 * m, 120 * m, list_h, {"Newer", "Older"}, 0, (list_h - 4) / rh(), 0);
  paint_label(want.get(), 70 * m, 45 * m, "Pick a game:");
  EXPECT_TRUE(same(shown.get(), want.get()));
  // Closed: the frame is back on the display, and the window gone.
  EXPECT_TRUE(same(display.get(), gfx::back_buffer));
  EXPECT_EQ(ui::open_dialog_window_count(), 0);
  EXPECT_EQ(ui::control_count(), 0);
  EXPECT_EQ(gfx::draw_target, gfx::back_buffer);
}

TEST_P(StandardDialogsAt, RestoreDialogChoices) {
  struct Case {
    const char* what;
    bool saves;
    std::function<void(StandardDialogs&)> act;
    int slot;
  } cases[] = {
      {"Enter takes the newest", true, [](StandardDialogs& t) { t.enter(); }, 5},
      {"Down, Enter", true, [](StandardDialogs& t) { t.key_index(kIndexDown); t.enter(); }, 3},
      {"Escape", true, [](StandardDialogs& t) { t.escape(); }, -1},
      {"nothing to restore", false, [](StandardDialogs& t) { t.enter(); }, -1},
      {"click the second row, then the button", true,
       [](StandardDialogs& t) {
         // In the second row of the list, then on the restore button.
         t.click_at(2, 100 * t.m, 70 * t.m + 2 + t.rh() + 1);
         t.click_at(6, 220 * t.m, 50 * t.m);
       },
       3},
      {"click the cancel button", true,
       [](StandardDialogs& t) { t.click_at(2, 220 * t.m, (45 + t.rh() + 5) * t.m + 3); }, -1},
  };
  testkit::ScopedChdir in(dir.path());
  for (const Case& k : cases) {
    std::remove("qavsave.003");
    std::remove("qavsave.005");
    if (k.saves) {
      save_file(3, "Older", 1000);
      save_file(5, "Newer", 2000);
    }
    clock.at.clear();
    clock.ticks = 0;
    k.act(*this);
    EXPECT_EQ(run([] { return ui::restore_dialog_window(); }), k.slot) << k.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Multipliers, StandardDialogsAt, ::testing::Values(1, 2));

TEST_F(StandardDialogs, SaveDialogLayout) {
  testkit::ScopedChdir in(dir.path());
  save_file(3, "Older", 1000);
  save_file(5, "Newer", 2000);
  at(2, [this] { escape(); });
  EXPECT_EQ(run([] { return ui::save_dialog_window(); }), -1);
  ASSERT_TRUE(shown);
  BitmapPtr want = backdrop();
  paint_window(want.get(), 60, 40, 200, 120);
  paint_button(want.get(), 195, 45 + rh() + 5, 60, 11, "Cancel", false, false);
  // The list sits 10 pixels lower than in the restore dialog, at y 80 instead of 70, to leave room
  // for the text box at y 69.
  paint_list(want.get(), 70, 80, 120, list_height(80), {"Newer", "Older"}, 0, (list_height(80) - 4) / rh(), 0);
  paint_text_box(want.get(), 70, 69, 120, rh() + 1, "Newer");  // the newest description to start with
  paint_button(want.get(), 195, 45, 60, 11, "Save", false, true);
  paint_label(want.get(), 70, 45, "Name it:");
  EXPECT_TRUE(same(shown.get(), want.get()));
}

// The slot depends on the text when Enter arrives. Text equal to the selected save's description
// reuses its slot, while other text gets the highest listed slot plus one. Saves in 3 and 5
// therefore lead to 6, and the gap at 4 is not filled. An empty list starts at 1.
TEST_F(StandardDialogs, SaveDialogSlots) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> saves;  // slot, description (later ones newer)
    std::function<void(StandardDialogs&)> act;
    int slot;
    std::string description;
  } cases[] = {
      {"first save", {}, [](StandardDialogs& t) { t.type("Hello"); t.enter(); }, 1, "Hello"},
      {"a new description after 3 and 5", {{3, "Older"}, {5, "Newer"}},
       [](StandardDialogs& t) {
         // Five Backspaces remove the five letters of "Newer", which the box holds at the start.
         // Without them the typed text would be added to the old description.
         for (int i = 0; i < 5; i++) t.keys.type(kIndexBackspace, 8);
         t.type("Third");
         t.enter();
       },
       6, "Third"},
      {"the newest as it stands", {{3, "Older"}, {5, "Newer"}}, [](StandardDialogs& t) { t.enter(); }, 5, "Newer"},
      {"another save selected copies its text", {{3, "Older"}, {5, "Newer"}},
       [](StandardDialogs& t) {
         t.key_index(kIndexDown);
         t.enter();
       },
       3, "Older"},
      {"a changed text is a new save", {{3, "Older"}, {5, "Newer"}},
       [](StandardDialogs& t) {
         // Typing adds to the text already in the box, giving "Newer!". That matches no listed
         // save, so a new slot is taken.
         t.type("!");
         t.enter();
       },
       6, "Newer!"},
      {"cancelled", {{3, "Older"}}, [](StandardDialogs& t) { t.escape(); }, -1, "Older"},
      {"slot 90 is followed by 91", {{90, "Late"}}, [](StandardDialogs& t) { t.type("x"); t.enter(); }, 91,
       "Latex"},
      {"slot 0 is listed", {{0, "Zero"}}, [](StandardDialogs& t) { t.enter(); }, 0, "Zero"},
  };
  for (const Case& k : cases) {
    // Each case has its own folder because the sets of saves differ. The folder is declared before
    // the directory change, so the change is undone first when both go out of scope.
    testkit::TempDir folder;
    testkit::ScopedChdir in(folder.path());
    long mtime = 1000;
    for (const auto& s : k.saves) {
      char name[32];
      std::snprintf(name, sizeof name, "qavsave.%03d", s.first);
      testkit::write_file(folder.file(name), save_bytes(s.second, true));
      utimbuf times{mtime, mtime};
      utime(folder.file(name).c_str(), &times);
      // Moves the time on by 100 seconds per save, so the last entry of a case is the newest: slot
      // 3 gets 1000 and slot 5 gets 1100.
      mtime += 100;
    }
    clock.at.clear();
    clock.ticks = 0;
    k.act(*this);
    EXPECT_EQ(run([] { return ui::save_dialog_window(); }), k.slot) << k.what;
    // The buffer is checked after a cancel too: it then still holds the description the box
    // started with, "Older".
    EXPECT_EQ(ui::dialog_text_buffer, k.description) << k.what;
  }
}

TEST_F(StandardDialogs, ANewSaveAboveSlot91IsRefused) {
  testkit::ScopedChdir in(dir.path());
  save_file(91, "Last", 1000);
  // The box starts with "Last", so this makes "Lasty", a new description that would need slot 92.
  type("y");
  enter();
  EXPECT_EQ(testkit::fatal_message_of([this] { run([] { return ui::save_dialog_window(); }); }),
            "Save game directory overflow");
}

TEST_F(StandardDialogs, WhatTheSaveListLeavesOut) {
  testkit::ScopedChdir in(dir.path());
  save_file(2, "Kept", 1000);
  // The files to be left out have times from 1100 to 1500, all later than slot 2's 1000. If one
  // were listed it would come first, and the Enter below would choose it instead of slot 2.
  save_file(7, "Not a saved game", 1100, false);
  save_file_named("qavsave.0123", "Four digits", 1200);
  save_file_named("qavsave.100", "Slot 100", 1300);
  save_file_named("qavsave.999", "restart point", 1400);
  save_file_named("qavsave.x01", "Letters", 1500);
  // The oldest time puts this save in the second row, where the Down key further on reaches it.
  save_file(4, std::string(300, 'L'), 900);  // a foreign file's long description
  enter();
  EXPECT_EQ(run([] { return ui::restore_dialog_window(); }), 2);
  EXPECT_EQ(ui::dialog_save_count, 2);
  EXPECT_EQ(ui::dialog_save_slots[0], 2);
  EXPECT_EQ(ui::dialog_save_slots[1], 4);
  EXPECT_EQ(ui::dialog_save_times[0], 1000);
  EXPECT_EQ(ui::dialog_save_list_full, 0);

  // The long description is cut where it is read, and again for the buffer.
  key_index(kIndexDown);
  enter();
  // Getting 4 back, and not a new slot, shows that the shortened text still counts as the
  // description of the selected save.
  EXPECT_EQ(run([] { return ui::save_dialog_window(); }), 4);
  EXPECT_LT(ui::dialog_text_buffer.size(), ui::kDialogTextBufferSize);
  EXPECT_EQ(ui::dialog_text_buffer, std::string(50, 'L'));
}

TEST_F(StandardDialogs, AFullListAsksWhichSaveToReplace) {
  testkit::ScopedChdir in(dir.path());
  for (int slot = 1; slot <= 21; slot++) save_file(slot, "Game " + std::to_string(slot), 1000 + slot);
  // The list holds the first 20 names; Game 20 is the newest of them.
  BitmapPtr replace_shown;
  // The steps are scheduled by hand because two windows follow each other: the full list is
  // pictured at tick 1, Enter opens the replace window at 2, that window is pictured at 4, and its
  // text is edited at 5.
  at(1, [this] { shown = snapshot(); });
  at(2, [this] { enter(); });
  at(4, [&] { replace_shown = snapshot(); });
  at(5, [this] {
    // Two Backspaces turn "Game 20" into "Game ", and typing then makes it "Game New".
    for (int i = 0; i < 2; i++) keys.type(kIndexBackspace, 8);
    type("New");
    enter();
  });
  ui::begin_builtin_dialog();
  const int slot = ui::save_dialog_window();
  ui::end_builtin_dialog();
  // The new description goes into the slot of the save it replaces, so no slot 22 comes into use.
  EXPECT_EQ(slot, 20);
  EXPECT_EQ(ui::dialog_text_buffer, "Game New");
  EXPECT_EQ(ui::dialog_save_list_full, 1);
  EXPECT_EQ(ui::dialog_save_count, 20);

  BitmapPtr want = backdrop();
  paint_window(want.get(), 60, 40, 200, 120);
  paint_button(want.get(), 195, 45 + rh() + 5, 60, 11, "Cancel", false, false);
  std::vector<std::string> items;
  // The times rise with the slot number, so newest first means counting down from 20.
  for (int slot_number = 20; slot_number >= 1; slot_number--) items.push_back("Game " + std::to_string(slot_number));
  const int rows = (list_height(80) - 4) / rh();
  paint_list(want.get(), 70, 80, 120, list_height(80), items, 0, rows, 0);
  paint_button(want.get(), 195, 45, 60, 11, "Replace", false, true);
  paint_label(want.get(), 70, 42, "List is full:");
  EXPECT_TRUE(same(shown.get(), want.get()));

  // Painted over the same picture, because the save dialog stays visible around the smaller
  // replace window.
  paint_window(want.get(), 65, 60, 190, 65);
  paint_label(want.get(), 80, 65, "Replace:");
  paint_label(want.get(), 90, 74, "Game 20");
  paint_label(want.get(), 80, 85, "With:");
  paint_text_box(want.get(), 80, 95, 160, rh() + 1, "Game 20");
  paint_button(want.get(), 90, 110, 60, 11, "Replace", false, true);
  paint_button(want.get(), 160, 110, 60, 11, "Cancel", false, false);
  EXPECT_TRUE(same(replace_shown.get(), want.get()));

  // Cancelling the replace window saves nothing.
  clock.at.clear();
  clock.ticks = 0;
  // Enter opens the replace window and Escape then closes it. Both keys are queued before the
  // dialog starts and are read in that order.
  enter();
  escape();
  EXPECT_EQ(run([] { return ui::save_dialog_window(); }), -1);
}

// A leading '!' in the prompt gives the box a cancel button and is not drawn. Without it Escape
// does not close the box. In the last case the width of the box stops the typing: 29 of the 60
// letters fit.
TEST_F(StandardDialogs, InputBox) {
  struct Case {
    std::string prompt;
    std::function<void(StandardDialogs&)> act;
    std::string text;
  } cases[] = {
      {"!Name?", [](StandardDialogs& t) { t.escape(); }, ""},
      {"!Name?", [](StandardDialogs& t) { t.type("abc"); t.enter(); }, "abc"},
      {"!Name?", [](StandardDialogs& t) { t.type("abc"); t.escape(); }, ""},
      {"Name?", [](StandardDialogs& t) { t.escape(); t.type("x"); t.enter(); }, "x"},  // no cancel button
      {"Name?", [](StandardDialogs& t) { t.type(std::string(60, 'n')); t.enter(); }, std::string(29, 'n')},
  };
  for (const Case& k : cases) {
    clock.at.clear();
    clock.ticks = 0;
    k.act(*this);
    EXPECT_EQ(run([&] { return ui::input_text_dialog(k.prompt); }), k.text) << k.prompt;
  }

  // The clock is not reset after the last case, so the tick is taken from the present one and
  // falls one tick after run's snapshot.
  at(clock.ticks + 2, [this] { escape(); });
  run([] { return ui::input_text_dialog("!Your name?"); });
  BitmapPtr want = backdrop();
  paint_window(want.get(), 60, 80, 200, 40);
  paint_button(want.get(), 195, 85, 60, 11, "OK", false, true);
  paint_button(want.get(), 195, 100, 60, 11, "Cancel", false, false);
  paint_text_box(want.get(), 70, 109, 120, rh() + 1, "");
  paint_label(want.get(), 70, 85, "Your name?");
  EXPECT_TRUE(same(shown.get(), want.get()));

  // The replays' prompt takes the text through the text-window call.
  type("my run");
  enter();
  std::string typed;
  // The last argument limits the length: "my run" is cut to its first 4 characters, "my r".
  EXPECT_TRUE(ui::input_text_window("Enter replay description:", typed, 4));
  EXPECT_EQ(typed, "my r");
  EXPECT_TRUE(same(display.get(), gfx::back_buffer));
}

// Reading stops at the first character that is not part of a number, so "42x" gives 42. Text
// without a number gives 0, an empty box has a value of its own, and a number too large for an int
// is held at 2147483647.
TEST_F(StandardDialogs, NumberWindow) {
  struct Case {
    std::string typed;
    int number;
  } cases[] = {{"42x", 42}, {"", ui::kInputNumberEmpty}, {"abc", 0}, {"-7", -7}, {"99999999999", 2147483647}};
  for (const Case& k : cases) {
    type(k.typed);
    enter();
    EXPECT_EQ(run([] { return ui::input_number_window("Room?"); }), k.number) << k.typed;
  }
}

TEST_F(StandardDialogs, QuitQuestion) {
  at(2, [this] { enter(); });
  EXPECT_TRUE(run([] { return ui::quit_confirm_dialog(); }));
  BitmapPtr want = backdrop();
  paint_window(want.get(), 80, 80, 160, 40);
  paint_label(want.get(), 90, 85, "Really quit?");
  paint_button(want.get(), 90, 105, 60, 11, "Quit", false, true);
  paint_button(want.get(), 165, 105, 60, 11, "Play", false, false);
  EXPECT_TRUE(same(shown.get(), want.get()));

  escape();
  EXPECT_FALSE(run([] { return ui::quit_confirm_dialog(); }));
  // The point lies in the "Quit" button, which covers x 90 to 150 and y 105 to 116.
  click_at(clock.ticks + 2, 120, 110);
  EXPECT_TRUE(run([] { return ui::quit_confirm_dialog(); }));
  // Without a no-text the yes button takes Escape too.
  escape();
  EXPECT_TRUE(run([] { return ui::yes_no_dialog("Sure?", "Yes", ""); }));
  // The bracketed question the quit command asks.
  escape();
  EXPECT_FALSE(ui::ask_quit_confirmation());
  EXPECT_TRUE(same(display.get(), gfx::back_buffer));
}

// A dialog's waiting loop before the engine installed its quit check is a
// fatal error, not a loop that silently ignores a quit.
TEST_F(StandardDialogs, AWaitingLoopWithoutTheQuitCheckIsFatal) {
  ui::waiting_loop_quit_check = nullptr;
  std::string message;
  try {
    ui::quit_confirm_dialog();
  } catch (const base::EngineExit& e) {
    message = e.message;
  }
  EXPECT_EQ(message, "A waiting loop ran before the engine installed its quit check");
}

// QuitGame(1) asks this question: "no" returns to the game with the screen
// as it was, "yes" ends the program; QuitGame(0) ends it without a question.
TEST_F(StandardDialogs, QuitGameAsksFirst) {
  auto quit = [](int ask) -> std::string {
    try {
      core::QuitGame(ask);
    } catch (const base::EngineExit& e) {
      return e.message;
    }
    return "returned";
  };
  escape();
  EXPECT_EQ(quit(1), "returned");
  EXPECT_TRUE(same(display.get(), gfx::back_buffer));
  enter();
  EXPECT_EQ(quit(1), "|You have exited.");
  const int before = clock.ticks;
  EXPECT_EQ(quit(0), "|You have exited.");
  EXPECT_EQ(clock.ticks, before);  // no dialog ran
}

TEST_F(StandardDialogs, ScriptCommands) {
  testkit::ScopedChdir in(dir.path());
  save_file(3, "Older", 1000);
  std::vector<std::string> calls;
  ui::SavedGameHooks hooks;
  // The hooks record the call and write no file, so slot 3 is still the only save when the restore
  // dialogs open.
  hooks.save_slot = [&](int slot, const char* d) { calls.push_back("save " + std::to_string(slot) + " " + d); };
  hooks.restore_slot = [&](int slot) { calls.push_back("restore " + std::to_string(slot)); };
  ui::set_saved_game_hooks(hooks);

  // Added to the "Older" already in the box, this makes "OlderTwo", a new description that goes to
  // slot 4. The two escaped dialogs must add no call.
  type("Two");
  enter();
  ui::SaveGameDialog();
  escape();
  ui::SaveGameDialog();
  enter();
  ui::RestoreGameDialog();
  escape();
  ui::RestoreGameDialog();
  EXPECT_EQ(calls, (std::vector<std::string>{"save 4 OlderTwo", "restore 3"}));

  // While a script runs the restore dialog waits for its end.
  script::ExecutingScript level;
  level.init();
  script::ExecutingScript* saved_level = script::current_executing_script;
  const int saved_count = script::in_script_count;
  script::current_executing_script = &level;
  script::in_script_count = 1;
  // No key is queued here, so the command has to return without waiting for one. It leaves its
  // request in the running script's record.
  ui::RestoreGameDialog();
  EXPECT_EQ(level.restore, script::kRestoreDialogRequest);
  // The level is a local variable, so the global pointer has to be put back before the test ends.
  script::current_executing_script = saved_level;
  script::in_script_count = saved_count;
  EXPECT_EQ(calls.size(), 2u);

  EXPECT_EQ(testkit::fatal_message_of([] { ui::InputBox(5000, 100); }),
            "!String argument was null: make sure you pass a string, not an int, as a buffer");
}

}  // namespace
}  // namespace dialogtest
