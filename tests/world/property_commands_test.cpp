/*
 * Checks how script properties are read, from the plain lookup up to the commands that scripts
 * call. The first fixture fills the global schema with three properties and one value set. The
 * lookup tries the value set first, falls back to the schema's default and ends the game on a
 * wrong name or kind. A second fixture builds one small view and asks for sprite and view facts by
 * code number. The last one extends the first, gives five kinds of owner their own values and
 * calls the commands by name with addresses in script memory. All of them work on global game
 * data, so each fixture undoes its counts and handlers afterwards.
 */
#include "world/property_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "script/script_memory.h"
#include "testkit/fatal_capture.h"

namespace {

// The array form of make_unique zero-fills the buffer and the copy stops one byte short of its
// end, so the text is terminated even when it is too long and gets cut.
void set_text(std::unique_ptr<char[]>& slot, const char* text) {
  slot = std::make_unique<char[]>(data::kPropertyTextSize);
  std::strncpy(slot.get(), text, data::kPropertyTextSize - 1);
}

// The count is both the number of pairs and the index of the next free one, so it goes up after
// both texts are in place. The caller must leave room for one more pair.
void add_value(data::PropertyValues& v, const char* name, const char* value) {
  set_text(v.names[v.count], name);
  set_text(v.values[v.count], value);
  v.count++;
}

class Properties : public ::testing::Test {
 protected:
  // The throwing handler comes first: it turns an end of the game into an exception that a test
  // can catch.
  void SetUp() override {
    base::set_throwing_exit_handler();
    data::PropertySchema& s = data::game_definition.property_schema;
    struct P {
      const char* name;
      const char* def;
      // Type 1 is read as a number here and type 3 as text; reading either the other way ends the
      // game.
      int type;
    } props[] = {{"weight", "12abc", 1}, {"Nick", "Bob", 3}, {"Empty", "", 1}};
    s.count = 0;
    for (const P& p : props) {
      s.reset_property(s.count);
      std::strcpy(s.names[s.count], p.name);
      set_text(s.defaults[s.count], p.def);
      s.types[s.count] = p.type;
      s.count++;
    }
    values.free_all();
    // The names differ in case from the schema's, so a match shows that case is ignored. The text
    // reads as -7: blanks are skipped, the sign is taken and reading stops at the next blank.
    add_value(values, "WEIGHT", "  -7 kilos");
    add_value(values, "nick", "Alfred");
  }
  // Setting the count to 0 empties the global schema for later tests, and the normal exit handler
  // comes back.
  void TearDown() override {
    data::game_definition.property_schema.count = 0;
    values.free_all();
    base::set_exit_handler(nullptr);
  }
  // The zeroed buffer lives on this function's stack; the returned string is a copy, made before
  // the buffer goes away.
  std::string text_of(const data::PropertyValues& v, const char* name) {
    char buf[200] = {};
    script::ScriptBuffer b{0, buf, sizeof buf};
    world::get_text_property(v, name, b);
    return buf;
  }
  // No test adds anything to the second set, so a lookup in it has to fall back to the schema's
  // defaults.
  data::PropertyValues values, none;
};

TEST_F(Properties, ValuesOrDefaultsWithoutRegardToCase) {
  EXPECT_EQ(world::get_int_property(values, "Weight"), -7);
  EXPECT_EQ(world::get_int_property(none, "WEIGHT"), 12);  // digits followed by letters
  EXPECT_EQ(world::get_int_property(none, "empty"), 0);
  EXPECT_EQ(text_of(values, "NICK"), "Alfred");
  EXPECT_EQ(text_of(none, "nick"), "Bob");
}

// Reading stops at the first character that is no digit, so "3.9" gives 3 and "x1" gives 0.
// Fourteen nines are held at the int limits instead of wrapping round. The lowest int is written
// as a subtraction because 2147483648 does not fit an int.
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
  // The schema has no "Colour". Both readers end with the same sentence and differ in the command
  // name before it.
  EXPECT_EQ(testkit::fatal_message_of([&] { world::get_int_property(values, "Colour"); }), "!GetProperty" + no_such);
  EXPECT_EQ(testkit::fatal_message_of([&] { text_of(values, "Colour"); }), "!GetPropertyText" + no_such);
  EXPECT_EQ(testkit::fatal_message_of([&] { world::get_int_property(values, "Nick"); }),
            "!GetProperty: need to use GetPropertyString for a text property");
  EXPECT_EQ(testkit::fatal_message_of([&] { text_of(values, "weight"); }),
            "!GetPropertyText: need to use GetProperty for a non-text property");
}

class GameParameter : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    // Scripts count views from 1 and the table from 0: view 1 in the cases below is this element,
    // and view 0 is refused.
    data::views.assign(1, data::View{});
    data::View& v = data::views[0];
    v.loop_count = 2;
    v.frame_counts[0] = 5;
    // Frame f gets sprite 10 + f, the value 2f and the value 100 + f, so a result tells which
    // frame and field it came from: code 7 on frame 2 gives 12, code 6 on frame 3 gives 6, code 8
    // on frame 1 gives 101.
    for (int f = 0; f < 5; f++) v.frames[0][f] = {10 + f, 0, 0, static_cast<int16_t>(f * 2), {}, 0, 100 + f, {}};
    v.frames[0][4].sprite = -1;  // runs on into loop 1
    v.frame_counts[1] = 0;
    // Sizes are reported divided by the multiplier of 2 set below: 40 becomes 20 and 30 becomes
    // 15.
    gfx::sprite_width[7] = 40;
    gfx::sprite_height[7] = 30;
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

// Loop 0 has five frames, but the last one holds sprite -1 and marks the run into the next loop.
// Code 4 therefore counts 4 and code 5 answers 1; the empty loop 1 gives 0 for both.
TEST_F(GameParameter, FactsAboutSpritesAndViews) {
  struct Case {
    int code, a, b, c, result;
  } cases[] = {
      {1, 7, 0, 0, 20}, {2, 7, 0, 0, 15}, {3, 1, 0, 0, 2},   {4, 1, 0, 0, 4}, {5, 1, 0, 0, 1},
      {5, 1, 1, 0, 0},  {4, 1, 1, 0, 0},  {6, 1, 0, 3, 6},   {7, 1, 0, 2, 12}, {8, 1, 0, 1, 101},
  };
  for (const Case& c : cases)
    EXPECT_EQ(world::script_GetGameParameter(c.code, c.a, c.b, c.c), c.result) << c.code << "," << c.a << "," << c.b;
}

// Indices start one past the end: loop 2 of two loops, frame 5 of five, frame 0 of an empty loop.
// Code 9 comes with a valid view, so the code itself is what gets refused.
TEST_F(GameParameter, BadNumbersEndTheGame) {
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

namespace {

// The ten commands as scripts call them, each on its own owner's values:
// character 1, item 2, the room, hotspot 3 and object 1 each hold their own
// weight and nickname.
class OwnerProperties : public Properties {
 protected:
  // The base fixture runs first because it supplies the schema these values belong to. Two
  // characters and two objects make 0 and 1 the valid numbers for both.
  void SetUp() override {
    Properties::SetUp();
    data::game_definition.character_count = 2;
    data::current_room.object_count = 2;
    struct Owner {
      data::PropertyValues* values;
      const char* weight;
      const char* nick;
    } owners[] = {{&data::game_definition.character_properties[1], "11", "Chester"},
                  {&data::game_definition.inventory_properties[2], "22", "Ivy"},
                  {&data::current_room.room_properties, "33", "Rumpus"},
                  {&data::current_room.hotspot_properties[3], "44", "Hedge"},
                  {&data::current_room.object_properties[1], "55", "Otto"}};
    for (const Owner& o : owners) {
      // These sets are global, so what they held before is dropped first; each is remembered for
      // TearDown.
      o.values->free_all();
      add_value(*o.values, "weight", o.weight);
      add_value(*o.values, "nick", o.nick);
      sets.push_back(o.values);
    }
    for (const script::ScriptCommand& c : world::property_script_commands()) commands[c.name] = c.fn;
    weight = text("weight");
    nick = text("nick");
    buffer = text("");
  }
  void TearDown() override {
    for (data::PropertyValues* v : sets) v->free_all();
    for (uint32_t a : strings) script::script_memory().release(script::ScriptPool::General, a);
    data::game_definition.character_count = 0;
    data::current_room.object_count = 0;
    Properties::TearDown();
  }
  // Commands receive strings as 32-bit script addresses, so the text is copied into script memory.
  // It must fit in 200 bytes with its terminator, and TearDown releases it.
  int32_t text(const char* s) {
    const uint32_t a = script::script_memory().allocate(script::ScriptPool::General, 200);
    std::strcpy(reinterpret_cast<char*>(script::script_memory().host(a)), s);
    strings.push_back(a);
    return static_cast<int32_t>(a);
  }
  // An unknown command name makes at() throw, so a typing mistake fails the test instead of
  // calling a null function.
  int32_t call(const char* name, std::vector<int32_t> args) {
    return commands.at(name)(args.data(), static_cast<int32_t>(args.size()));
  }
  std::string buffer_text() { return reinterpret_cast<const char*>(script::script_memory().host(static_cast<uint32_t>(buffer))); }

  std::vector<data::PropertyValues*> sets;
  std::vector<uint32_t> strings;
  std::map<std::string, script::ScriptNativeFn> commands;
  int32_t weight = 0, nick = 0, buffer = 0;
};

TEST_F(OwnerProperties, EachCommandReadsItsOwnersValues) {
  EXPECT_EQ(call("GetCharacterProperty", {1, weight}), 11);
  EXPECT_EQ(call("GetInvProperty", {2, weight}), 22);
  EXPECT_EQ(call("GetRoomProperty", {weight}), 33);
  EXPECT_EQ(call("GetHotspotProperty", {3, weight}), 44);
  EXPECT_EQ(call("GetObjectProperty", {1, weight}), 55);
  // Another owner without values of its own has the defaults.
  EXPECT_EQ(call("GetCharacterProperty", {0, weight}), 12);
  EXPECT_EQ(call("GetObjectProperty", {0, weight}), 12);
  const struct {
    const char* command;
    std::vector<int32_t> args;
    const char* text;
  } texts[] = {
      {"GetCharacterPropertyText", {1, nick, buffer}, "Chester"}, {"GetInvPropertyText", {2, nick, buffer}, "Ivy"},
      {"GetRoomPropertyText", {nick, buffer}, "Rumpus"},          {"GetHotspotPropertyText", {3, nick, buffer}, "Hedge"},
      {"GetObjectPropertyText", {1, nick, buffer}, "Otto"},       {"GetHotspotPropertyText", {4, nick, buffer}, "Bob"},
  };
  // All commands write to the same buffer. Neighbouring cases expect different texts, so a command
  // that wrote nothing would show.
  for (const auto& t : texts) {
    call(t.command, t.args);
    EXPECT_EQ(buffer_text(), t.text) << t.command;
  }
}

TEST_F(OwnerProperties, OwnersOutsideTheirTablesEndTheGame) {
  // The numbers lie just outside their tables, such as character 2 of two. The room has no number
  // to get wrong, so its two cases ask for a property of the wrong kind.
  const struct {
    const char* command;
    std::vector<int32_t> args;
    const char* message;
  } cases[] = {
      {"GetCharacterProperty", {2, weight}, "!GetCharacterProperty: invalid cjaracter"},
      {"GetCharacterPropertyText", {-1, nick, buffer}, "!GetCharacterPropertyText: invalid character"},
      {"GetObjectProperty", {2, weight}, "!GetObjectProperty: invalid object"},
      {"GetObjectPropertyText", {2, nick, buffer}, "!GetObjectPropertyText: invalid object"},
      {"GetInvProperty", {data::kMaxInventoryItems, weight}, "!GetInvProperty: invalid inventory item"},
      {"GetHotspotPropertyText", {data::kMaxHotspots, nick, buffer}, "!GetHotspotPropertyText: invalid hotspot"},
      {"GetRoomProperty", {nick}, "!GetProperty: need to use GetPropertyString for a text property"},
      {"GetRoomPropertyText", {weight, buffer}, "!GetPropertyText: need to use GetProperty for a non-text property"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testkit::fatal_message_of([&] { call(c.command, c.args); }), c.message) << c.command;
  }
}

}  // namespace
