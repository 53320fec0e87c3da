// The GUI layer the engine adds to the draw list: the shown GUIs in the
// game state's draw order, none with the "-noiface" switch, and, while the
// interface is disabled under the hiding option, only the persistent ones.
#include "core/draw_layers.h"

#include <gtest/gtest.h>

#include <allegro.h>

#include <vector>

#include "base/fatal.h"
#include "core/startup.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/render_test_host.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"

namespace {

TEST(DrawLayers, TheGuiLayerFollowsTheDrawOrderTheSwitchAndADisabledInterface) {
  testkit::start_allegro_headless();
  base::set_throwing_exit_handler();
  gfx::set_screen_globals(80, 50, 80, 50);
  gfx::display_depth = 8;
  gfx::BitmapPtr back(create_bitmap_ex(8, 80, 50));
  clear_bitmap(back.get());
  gfx::back_buffer = gfx::draw_target = back.get();
  gfx::dirty_init(50);
  QuietRenderHost host;
  gfx::set_render_host(&host);
  reset_render_state_fields();
  data::game_definition.reset();
  data::GUIMain guis[2] = {};
  for (int g = 0; g < 2; g++) {
    guis[g].x = 5 + 30 * g, guis[g].y = 4, guis[g].width = 20, guis[g].height = 10;
    guis[g].on = 1;
  }
  guis[1].popup_style = data::kPopupPersistent;
  data::GUIMain* saved = data::guis;
  data::guis = guis;
  data::game_definition.gui_count = 2;
  script::play_state.gui_draw_order[0] = 1;  // GUI 1 is drawn first
  script::play_state.gui_draw_order[1] = 0;
  data::guis_changed = 1;
  auto added = [] {
    gfx::clear_sprite_list();
    gfx::clear_draw_list();
    core::draw_things();
    std::vector<int> out;
    for (int i = 0; i < gfx::draw_list_count; i++)
      for (int g = 0; g < 2; g++)
        if (gfx::draw_list[i].bitmap && gfx::draw_list[i].bitmap == gfx::gui_image(g)) out.push_back(g);
    return out;
  };
  struct Case {
    int disabled, option, switches;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {0, 0, core::kDebugNoInterface, {}},
      {0, 3, 0, {1, 0}},
      {1, 3, 0, {1}},  // hidden while disabled, but for the persistent one
      {1, 0, 0, {1, 0}},
  };
  for (const Case& c : cases) {
    script::play_state.disabled_user_interface = c.disabled;
    data::game_definition.options[data::kOptionDisabledGuiStyle] = c.option;
    core::debug_flags = c.switches;
    EXPECT_EQ(added(), c.shown) << c.disabled << " " << c.option << " " << c.switches;
  }
  EXPECT_EQ(data::guis_changed, 0);
  ASSERT_EQ(gfx::draw_list_count, 3);  // the plug-in marker and the two GUIs
  EXPECT_EQ(gfx::draw_list[1].x, 35) << "GUI 1 at its place";

  core::debug_flags = 0;
  script::play_state.disabled_user_interface = 0;
  data::game_definition.reset();
  data::guis = saved;
  gfx::free_render_images();
  gfx::set_render_host(nullptr);
  gfx::back_buffer = gfx::draw_target = nullptr;
  base::set_exit_handler(nullptr);
}

}  // namespace
