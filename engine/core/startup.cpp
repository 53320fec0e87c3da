// The program's start-up in its fixed order, the graphics-mode choice, and
// the one controlled way out.
#include "core/startup.h"

#include <allegro.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>

#include "audio/cd_audio.h"
#include "audio/module_player.h"
#include "audio/music.h"
#include "audio/sound_config.h"
#include "audio/speech.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/translation.h"
#include "gfx/dirty.h"
#include "gfx/dynamic_sprites.h"
#include "gfx/fonts.h"
#include "gfx/sprite_cache.h"
#include "core/engine_env.h"
#include "core/frame_env.h"
#include "core/game_frame.h"
#include "core/game_load.h"
#include "core/new_game.h"
#include "script/play_state.h"
#include "core/setup_file.h"
#include "core/setup_program.h"
#include "data/archive.h"
#include "data/stream.h"
#include "gfx/draw.h"
#include "gfx/raw_drawing.h"
#include "gfx/render.h"
#include "gfx/scaler.h"
#include "gfx/ttf.h"
#include "platform/display_lost.h"
#include "platform/midi_patches.h"
#include "platform/sound_capture.h"
#include "platform/sound_log.h"
#include "platform/console_keys.h"
#include "platform/files.h"
#include "platform/frame_clock.h"
#include "platform/machine.h"
#include "platform/input_timeline.h"
#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "platform/random.h"
#include "data/compiled_script.h"
#include "ui/cursors.h"
#include "ui/standard_dialogs.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/text_display.h"
#include "world/room.h"
#include "world/room_state.h"
#include "world/route_finder.h"

namespace core {

using namespace gfx;

int exited_properly = 0;
std::atomic<uint8_t> quit_requested{0};
std::atomic<uint8_t> abort_requested{0};
int debug_flags = 0;
int run_game_request = 0;
std::string game_file_path;
std::string speech_archive_path;
std::string music_archive_path;
bool show_fps = false;

int gfx_mode_width = 0, gfx_mode_height = 0, gfx_mode_depth = 0;
int last_mode_result = -1;
int mode_force_depth = 0;
bool mode_hicolor = false;

namespace {

// The mouse driver's range. A 320x200 game keeps the driver's own range and
// unit table (0 to 2 x 319 across, 0 to 199 down). A game of another base size
// would reach only a corner of a screen its table does not list (1200x900)
// or one row in three (800x600), so its driver counts screen pixels over the
// whole screen.
void set_mouse_driver_range() {
  const bool table_fits = setup_config.base_width == 320 && setup_config.base_height == 200;
  platform::set_mouse_units_are_pixels(!table_fits);
  platform::MouseDevice* device = platform::mouse_device();
  if (table_fits || !device) {
    ui::mouse_set_limits(0, 0, setup_config.base_width - 1, setup_config.base_height - 1);
    return;
  }
  device->set_vlimits(0, screen_height - 1);
  device->set_hlimits(0, screen_width - 1);
}

constexpr const char* kEngineVersion = "2.61.747";
constexpr int kExitFailure = 91;

bool library_started = false;
platform::AllegroMouseDevice* mouse_device_in_use = nullptr;
GraphicsModeSetter mode_setter;
bool eight_bit_game = true;

void print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void printf_out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void printf_out(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fflush(stdout);
}

// The keyboard and the mouse behind the input layer: the library's, or in
// test builds the timeline that QAV_TEST_INPUT names. False after a message
// when that timeline cannot be read.
bool install_input_devices() {
#ifdef QAV_TEST_SWITCHES
  if (const char* path = std::getenv("QAV_TEST_INPUT")) {
    std::string text;
    if (FILE* f = std::fopen(path, "rb")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
      std::fclose(f);
    } else {
      printf_out("QAV_TEST_INPUT: cannot open %s\n", path);
      return false;
    }
    try {
      // Boxes, dialogs and the inventory window wait without game frames:
      // their passes count too.
      static platform::InputTimeline timeline(platform::parse_input_timeline(text), [] {
        return long{core::loop_counter} + ui::modal_loop_passes;
      });
      platform::set_key_source(timeline.keys());
      platform::set_mouse_device(timeline.mouse());
    } catch (const platform::TimelineError& e) {
      printf_out("QAV_TEST_INPUT: %s\n", e.what());
      return false;
    }
    return true;
  }
#endif
  static platform::AllegroKeySource library_keys;
  static platform::AllegroMouseDevice library_mouse;
  mouse_device_in_use = &library_mouse;
  platform::set_key_source(&library_keys);
  platform::set_mouse_device(&library_mouse);
  return true;
}

void text_mode() {
  if (library_started) set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
}

#ifdef QAV_TEST_SWITCHES
// Test builds only: QAV_TEST_FAIL names machine checks to fail (a comma list
// of "nowrite", "nomouse", "nomemory", "sound", "nomode", "uncontrolled",
// "inshutdown" a fatal error inside the shutdown),
// QAV_TEST_SHUTDOWN a message to end with once the exit handler is in place,
// and QAV_TRACE a file that records how far start-up got.
bool probe_fails(const char* what) {
  const char* list = std::getenv("QAV_TEST_FAIL");
  if (!list) return false;
  std::string l = std::string(",") + list + ",";
  return l.find(std::string(",") + what + ",") != std::string::npos;
}
void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* fmt, ...) {
  const char* path = std::getenv("QAV_TRACE");
  if (!path) return;
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(f, fmt, ap);
  va_end(ap);
  std::fputc('\n', f);
  std::fclose(f);
}
#else
bool probe_fails(const char*) { return false; }
void trace(const char*, ...) {}
#endif

int library_set_mode(int w, int h, int depth) {
  if (probe_fails("nomode")) {
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, "refused by the test probe");
    return -1;
  }
  if (depth) set_color_depth(depth);
  if (setup_config.refresh_rate > 49) request_refresh_rate(setup_config.refresh_rate);
  return set_gfx_mode(GFX_AUTODETECT, w, h, 0, 0);
}

bool driver_in(const _DRIVER_INFO* list, int id) {
  for (; list && list->driver; list++) {
    if (list->id == id) return true;
  }
  return false;
}

// The setup file may name a DOS card this build of the library does not
// have; such a driver means autodetect. 0 ("none") stays none.
int usable_driver(int id, bool digital) {
  if (id == 0 || id == -1) return id;
  const _DRIVER_INFO* own = nullptr;
  if (system_driver) own = digital ? (system_driver->digi_drivers ? system_driver->digi_drivers() : nullptr)
                                   : (system_driver->midi_drivers ? system_driver->midi_drivers() : nullptr);
  if (driver_in(own, id) || driver_in(digital ? _digi_driver_list : _midi_driver_list, id)) return id;
  return -1;
}

int install_sound_checked(int digi, int midi) {
  if (probe_fails("sound")) {
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, "refused by the test probe");
    return -1;
  }
  return install_sound(digi, midi, nullptr);
}

// What the sound part is told of the setup and the command line.
void publish_sound_config() {
  audio::SoundConfig& a = audio::sound_config;
  a.midi_driver = setup_config.midi_driver;
  a.mp3_player_on = setup_config.mp3_player_on != 0;
  a.module_player_on = setup_config.module_player_on != 0;
  a.no_music = (debug_flags & kDebugNoMusic) != 0;
  a.no_effects = (debug_flags & kDebugNoSound) != 0 || setup_config.digital_driver == 0;
  a.music_archive_name.clear();
  if (script::play_state.music_vox_available) {
    const size_t slash = music_archive_path.find_last_of("/\\");
    a.music_archive_name = slash == std::string::npos ? music_archive_path : music_archive_path.substr(slash + 1);
  }
}

// Step 16: keyboard, timer and sound, with a retry and then no sound.
void install_keyboard_timer_and_sound() {
  SetupConfig& c = setup_config;
  install_keyboard();
  print("Checking sound inits.\n");
  // The software MIDI synthesiser plays on voices of the digital driver; it
  // gets its own 16 (left to the library it may get none).
  reserve_voices(c.module_player_on ? 16 : -1, 16);
  install_timer();
  set_volume_per_voice(1);
  // The capture driver (for runs whose sound is kept in a file) and the
  // software synthesiser's patch set.
  platform::register_driver();
  if (c.midi_driver != 0 && (c.midi_patches_given || !get_config_string("sound", "patches", nullptr))) {
    // An override, which the library never writes back to a file.
    static std::string patches;
    patches = "[sound]\npatches = " + platform::prepare_midi_patch_list(c.midi_patches) + "\n";
    override_config_data(patches.data(), static_cast<int>(patches.size()));
  }
  int digi = usable_driver(c.digital_driver, true);
  int midi = usable_driver(c.midi_driver, false);
  if (install_sound_checked(digi, midi) != 0) {
    reserve_voices(-1, -1);
    c.module_player_on = 0;
    c.mp3_player_on = 0;
    // A MIDI driver found by autodetection may need digital voices that the
    // machine does not have (the software synthesiser without a sound card):
    // then the game plays without MIDI rather than stopping at the message.
    bool installed = install_sound_checked(digi, midi) == 0;
    if (!installed && midi == MIDI_AUTODETECT && install_sound_checked(digi, MIDI_NONE) == 0) {
      installed = true;
      c.midi_driver = 0;
    }
    if (!installed) {
      if (c.digital_driver != 0 && c.midi_driver != 0) {
        printf_out("\nUnable to initialize your audio hardware.\n[Problem: %s]\n", allegro_error);
        print("Press a key to continue without sound...\n");
        platform::wait_key();
      }
      reserve_voices(0, 0);
      install_sound(DIGI_NONE, MIDI_NONE, nullptr);
      c.digital_driver = 0;
      c.midi_driver = 0;
    }
  }
  // Autodetection can succeed without finding a card: what counts is the
  // driver actually installed.
  bool no_digital = c.digital_driver == 0 || digi_driver == nullptr || digi_driver->id == DIGI_NONE;
  if (no_digital) {
    script::play_state.voice_mode = -2;
    script::play_state.music_vox_available = 0;
  }
  if (platform::active() && !platform::start_recording(c.capture_file.c_str())) {
    printf_out("Warning: cannot write the captured sound to %s\n", c.capture_file.c_str());
  }
  publish_sound_config();
}

// Step 14: the speech archive and its lip-sync table.
bool open_speech_archive() {
  script::play_state.voice_mode = -2;
  if (setup_config.no_speech_archive) return true;
  speech_archive_path = data::make_data_file_path(setup_config.data_dir.c_str(), "speech.vox");
  std::string found = platform::find_file_ci(speech_archive_path);
  if (found.empty()) return true;
  if (data::open_archive(found.c_str()) != 0) {
    print("Unable to initialize speech sample file - check for corruption and that\nit belongs to this game.\n");
    return false;
  }
  // Voice clips are opened as "~name~member", by the file name as found.
  const size_t slash = found.find_last_of("/\\");
  audio::set_speech_archive_name(slash == std::string::npos ? found : found.substr(slash + 1));
  if (FILE* f = data::archive_fopen("syncdata.dat", "rb")) {
    bool ok = false;
    try {
      data::DataReader in(f, data::archive_file_length, "syncdata.dat");
      ok = audio::read_lip_sync_file(in);
    } catch (const data::DataError&) {
    }
    std::fclose(f);
    if (!ok) print("Unknown speech lip sync format; lip sync disabled");
  }
  data::open_archive(game_file_path.c_str());
  print("Speech sample file found and initialized.\n");
  script::play_state.voice_mode = 1;
  return true;
}

// Step 15: the music archive.
bool open_music_archive() {
  script::play_state.music_vox_available = 0;
  if (setup_config.no_music_archive) return true;
  music_archive_path = data::make_data_file_path(setup_config.data_dir.c_str(), "music.vox");
  std::string found = platform::find_file_ci(music_archive_path);
  if (found.empty()) return true;
  music_archive_path = found;
  if (data::open_archive(found.c_str()) != 0) {
    print("Unable to initialize music library - check for corruption and that\nit belongs to this game.\n");
    return false;
  }
  data::open_archive(game_file_path.c_str());
  print("Music file found and initialized.\n");
  script::play_state.music_vox_available = 1;
  return true;
}

const char* cpu_name(int family) {
  static const char* const names[] = {"386", "486", "Pentium", "Pentium Pro"};
  return family >= 3 && family <= 6 ? names[family - 3] : nullptr;
}


void delete_temporary_files() {
  for (const std::string& name : platform::find_files(".", "~mw*.tmp")) std::remove(name.c_str());
  platform::remove_ci("qavsave.999");
}

bool equals_ci(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The prepared images of the room objects and the characters are forgotten.
void clear_object_images() { std::fill(std::begin(object_images), std::end(object_images), nullptr); }

}  // namespace

void show_preload_image() {
  PACKFILE* pf = data::archive_pack_fopen("preload.pcx", "r");
  if (!pf) return;
  RGB pal[256];
  BITMAP* picture = load_pcx_pf(pf, pal);
  pack_fclose(pf);
  if (!picture) return;
  if (bitmap_color_depth(picture) == 8) show_palette_range(pal, 0, 255);
  BITMAP* copy = create_bitmap_ex(bitmap_color_depth(screen), picture->w, picture->h);
  if (copy) {
    blit(picture, copy, 0, 0, 0, 0, picture->w, picture->h);
    clear_bitmap(screen);
    stretch_blit(copy, screen, 0, 0, copy->w, copy->h, 0, 0, screen_width, screen_height);
    destroy_bitmap(copy);
  }
  destroy_bitmap(picture);
  rest(500);
}

// ---- Command line ----------------------------------------------------------

bool read_command_line(int argc, const char* const* argv, CommandLine& out) {
  script::play_state.recording = 0;
  script::play_state.playback = 0;
  script::play_state.takeover_data = 0;
  std::memset(script::play_state.takeover_from, 0, sizeof script::play_state.takeover_from);
  if (argc > 1 && argv[1][0] != 0 && argv[1][1] == '?') return false;
  debug_flags = 0;
  static const struct {
    const char* option;
    int bit;
  } kDebugOptions[] = {
      {"--test", kDebugTestMode},     {"-noiface", kDebugNoInterface}, {"-nosprdisp", kDebugNoSpriteDraw},
      {"-nospr", kDebugNoSprites},    {"-noupdate", kDebugNoUpdate},   {"-nosound", kDebugNoSound},
      {"-nomusic", kDebugNoMusic},    {"-noscript", kDebugNoScript},   {"-novideo", kDebugNoVideo},
      {"-dbgscript", kDebugScript},   {"-updatereg", kDebugUpdateRegistry},
  };
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (a[0] != 0 && a[1] == '?') return false;
    bool matched = false;
    for (const auto& d : kDebugOptions) {
      if (equals_ci(a, d.option)) {
        debug_flags |= d.bit;
        matched = true;
      }
    }
    if (matched) continue;
    if (equals_ci(a, "-shelllaunch")) {
      out.shell_launch = true;
    } else if (equals_ci(a, "-windowed")) {
      out.window_choice = 1;
    } else if (equals_ci(a, "-fullscreen")) {
      out.window_choice = 2;
    } else if (equals_ci(a, "-hicolor")) {
      out.hicolor = true;
    } else if (equals_ci(a, "-letterbox")) {
      setup_config.force_letterbox = 1;
    } else if (equals_ci(a, "-record")) {
      script::play_state.recording = 1;
    } else if (equals_ci(a, "-playback")) {
      script::play_state.playback = 1;
    } else if (equals_ci(a, "--testre")) {
      if (i + 2 < argc) i += 2;
    } else if (equals_ci(a, "--15bit")) {
      out.force_depth = 15;
    } else if (equals_ci(a, "--24bit")) {
      out.force_depth = 24;
    } else if (equals_ci(a, "--fps")) {
      show_fps = true;
    } else if (equals_ci(a, "--takeover")) {
      if (i + 2 >= argc) break;  // without both values the reading stops here
      long v = std::strtol(argv[i + 1], nullptr, 10);
      script::play_state.takeover_data = static_cast<int32_t>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
      std::strncpy(script::play_state.takeover_from, argv[i + 2], 49);
      script::play_state.takeover_from[49] = 0;
      i += 2;
    } else if (a[0] != '-') {
      out.game_file = a;
    }
  }
  return true;
}

void enter_game_file_directory(CommandLine& line) {
  std::string& path = line.game_file;
  for (char& ch : path) {
    if (ch == '\\') ch = '/';
  }
  size_t sep = path.rfind('/');
  if (sep == std::string::npos) return;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    sep = path.rfind('/');
  }
  std::string dir = sep == 0 ? "/" : path.substr(0, sep);
  if (chdir(dir.c_str()) != 0) {
    // The archive search reports the game as not found.
  }
}

// ---- Finding the game ------------------------------------------------------

int find_game_archive(const CommandLine& line, const std::string& program_path) {
  SetupConfig& c = setup_config;
  game_file_path = line.game_file.empty() ? program_path : line.game_file;
  int result = data::open_archive(game_file_path.c_str());
  if (result != 0 && !line.shell_launch) {
    game_file_path = data::make_data_file_path(c.data_dir.c_str(), c.data_file.c_str());
    result = data::open_archive(game_file_path.c_str());
    if (result != 0) {
      game_file_path = data::make_data_file_path(c.data_dir.c_str(), "mw2game.qav");
      result = data::open_archive(game_file_path.c_str());
    }
  } else {
    c.data_file = platform::base_of(game_file_path);
    size_t sep = game_file_path.rfind('/');
    if (sep == std::string::npos) sep = game_file_path.rfind('\\');
    if (sep != std::string::npos && c.data_dir == ".") c.data_dir = game_file_path.substr(0, sep);
  }
  if (result == 0) {
    data::set_main_archive_path(game_file_path);
    data::set_archive_data_dir(c.data_dir);
  }
  return result;
}

std::string archive_failure_message(int result) {
  if (result == -4) return "ERROR: Too many files in data file.";
  if (result != -1) {
    return "ERROR: The file is corrupt. Make sure you have the correct version of the\n"
           "editor, and that this really is an QAV game.\n";
  }
  char cwd[256];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  std::string text =
      "You must create and save a game first in the QAV Editor before you can use\n"
      "this engine.\n\nIf you have just downloaded QAV, you are probably running the wrong executable.\n"
      "Run VAVIZAV.EXE to launch the editor.\n\n(Unable to find '";
  return text + setup_config.data_file + "' in " + cwd + ")\n";
}

// ---- Machine checks --------------------------------------------------------

unsigned megabytes_of(int64_t bytes) {
  if (bytes <= 0) return 0;
  int64_t mb = bytes / 1000000;
  return mb > UINT_MAX ? UINT_MAX : static_cast<unsigned>(mb);
}

unsigned free_disk_megabytes() { return megabytes_of(platform::free_disk_space(".")); }

int test_current_dir_writable() {
  if (probe_fails("nowrite")) return 0;
  if (free_disk_megabytes() <= 1) return 0;
  FILE* f = std::fopen("~tmptest.tmp", "wb");
  if (!f) return 0;
  bool written = std::fwrite("just to test the drive free space", 1, 30, f) == 30;
  bool closed = std::fclose(f) == 0;
  bool deleted = std::remove("~tmptest.tmp") == 0;
  return written && closed && deleted ? 1 : 0;
}

// ---- Graphics mode ---------------------------------------------------------

void set_graphics_mode_setter(GraphicsModeSetter setter) { mode_setter = std::move(setter); }

int try_graphics_mode(int w, int h, int depth) {
  if (last_mode_result >= 0) return 0;
  if (mode_force_depth) depth = mode_force_depth;
  const bool eight_bit = eight_bit_game;
  gfx_mode_width = w;
  gfx_mode_height = h;
  gfx_mode_depth = eight_bit ? 8 : depth;
  for (;;) {
    const int asked = eight_bit ? 0 : depth;
    last_mode_result = mode_setter ? mode_setter(w, h, asked) : library_set_mode(w, h, asked);
    if (last_mode_result >= 0 || setup_config.window_mode <= 0) break;
    // A refused mode moves the window choice on (1, 2, then 0) and asks again.
    setup_config.window_mode = setup_config.window_mode == 1 ? 2 : 0;
  }
  return last_mode_result;
}

int select_graphics_mode(GameScreenSpec& game) {
  SetupConfig& c = setup_config;
  int base_w = 320, base_h = 200;
  if (game.resolution > 4) {
    base_w = 400;
    base_h = 300;
    game.letterbox = 0;
    c.force_letterbox = 0;
  }
  c.base_width = base_w;
  c.base_height = base_h;
  int res = c.screen_resolution < 0 ? 0 : c.screen_resolution > kMaxScreenResolution ? kMaxScreenResolution
                                                                                       : c.screen_resolution;
  screen_width = base_w * (res + 1);
  screen_height = base_h * (res + 1);
  text_scale = res + 1;
  c.dialog_row_height = font_line_height(0) + 1;
  set_screen_globals(screen_width, screen_height, base_w, base_h);
  int mode_w = screen_width, mode_h = screen_height;
  if (screen_width == 960) {
    mode_w = 1024;
    mode_h = 768;
  }
  c.want_letterbox = game.letterbox;
  if (c.force_letterbox > 0) game.letterbox = 1;
  const int game_depth = game.colour_depth;
  eight_bit_game = game_depth == 1;
  if (game_depth == 1) c.notruecolor = 0;
  int depth = 8, fallback = 8;
  if (game_depth == 2 || mode_hicolor || c.notruecolor) {
    depth = 16;
    fallback = 15;
  } else if (game_depth > 2) {
    depth = 32;
    fallback = 24;
  }
  const bool letterbox = game.letterbox != 0;
  last_mode_result = -1;
  if (!letterbox) try_graphics_mode(mode_w, mode_h, depth);
  try_graphics_mode(mode_w, mode_h * 12 / 10, depth);
  if (fallback != depth) {
    if (!letterbox) try_graphics_mode(mode_w, mode_h, fallback);
    try_graphics_mode(mode_w, mode_h * 12 / 10, fallback);
  }
  try_graphics_mode(screen_width, screen_height, depth);
  return try_graphics_mode(screen_width, screen_height, fallback);
}

void finish_graphics_mode() {
  real_screen = screen;
  if (SCREEN_H != screen_height) {
    clear_bitmap(screen);
    letterbox_screen = create_sub_bitmap(screen, 0, SCREEN_H / 2 - screen_height / 2, screen_width, screen_height);
    if (letterbox_screen) screen = letterbox_screen;
  }
  settle_colour_shifts(bitmap_color_depth(screen));
}

void fill_system_info(script::SystemInfo& info) {
  std::memset(&info, 0, sizeof info);
  info.mode_width = gfx_mode_width;
  info.mode_height = gfx_mode_height;
  info.colour_depth = gfx_mode_depth;
  info.os = script::kSystemOsDos;
  info.viewport_width = resolution_multiplier_x ? screen_width / resolution_multiplier_x : screen_width;
  info.viewport_height = resolution_multiplier_y ? screen_height / resolution_multiplier_y : screen_height;
  std::snprintf(info.version, sizeof info.version, "%s", kEngineVersion);
}

// ---- Shutdown --------------------------------------------------------------

std::string current_script_line_text() {
  const std::string which = core::running_script_name();
  if (which.empty()) return std::string();
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%s script line %d)\n", which.c_str(), data::current_script_line);
  return buf;
}

namespace {
bool shutting_down = false;
}  // namespace

bool shutdown_in_progress() { return shutting_down; }

void program_shutdown(const std::string& message) {
  static bool report_printed = false;
  static std::string first_message;
  if (shutting_down) {
    // A fatal error inside the shutdown itself: nothing more can be undone,
    // but the run still says why it ended, and what went wrong on the way.
    exited_properly = 1;
    if (!report_printed) print(base::shutdown_report(first_message, current_script_line_text()).c_str());
    print(base::shutdown_report(message, std::string()).c_str());
    std::exit(kExitFailure);
  }
  shutting_down = true;
  first_message = message;
  base::program_pointer = 9900;
  if (probe_fails("inshutdown")) base::shutdown_with_message("a fault while shutting down");
  ui::stop_replay_recording();
  audio::stop_cd_audio();
  base::program_pointer = 9016;
  base::plugin_shutdown_hook();
  gfx::warn_undeleted_dynamic_sprites();
  if (real_screen) screen = real_screen;
  // The letterbox band is a sub-bitmap of the display: it goes before the
  // display does.
  if (letterbox_screen) {
    destroy_bitmap(letterbox_screen);
    letterbox_screen = nullptr;
  }
  text_mode();
  base::program_pointer = 9917;
  data::set_game_option(data::kOptionCrossfadeSpeed, 0);  // no music crossfade on the way out
  audio::stop_current_music();
  if (setup_config.module_player_on) audio::remove_module_player();
  platform::stop_recording();
  if (library_started) remove_sound();
  base::program_pointer = 9901;
  const std::string report = base::shutdown_report(message, current_script_line_text());
  base::program_pointer = 9919;
  ttf_exit();
  base::program_pointer = 9902;
  text_mode();
  print(report.c_str());
  report_printed = true;
  base::program_pointer = 9907;
  data::free_translation();
  base::program_pointer = 9908;
  if (library_started) {
    // Everything that keeps a library bitmap, or its timer, goes while the
    // library can still free it; static destructors run after it is gone.
    gfx::free_render_images();
    gfx::sprite_cache.reset();
    gfx::free_raw_drawing_copy();
    ui::free_dialog_windows();
    ui::reset_cursors();
    platform::frame_clock().remove();
    allegro_exit();
    library_started = false;
  }
  base::program_pointer = 9903;
  world::free_room_states();
  delete_temporary_files();
  exited_properly = 1;
  base::program_pointer = 9904;
  trace("shutdown %s", message.c_str());
  std::exit(kExitFailure);
}

void exit_handler() {
  if (exited_properly == 0) {
    printf_out(
        "\nError: the program has exited without requesting it.\n"
        "Program pointer: %+03d  (write this number down), TVX version 2.61.747\n"
        "If you see a list of numbers above, please write them down and contact\n"
        "Brannoch. Otherwise, note down any other information displayed.\n",
        base::program_pointer);
  }
  speech_archive_path.clear();
  audio::set_speech_archive_name(std::string());
  music_archive_path.clear();
}

void on_window_close() {
  abort_requested = 1;
  quit_requested = 1;
}

namespace {

// Ctrl+C in the terminal and a polite kill ask for the same clean quit as the
// window's close button: the game ends with its report and its replay.
void on_quit_signal(int) {
  abort_requested = 1;
  quit_requested = 1;
}

void catch_quit_signals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The display is gone: the replay is written and the report printed, and the
// process ends at once without touching the display again.
void report_display_lost() {
  exited_properly = 1;
  ui::stop_replay_recording();
  print(base::shutdown_report("The connection to the display was lost.", current_script_line_text()).c_str());
  delete_temporary_files();
}

void log_sound_library_line(const char* line) { base::write_log_line(line); }

}  // namespace

// ---- The whole run ---------------------------------------------------------

namespace {

int fail_after_exit_handler(const char* text) {
  exited_properly = 1;
  text_mode();
  print(text);
  return kExitFailure;
}

void report_load_failure(int result) {
  print("Could not load game file.\nReason: ");
  if (result == -1) {
    print("Main game file not found. This may be from a different QAV version, or the file may have got corrupted.\n");
  } else if (result == -2) {
    print("Invalid file format. The file may be corrupt, or from a different\nversion of QAV.\n"
          "This engine can only run games made with QAV v2.5 or later.\n");
  } else if (result == -3) {
    printf_out("Script link failed: %s\n", data::script_error_text);
  }
}

// ---- The start-up phases, in the order engine_main runs them. A phase
// that can end the program returns its exit code, else kGoOn.
constexpr int kGoOn = -1;

// The graphics library. The text-mode setup needs no display: without one
// the library starts with its no-display system (the sound drivers are
// still asked).
int start_graphics_library(bool setup_run) {
  set_uformat(U_ASCII);
  platform::route_sound_library_errors(log_sound_library_line);
  int started = install_allegro(SYSTEM_AUTODETECT, &errno, atexit);
  if (started != 0 && setup_run) started = install_allegro(SYSTEM_NONE, &errno, atexit);
  if (started != 0) {
    print("Unknown error initializing graphics subsystem.");
    return kExitFailure;
  }
  library_started = true;
  set_window_title("Talewick Story Engine");
  set_close_button_callback(on_window_close);
  // After the library, whose own handlers would end the run unasked.
  catch_quit_signals();
  if (system_driver && system_driver->id != SYSTEM_NONE) platform::on_display_lost(report_display_lost, kExitFailure);
  return kGoOn;
}

// "--setup" runs the text-mode setup program and ends.
int run_setup_program() {
  launch_setup_program(setup_file_path, [](const char* section, const char* key) {
    return read_setup_int(section, key);
  });
  return kExitFailure;
}

// The window choice of the command line overrides the setup file.
void apply_window_choice(const CommandLine& line) {
  if (line.window_choice == 1) setup_config.window_mode = 1;
  if (line.window_choice == 2) setup_config.window_mode = 0;
}

int open_resource_archive(const CommandLine& line, const std::string& program) {
  int found = find_game_archive(line, program);
  if (found != 0) {
    print(archive_failure_message(found).c_str());
    return kExitFailure;
  }
  return kGoOn;
}

void start_fonts_and_cd_audio() {
  ttf_init();
  if (audio::detect_cd_audio() == 0) print("CD-ROM Audio support enabled.\n");
}

// Older processors cannot decode MP3 or play modules fast enough.
void check_processor() {
  int family = platform::cpu_family();
  if (family > 6) family = 6;
  if (const char* name = cpu_name(family)) printf_out("%s CPU detected.\n", name);
  if (family <= 4) setup_config.mp3_player_on = 0;
  if (family <= 3) setup_config.module_player_on = 0;
}

// The current directory, the mouse and memory.
int check_machine() {
  if (!test_current_dir_writable()) {
    print("Unable to write to the current directory. Do not run this game off a\n"
          "network or CD-ROM drive. Also check drive free space (you need 1 Mb free).\n");
    return kExitFailure;
  }
  if (!install_input_devices()) return kExitFailure;
  if (probe_fails("nomouse") || ui::mouse_detect() == 0) {
    print("This game requires a mouse. You need to load a DOS mouse driver to\n"
          "play this game. Try typing 'MOUSE'.\n");
    return kExitFailure;
  }
  void* block = probe_fails("nomemory") ? nullptr : ::operator new(4000000, std::nothrow);
  if (!block) {
    print("There is not enough memory available to run this game. You need 4 Mb free\n"
          "extended memory to run the game.\n"
          "If you are running from Windows, check the 'DPMI memory' setting on the DOS box\n"
          "properties.\n");
    return kExitFailure;
  }
  ::operator delete(block);
  return kGoOn;
}

// The replay's temporary start state, the room states, the speech and music
// archives, then keyboard, timer and sound.
int open_sound_archives_and_devices() {
  std::remove("~replay.tmp");
  world::allocate_room_states();
  if (!open_speech_archive()) return kExitFailure;
  if (!open_music_archive()) return kExitFailure;
  install_keyboard_timer_and_sound();
  return kGoOn;
}

void show_debug_options_notice() {
  if (!(debug_flags & ~kDebugTestMode)) return;
  printf_out(
      "Engine debugging enabled.\n\nNOTE: You have selected to enable one or more engine debugging options.\n"
      "These options cause many parts of the game to behave abnormally, and you\n"
      "may not see the game as you are used to it. The point is to test whether\n"
      "the engine passes a point where it is crashing on you normally.\n"
      "[Debug flags enabled: 0x%02X]\nPress a key to continue.\n",
      debug_flags);
  platform::wait_key();
}

// From here every end is either controlled or reported.
int enter_controlled_run() {
  base::program_pointer = -10;
  std::atexit(exit_handler);
  std::remove("warnings.log");
  script::play_state.random_seed = static_cast<int32_t>(std::time(nullptr));
  platform::random_seed(script::play_state.random_seed);
  world::init_pathfinder();
  set_color_depth(8);
  set_gfx_mode(GFX_AUTODETECT, 320, 200, 320, 200);  // a placeholder until the game's mode
  draw_target = screen;
  // The frame timer's handler needs no locking here: it touches only atomics.
  core::set_game_speed(40);
  clear_object_images();
#ifdef QAV_TEST_SWITCHES
  if (const char* m = std::getenv("QAV_TEST_SHUTDOWN")) base::shutdown_with_message(m);
  if (probe_fails("uncontrolled")) return 3;
#endif
  return kGoOn;
}

int load_game_data() {
  base::program_pointer = -20;
  int loaded = core::load_game_file();
  if (loaded != 0) {
    exited_properly = 1;
    text_mode();
    report_load_failure(loaded);
    return kExitFailure;
  }
  trace("game loaded");
  return kGoOn;
}

// The game's name in the title, and the module player.
void start_module_player() {
  base::program_pointer = -91;
  set_window_title(data::game_definition.game_name);
  if (data::game_option(data::kOptionNoModules)) setup_config.module_player_on = 0;
  if (setup_config.module_player_on && audio::install_module_player() != 0) {
    print("Warning: install_mod: MOD player failed to initialize.");
    setup_config.module_player_on = 0;
  }
  publish_sound_config();
}

int open_game_screen() {
  GameScreenSpec game_screen;
  game_screen.colour_depth = data::game_definition.color_depth;
  game_screen.resolution = data::game_definition.resolution;
  game_screen.letterbox = data::game_option(data::kOptionLetterbox);
  const int mode_result = select_graphics_mode(game_screen);
  data::set_game_option(data::kOptionLetterbox, game_screen.letterbox);
  if (mode_result < 0) {
    exited_properly = 1;
    text_mode();
    printf_out(
        "There was a problem initializing graphics mode %d x %d (%d-bit).\n(Problem: '%s')\n"
        "Try to correct the problem, or seek help from the QAV homepage.\n\n"
        "Possible cause: your graphics card drivers do not support this resolution. "
        "Run the game setup program and try the other resolution.",
        gfx_mode_width, gfx_mode_height, gfx_mode_depth, allegro_error);
    return kExitFailure;
  }
  finish_graphics_mode();
  ui::mouse_set_screen_size(screen_width, screen_height);
  if (mouse_device_in_use)
    mouse_device_in_use->set_screen_geometry(0, letterbox_screen ? letterbox_screen->y_ofs : 0, screen_width,
                                             screen_height);
  trace("graphics mode %dx%d %d-bit", SCREEN_W, SCREEN_H, bitmap_color_depth(screen));
  // Image conversion, background behaviour, the start-up picture.
  set_color_conversion(COLORCONV_TOTAL & ~COLORCONV_REDUCE_TO_256);
  set_display_switch_mode(SWITCH_PAUSE);  // refused on X11, where nothing runs in the background anyway
  show_preload_image();
  return kGoOn;
}

int open_sprite_file() {
  int sprites = gfx::sprite_cache.open_file("mwsprset.spr");
  if (setup_config.cache_max_bytes > 0) gfx::sprite_cache.max_size = setup_config.cache_max_bytes;
  if (sprites != 0) {
    text_mode();
    allegro_exit();
    library_started = false;
    return fail_after_exit_handler(
        "Could not load sprite set file MWSPRSET.SPR\nThis means that the file is missing or there is not enough free\n"
        "system memory to load the file.\n");
  }
  return kGoOn;
}

// The back buffer, the loaded data at this resolution, "system", the mouse
// and the draw target.
void prepare_first_frame() {
  back_buffer = create_bitmap_ex(bitmap_color_depth(screen), screen_width, screen_height);
  if (!back_buffer) base::shutdown_with_messagef("Unable to create a %d x %d back buffer", screen_width, screen_height);
  clear_bitmap(back_buffer);
  draw_target = screen;
  base::program_pointer = -7;
  clear_object_images();
  core::reset_game_state_after_load();
  fill_system_info(script::system_info);
  set_mouse_driver_range();
  core::frame_env().set_cursor_mode(0);
  base::program_pointer = -4;
  ui::mouse_y = 100;
  gfx::dirty_init(gfx_mode_height);
  set_draw_target(back_buffer);
  base::program_pointer = -41;
}

// A card whose 16-bit layout the engine cannot use directly.
void warn_about_16bit_card() {
  if (!fix_16bit_channels) return;
  int as_speech = data::game_option(data::kOptionDisplayAsSpeech);
  data::set_game_option(data::kOptionDisplayAsSpeech, 0);
  ui::display_message(
      "WARNING: QAV has detected that you have an incompatible graphics card for this game. You may experience "
      "colour problems during the game. Try running the game with \"--15bit\" command line parameter and see if "
      "that helps.[[Click the mouse to continue.");
  data::set_game_option(data::kOptionDisplayAsSpeech, as_speech);
}

// The random generator again, a replay, and a new game unless the replay
// restored one.
void start_replay_or_new_game() {
  platform::random_seed(script::play_state.random_seed);
  script::play_state.replay_timestamp = 0;
  bool restored = false;
  if (script::play_state.recording) {
    ui::init_replay_recording();
  } else if (script::play_state.playback) {
    std::snprintf(ui::replay_file_name, sizeof ui::replay_file_name, "%s", setup_config.replay_file.c_str());
    restored = ui::open_replay_playback();
  }
  if (!restored && world::displayed_room < 0) {
    core::begin_new_game();
    trace("new game in room %d", world::displayed_room);
  }
}

// The main loop, and a switch to another game that a script asked for.
// Test builds: QAV_TEST_FRAMES ends the loop after that many cycles.
void run_main_loop() {
  long cycle_limit = -1;
#ifdef QAV_TEST_SWITCHES
  if (const char* limit = std::getenv("QAV_TEST_FRAMES")) cycle_limit = std::strtol(limit, nullptr, 10);
#endif
  trace("main loop");
  for (long cycles = 0; !quit_requested; cycles++) {
    if (cycle_limit >= 0 && cycles >= cycle_limit) break;
    core::game_cycle_with_wait();
    if (run_game_request != 0) {
      core::run_qav_game(run_game_request);
      run_game_request = 0;
    }
  }
}

}  // namespace

int engine_start(int argc, char** argv) {
  data::archive_open_mode = 2;
  base::set_exit_handler(program_shutdown);

  // The command line; "?" and "-updatereg" end here.
  CommandLine line;
  if (!read_command_line(argc, argv, line)) return 0;
  enter_game_file_directory(line);
  if (debug_flags & kDebugUpdateRegistry) return 0;
  mode_hicolor = line.hicolor;
  mode_force_depth = line.force_depth;
  const std::string program = platform::program_path();
  load_setup_file(program);
  gfx::smooth_scaling_wanted = setup_config.antialias != 0;

  const bool setup_run = argc > 1 && equals_ci(argv[1], "--setup");
  int code = start_graphics_library(setup_run);
  if (code != kGoOn) return code;
  if (setup_run) return run_setup_program();
  apply_window_choice(line);
  if ((code = open_resource_archive(line, program)) != kGoOn) return code;
  start_fonts_and_cd_audio();
  check_processor();
  if ((code = check_machine()) != kGoOn) return code;
  if ((code = open_sound_archives_and_devices()) != kGoOn) return code;
  show_debug_options_notice();
  if ((code = enter_controlled_run()) != kGoOn) return code;

  if ((code = load_game_data()) != kGoOn) return code;
  start_module_player();
  if ((code = open_game_screen()) != kGoOn) return code;
  if ((code = open_sprite_file()) != kGoOn) return code;
  prepare_first_frame();
  warn_about_16bit_card();
  start_replay_or_new_game();
  return kEngineStarted;
}

void engine_main_loop() {
  run_main_loop();
  base::shutdown_with_message("|bye!");
}

int engine_main(int argc, char** argv) {
  const int started = engine_start(argc, argv);
  if (started != kEngineStarted) return started;
  engine_main_loop();
}

}  // namespace core
