// `engine --setup` on a real terminal: tmux gives it an 80x25 pane, sends the
// keys and shows what the pane holds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

#include "testkit/tempdir.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::u32string utf8_to_u32(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = more == 0 ? b : b & (0x3F >> more);
    i++;
    for (int k = 0; k < more && i < s.size(); k++, i++) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out += c;
  }
  return out;
}

// One tmux server of the test's own (its socket in the test's folder), with
// one 80x25 session that runs `command`.
class Tmux {
 public:
  Tmux(const testkit::TempDir& dir, const std::string& command) : socket_(dir.file("tmux.sock")) {
    const std::string conf = dir.file("tmux.conf");
    std::ofstream(conf) << "set -g status off\n";
    const std::string start = tmux() + " -f " + conf + " new-session -d -s setup -x 80 -y 25 '" + command + "'";
    started_ = std::system(start.c_str()) == 0;
  }
  ~Tmux() { (void)std::system((tmux() + " kill-server 2>/dev/null").c_str()); }

  bool started() const { return started_; }
  void keys(const std::string& names) { (void)std::system((tmux() + " send-keys -t setup " + names).c_str()); }

  // The pane's rows, top first.
  std::vector<std::u32string> screen() const {
    std::vector<std::u32string> rows;
    std::stringstream all(e2e::command_output(tmux() + " capture-pane -p -t setup 2>/dev/null"));
    std::string line;
    while (std::getline(all, line)) rows.push_back(utf8_to_u32(line));
    return rows;
  }

  static bool text_at(const std::vector<std::u32string>& rows, int row, int col, const std::string& text) {
    const std::u32string want = utf8_to_u32(text);
    if (row < 1 || static_cast<size_t>(row) > rows.size()) return false;
    const std::u32string& r = rows[static_cast<size_t>(row - 1)];
    return static_cast<size_t>(col - 1) + want.size() <= r.size() && r.compare(static_cast<size_t>(col - 1), want.size(), want) == 0;
  }

  // Waits until `text` stands at row `row`, column `col` (1-based); the wait
  // is only a bound against a program that never gets there.
  bool wait_for(int row, int col, const std::string& text) const {
    return wait([&] { return text_at(screen(), row, col, text); });
  }
  bool wait_gone(int row, int col, const std::string& text) const {
    return wait([&] { return !text_at(screen(), row, col, text); });
  }

  template <class F>
  static bool wait(F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The pane as text, for failure messages.
  std::string dump() const { return e2e::command_output(tmux() + " capture-pane -p -t setup 2>/dev/null"); }

 private:
  std::string tmux() const { return "tmux -S " + socket_; }
  std::string socket_;
  bool started_ = false;
};

struct SetupRun {
  testkit::TempDir dir;
  std::string cfg = dir.file("mwsetup.cfg");
  std::string rc = dir.file("rc");
  std::unique_ptr<Tmux> tmux;

  // With `display` false the program runs in the bare terminal: no X
  // display at all, as over a remote shell.
  void start(bool display = true) {
    const std::string run = display ? e2e::xvfb_prefix() + e2e::engine_path() : "env -u DISPLAY " + e2e::engine_path();
    tmux = std::make_unique<Tmux>(dir, "cd " + dir.path() + " && " + run + " --setup; echo $? > " + rc);
    ASSERT_TRUE(tmux->started());
    ASSERT_TRUE(tmux->wait_for(1, 2, "Mosswood Workshop Setup")) << tmux->dump();
  }
  // The exit code once the program has ended.
  int exit_code() {
    EXPECT_TRUE(Tmux::wait([&] { return slurp(rc).find('\n') != std::string::npos; }));
    return std::atoi(slurp(rc).c_str());
  }
};

// Start-up hands the setup program its reader of this file, so the menus
// open on its index keys: index 0 keeps the opening screen on Autodetect.
const char* const kOldFile = "[sound]\ndigiindx=0\ndigiid=1396854816\n[language]\ntranslation=Deutsch\n";

}  // namespace

TEST(SetupProgram, ChosenSettingsAreSavedInTheTerminal) {
  SetupRun run;
  std::ofstream(run.cfg, std::ios::binary) << kOldFile;
  run.start();
  Tmux& t = *run.tmux;
  {
    const auto s = t.screen();
    EXPECT_EQ(s.size(), 25u);
    EXPECT_TRUE(Tmux::text_at(s, 1, 55, "Sound and screen settings"));
    EXPECT_TRUE(Tmux::text_at(s, 2, 1, "░░░░░░░░░░░░"));
    EXPECT_TRUE(Tmux::text_at(s, 3, 12, "╔═══"));
    EXPECT_TRUE(Tmux::text_at(s, 4, 14, "Digital sound:      Autodetect sound card"));
    EXPECT_TRUE(Tmux::text_at(s, 5, 14, "MIDI music:         Autodetect music card"));
    EXPECT_TRUE(Tmux::text_at(s, 6, 14, "Screen resolution:  320 x 200"));
    EXPECT_TRUE(Tmux::text_at(s, 4, 67, "║█"));
    EXPECT_TRUE(Tmux::text_at(s, 13, 23, "║   Select digital sound driver   ║█"));
    EXPECT_TRUE(Tmux::text_at(s, 16, 27, "Exit and save changes"));
    EXPECT_TRUE(Tmux::text_at(s, 25, 2, "Specify which digital sound card you have."));
  }
  // "No digital sound", then "Sound Blaster", which no machine here has.
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for(12, 25, "║   Autodetect sound card    ║█")) << t.dump();
  t.keys("Down Enter");
  ASSERT_TRUE(t.wait_for(4, 34, "No digital sound")) << t.dump();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for(12, 29, "Autodetect sound card")) << t.dump();
  t.keys("Down Down Enter");
  ASSERT_TRUE(t.wait_for(11, 20, "The chosen sound hardware was not found.")) << t.dump();
  EXPECT_TRUE(t.wait_for(12, 21, "Choose Autodetect if you are not sure."));
  // A key: the menu again, on autodetect, which Enter now chooses.
  t.keys("x");
  ASSERT_TRUE(t.wait_gone(11, 20, "The chosen sound hardware was not found.")) << t.dump();
  EXPECT_TRUE(t.wait_for(12, 29, "Autodetect sound card"));
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for(4, 34, "Autodetect sound card")) << t.dump();
  // The resolution menu with its help lines.
  t.keys("Down Down Enter");
  ASSERT_TRUE(t.wait_for(14, 36, "320 x 200")) << t.dump();
  EXPECT_TRUE(t.wait_for(25, 2, "Low-res VGA (fastest game speed)"));
  t.keys("Down");
  ASSERT_TRUE(t.wait_for(25, 2, "High-res VESA SVGA 640x400 (Pentium133+ only)")) << t.dump();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for(6, 34, "640 x 400")) << t.dump();
  // The MIDI menu: Page Down to its end, Home, "No music".
  t.keys("Up Enter");
  ASSERT_TRUE(t.wait_for(10, 25, "Autodetect music card")) << t.dump();
  t.keys("NPage PPage Down Enter");
  ASSERT_TRUE(t.wait_for(5, 34, "No music")) << t.dump();
  // Escape, then "Yes".
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for(11, 23, "Do you want to save your settings?")) << t.dump();
  EXPECT_TRUE(t.wait_for(15, 39, "Yes"));
  EXPECT_TRUE(t.wait_for(16, 39, "No"));
  t.keys("Enter");
  EXPECT_EQ(run.exit_code(), 91);
  EXPECT_EQ(slurp(run.cfg), "[sound]\ndigiindx=0\ndigiid=-1\nmidiindx=1\nmidiid=0\n\n[misc]\nscreenres=1\n");
}

TEST(SetupProgram, EndingWithoutSavingKeepsTheOldFile) {
  SetupRun run;
  std::ofstream(run.cfg, std::ios::binary) << kOldFile;
  run.start();
  Tmux& t = *run.tmux;
  t.keys("Down Down Enter");
  ASSERT_TRUE(t.wait_for(14, 36, "320 x 200")) << t.dump();
  t.keys("End Enter");
  ASSERT_TRUE(t.wait_for(6, 34, "960 x 600")) << t.dump();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for(11, 23, "Do you want to save your settings?")) << t.dump();
  // Escape goes back to the menu, on the entry it had.
  t.keys("Escape");
  ASSERT_TRUE(t.wait_gone(11, 23, "Do you want to save your settings?")) << t.dump();
  EXPECT_TRUE(t.wait_for(25, 2, "Choose whether to use VGA or SVGA"));
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for(11, 23, "Do you want to save your settings?")) << t.dump();
  t.keys("Down Enter");
  EXPECT_EQ(run.exit_code(), 91);
  EXPECT_EQ(slurp(run.cfg), kOldFile);
}

// Without any X display the setup program still draws its screens in the
// terminal and takes its keys.
TEST(SetupProgram, RunsInAPlainTerminalWithoutADisplay) {
  SetupRun run;
  std::ofstream(run.cfg, std::ios::binary) << kOldFile;
  run.start(false);
  Tmux& t = *run.tmux;
  {
    const auto s = t.screen();
    EXPECT_EQ(s.size(), 25u);
    EXPECT_TRUE(Tmux::text_at(s, 1, 55, "Sound and screen settings")) << t.dump();
    EXPECT_TRUE(Tmux::text_at(s, 4, 14, "Digital sound:      Autodetect sound card")) << t.dump();
    EXPECT_TRUE(Tmux::text_at(s, 6, 14, "Screen resolution:  320 x 200")) << t.dump();
    EXPECT_TRUE(Tmux::text_at(s, 16, 27, "Exit and save changes")) << t.dump();
  }
  t.keys("Down Down Enter");
  ASSERT_TRUE(t.wait_for(14, 36, "320 x 200")) << t.dump();
  t.keys("Down Enter");
  ASSERT_TRUE(t.wait_for(6, 34, "640 x 400")) << t.dump();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for(11, 23, "Do you want to save your settings?")) << t.dump();
  t.keys("Down Enter");
  EXPECT_EQ(run.exit_code(), 91);
  EXPECT_EQ(slurp(run.cfg), kOldFile);
}
