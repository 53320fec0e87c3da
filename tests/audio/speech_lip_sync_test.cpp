// A voiced line in a speech portrait, heard through the capture driver: the
// portrait's frames come from the lip-sync table as the clip plays, the line
// stays up while its voice plays (its text alone is shorter), and the frames
// the table names beyond the loop show frame 0.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "audio/channels.h"
#include "audio/music.h"
#include "audio/speech.h"
#include "base/fatal.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/overlays.h"
#include "gfx/render.h"
#include "gfx/render_test_host.h"
#include "platform/sound_capture.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "sound_env.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/audio_writer.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/game_writer.h"
#include "testkit/sound_file_writer.h"
#include "testkit/speech_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "ui/text_display.h"
#include "ui/text_window.h"
#include "world/room.h"
#include "world/speech_animation.h"

namespace {

// Two of the mixer's blocks: about 23 ms of sound a frame.
constexpr int kFrameSamples = 2 * platform::kBlockFrames;

// Each game frame mixes a frame's share of sound, then runs the text and
// portrait timers.
struct FrameHost : ui::TextHost {
  int frames_run = 0;
  std::function<void(const std::vector<int16_t>&)> each_frame;
  int game_speed() override { return 40; }
  void run_cycles_until(int kind, const void* watched) override {
    for (frames_run = 0; frames_run < 2000; frames_run++) {
      if (kind == 4 && gfx::text_overlay_count() == 0) return;
      if (kind == 8 && *static_cast<const int32_t*>(watched) < 0) return;
      audio::update_sound_and_music();
      const std::vector<int16_t> heard =
          testkit::channel(testkit::capture(kFrameSamples, [] { audio::poll_sound_channels(); }), 0);
      world::update_overlay_and_text_timers();
      world::update_speech_portrait();
      if (each_frame) each_frame(heard);
    }
  }
  void run_game_frame() override {}
  void render_frame() override {}
  void end_skip_until_character_stops() override {}
  void check_cutscene_skip_key(int) override {}
};

struct SpriteHost : QuietRenderHost {
  std::map<int, gfx::BitmapPtr> sprites;
  BITMAP* sprite(int n) override {
    auto it = sprites.find(n);
    return it == sprites.end() ? nullptr : it->second.get();
  }
};

int speech_done() { return audio::speech_clip_done() ? 1 : 0; }

TEST(SpeechLipSync, APortraitShowsTheTablesFramesWhileTheVoicePlays) {
  testkit::start_allegro_headless();
  REQUIRE_CAPTURE_SOUND();
  base::set_throwing_exit_handler();
  testkit::InstalledSoundHost sound_host;
  testkit::TempDir dir;
  testkit::ScopedChdir in(dir.path());

  // The game: one character (script name EGO) whose speech view's loop has
  // four frames, each a sprite of its own colour; portrait speech.
  gfx::set_screen_globals(320, 200, 320, 200);
  data::game_definition.reset();
  data::game_definition.font_count = 1;
  data::game_definition.font_outlines[0] = -1;
  data::game_definition.options[data::kOptionSpeechStyle] = 1;
  data::game_definition.options[data::kOptionTextLipSync] = 1;
  data::game_definition.default_lipsync_frame = 2;
  script::set_play_state_start_values(script::play_state, script::PlayStateStartValues{});
  script::PlayState& s = script::play_state;
  s.normal_font = s.speech_font = 0;
  s.skip_speech_flags = 7;
  s.voice_mode = 1;
  testkit::write_file(dir.file("f.wfn"), testkit::build_wfn(testkit::patterned_wfn(4, 6)));
  gfx::fonts[0] = gfx::load_font_file(dir.file("f.wfn").c_str());
  ASSERT_NE(gfx::fonts[0], nullptr);
  gfx::back_buffer = create_bitmap_ex(32, 320, 200);
  gfx::set_draw_target(gfx::back_buffer);
  SpriteHost render;
  FrameHost host;
  gfx::set_render_host(&render);
  ui::set_text_host(&host);
  ui::reset_text_windows();
  ui::reset_text_display();
  data::Character chars[1];
  std::memset(chars, 0, sizeof chars);
  std::strcpy(chars[0].script_name, "EGO");
  chars[0].room = 1;
  chars[0].x = 160;
  chars[0].y = 150;
  chars[0].speech_view = 1;
  chars[0].think_view = -1;
  chars[0].on = 1;
  script::characters = chars;
  script::player_character = &chars[0];
  data::game_definition.character_count = 1;
  data::views = {testkit::make_view(1, 1, 1), testkit::make_view(1, 4, 1)};
  data::game_definition.view_count = 2;
  world::displayed_room = 1;
  const int colours[4] = {1, 2, 4, 9};
  for (int f = 0; f < 4; f++) {
    gfx::BitmapPtr b(create_bitmap_ex(32, 10, 12));
    clear_to_color(b.get(), gfx::colour_number_at_depth(32, colours[f]));
    render.sprites[1 + f] = std::move(b);
  }
  world::speech_done_query = speech_done;

  // The voice: 1.2 seconds; the table's steps end at 200, 500 and 800 ms,
  // the second naming frame 7, which the loop does not have.
  testkit::ArchiveSpec vox;
  vox.add("EGO3.WAV", testkit::wav_file(testkit::tone_pcm(660, 1.2, 22050, 1), 22050, 1));
  testkit::write_archive(dir.path(), "speech.vox", vox);
  data::set_archive_data_dir(dir.path());
  audio::set_speech_archive_name("speech.vox");
  const std::vector<uint8_t> table = testkit::lip_sync_file({testkit::LipSyncSpec{"EGO3", {200, 500, 800}, {1, 7, 3}, {}}});
  ASSERT_TRUE(audio::store_lip_sync_table(1, std::vector<uint8_t>(table.begin() + 8, table.end())));

  struct Seen {
    int frame;
    int ms;  // the clip's position the frame was chosen at, -1 once it is done
    double voice;
    bool right_picture;
  };
  std::vector<Seen> seen;
  host.each_frame = [&](const std::vector<int16_t>& heard) {
    const int p = gfx::find_overlay_index(gfx::kOverlayPortrait);
    if (p < 0) return;
    const int f = world::speech_portrait.frame;
    const bool right = getpixel(gfx::screen_overlay_bitmaps[p], 0, 0) == gfx::colour_number_at_depth(32, colours[f]);
    audio::SOUNDCLIP* c = audio::sound_channels[audio::kSpeechChannel];
    const int ms = c && !c->done && c->get_pos() >= 0 ? c->get_pos_ms() : -1;
    seen.push_back({f, ms, testkit::tone_level(heard, platform::kFrequency, 660), right});
  };
  ui::show_character_speech_simple("&3 Hi", true, 0);  // the text alone: 40 frames

  EXPECT_EQ(data::game_definition.options[data::kOptionTextLipSync], 0);
  // The line lasted as long as its voice (1.2 s of 1024-sample frames: 52)
  // and the polls that see its end, not the text's 40 frames.
  EXPECT_GE(host.frames_run, 51);
  EXPECT_LE(host.frames_run, 56);
  ASSERT_GE(seen.size(), 51u);
  int heard_frames = 0;
  for (const Seen& x : seen) heard_frames += x.voice > 500 ? 1 : 0;
  EXPECT_GE(heard_frames, 50) << "the voice is heard while the line is up";
  // The frames by the clip's position: frame 1 from the start, frame 0 (for 7)
  // from 200 ms, 3 from 500 ms and the default frame 2 from 800 ms; each
  // change in the frame after the clip passed the step's end.
  auto expected = [](int at_ms) { return at_ms < 200 ? 1 : at_ms < 500 ? 0 : at_ms < 800 ? 3 : 2; };
  EXPECT_EQ(seen[0].frame, 1);
  int changes = 0;
  for (size_t i = 1; i < seen.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(seen[i].right_picture);
    if (seen[i].frame != seen[i - 1].frame) changes++;
    if (seen[i].ms >= 0) {
      EXPECT_EQ(seen[i].frame, expected(seen[i].ms));
    }
  }
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(audio::sound_channels[audio::kSpeechChannel], nullptr);
  EXPECT_EQ(audio::current_lip_sync_entry(), -1);

  world::speech_done_query = nullptr;
  audio::reset_music_state();
  audio::reset_speech();
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  ui::reset_text_windows();
  ui::reset_text_display();
  gfx::free_game_fonts();
  gfx::set_draw_target(nullptr);
  destroy_bitmap(gfx::back_buffer);
  gfx::back_buffer = nullptr;
  ui::set_text_host(nullptr);
  gfx::set_render_host(nullptr);
  script::characters = nullptr;
  script::player_character = nullptr;
  data::views.clear();
  world::displayed_room = world::kNoRoomYet;
  data::game_definition.reset();
  base::set_exit_handler(nullptr);
}

}  // namespace
