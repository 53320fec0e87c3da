/*
 * Checks how custom properties are looked up and how facts about sprites and views are reported. A
 * property name is matched against the global schema, which supplies its kind and default, and a
 * value in the given record takes precedence over that default. The Properties fixture therefore
 * fills both a schema and a record, while GameParameter builds one small view and one sprite size.
 * Both install a throwing exit handler, so that fatal messages can be compared, and put the
 * globals they rely on back afterwards.
 */
#include "world/property_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "testkit/fatal_capture.h"

namespace {

// make_unique fills the buffer with zeros and the copy leaves out the last byte, so the text is
// terminated even when it is cut.
void set_text(std::unique_ptr<char[]>& slot, const char* text) {
  slot = std::make_unique<char[]>(data::kPropertyTextSize);
  std::strncpy(slot.get(), text, data::kPropertyTextSize - 1);
}

// Names and values are parallel arrays; count is raised last because both writes use it as the
// index.
void add_value(data::PropertyValues& v, const char* name, const char* value) {
  set_text(v.names[v.count], name);
  set_text(v.values[v.count], value);
  v.count++;
}

class Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    data::PropertySchema& s = data::game_definition.property_schema;
    struct P {
      const char* name;
      const char* def;
      // 1 is read as a number and 3 as text; the wrong getter for a kind is fatal.
      int type;
    } props[] = {{"weight", "12abc", 1}, {"Nick", "Bob", 3}, {"Empty", "", 1}};
    s.count = 0;
    for (const P& p : props) {
      // The schema is global and may still hold an earlier test's entry in this slot, so it is
      // cleared before being filled.
      s.reset_property(s.count);
      std::strcpy(s.names[s.count], p.name);
      set_text(s.defaults[s.count], p.def);
      s.types[s.count] = p.type;
      s.count++;
    }
    values.free_all();
    // Differs from the schema's name in case, and has blanks before and text after the number, so
    // one value tries both the matching and the parsing.
    add_value(values, "WEIGHT", "  -7 kilos");
    add_value(values, "nick", "Alfred");
  }
  void TearDown() override {
    data::game_definition.property_schema.count = 0;
    values.free_all();
    base::set_exit_handler(nullptr);
  }
  // Returns a copy of what the command wrote into a zeroed local buffer.
  std::string text_of(const data::PropertyValues& v, const char* name) {
    char buf[200] = {};
    script::ScriptBuffer b{0, buf, sizeof buf};
    world::get_text_property(v, name, b);
    return buf;
  }
  // none stays empty, so lookups in it fall back to the schema's defaults.
  data::PropertyValues values, none;
};

TEST_F(Properties, ValuesOrDefaultsWithoutRegardToCase) {
  EXPECT_EQ(world::get_int_property(values, "Weight"), -7);
  EXPECT_EQ(world::get_int_property(none, "WEIGHT"), 12);  // digits followed by letters
  EXPECT_EQ(world::get_int_property(none, "empty"), 0);
  EXPECT_EQ(text_of(values, "NICK"), "Alfred");
  EXPECT_EQ(text_of(none, "nick"), "Bob");
}

// Reading stops at the first character that does not belong to the number, so "3.9" gives 3 and
// "x1" gives 0. Numbers too large for an int end at its limits instead of wrapping round.
TEST_F(Properties, NumbersReadAsDecimals) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"42", 42}, {" \t+5", 5}, {"-0", 0}, {"x1", 0}, {"", 0}, {"99999999999999", 2147483647},
               {"-99999999999999", -2147483647 - 1}, {"3.9", 3}};
  for (const Case& c : cases) {
    data::PropertyValues v;
    add_value(v, "weight", c.text);
    EXPECT_EQ(world::get_int_property(v, "weight"), c.value) << c.text;
    v.free_all();
  }
}

TEST_F(Properties, WrongNamesAndKindsEndTheGame) {
  const std::string no_such =
      ": no such property found in schema. Make sure you are using the property's name, and not its description, "
      "when calling this command.";
  EXPECT_EQ(testkit::fatal_message_of([&] { world::get_int_property(values, "Colour"); }), "!GetProperty" + no_such);
  EXPECT_EQ(testkit::fatal_message_of([&] { text_of(values, "Colour"); }), "!GetPropertyText" + no_such);
  // The name is found here; the kind is what fails, and the message points to the other command.
  EXPECT_EQ(testkit::fatal_message_of([&] { world::get_int_property(values, "Nick"); }),
            "!GetProperty: need to use GetPropertyString for a text property");
  EXPECT_EQ(testkit::fatal_message_of([&] { text_of(values, "weight"); }),
            "!GetPropertyText: need to use GetProperty for a non-text property");
}

class GameParameter : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    data::views.assign(1, data::View{});
    data::View& v = data::views[0];
    v.loop_count = 2;
    v.frame_counts[0] = 5;
    // Each field has its own range of values, so a result shows which one was read: frame 3 gives
    // 6 for code 6, frame 2 gives 12 for code 7, and frame 1 gives 101 for code 8.
    for (int f = 0; f < 5; f++) v.frames[0][f] = {10 + f, 0, 0, static_cast<int16_t>(f * 2), {}, 0, 100 + f, {}};
    v.frames[0][4].sprite = -1;  // runs on into loop 1
    v.frame_counts[1] = 0;
    gfx::sprite_width[7] = 40;
    gfx::sprite_height[7] = 30;
    // The multipliers are shared globals, so TearDown puts the old values back.
    saved_mx = gfx::resolution_multiplier_x;
    saved_my = gfx::resolution_multiplier_y;
    gfx::resolution_multiplier_x = 2;
    gfx::resolution_multiplier_y = 2;
  }
  void TearDown() override {
    data::views.clear();
    gfx::resolution_multiplier_x = saved_mx;
    gfx::resolution_multiplier_y = saved_my;
    base::set_exit_handler(nullptr);
  }
  int saved_mx = 1, saved_my = 1;
};

TEST_F(GameParameter, FactsAboutSpritesAndViews) {
  struct Case {
    // Sizes are divided by the multiplier: 40 / 2 = 20 and 30 / 2 = 15. Loop 0 stores five frames
    // but code 4 reports 4, leaving out the run-on marker, which code 5 reports as 1.
    int code, a, b, c, result;
  } cases[] = {
      {1, 7, 0, 0, 20}, {2, 7, 0, 0, 15}, {3, 1, 0, 0, 2},   {4, 1, 0, 0, 4}, {5, 1, 0, 0, 1},
      {5, 1, 1, 0, 0},  {4, 1, 1, 0, 0},  {6, 1, 0, 3, 6},   {7, 1, 0, 2, 12}, {8, 1, 0, 1, 101},
  };
  for (const Case& c : cases)
    EXPECT_EQ(world::script_GetGameParameter(c.code, c.a, c.b, c.c), c.result) << c.code << "," << c.a << "," << c.b;
}

TEST_F(GameParameter, BadNumbersEndTheGame) {
  // Most rows sit just past an edge: loop 2 of two loops, frame 5 of five, view 2 of one. Frame 0
  // of loop 1 fails because that loop is empty.
  struct Case {
    int code, a, b, c;
    const char* message;
  } cases[] = {
      {1, -1, 0, 0, "invalid slot number specified"}, {2, 15000, 0, 0, "invalid slot number specified"},
      {3, 0, 0, 0, "invalid view specified"},         {4, 0, 0, 0, "invalid view specified"},
      {8, 2, 0, 0, "invalid view specified"},         {4, 1, 2, 0, "invalid loop specified"},
      {6, 1, -1, 0, "invalid loop specified"},        {7, 1, 0, 5, "invalid frame specified"},
      {8, 1, 1, 0, "invalid frame specified"},        {9, 1, 0, 0, "unknown parameter specified"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testkit::fatal_message_of([&] { world::script_GetGameParameter(c.code, c.a, c.b, c.c); }),
              std::string("!GetGameParameter: ") + c.message)
        << c.code << "," << c.a << "," << c.b << "," << c.c;
  }
}

}  // namespace
