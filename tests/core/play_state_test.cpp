// The game state record: where it lives, its layout as scripts see it, and
// its values at game start.
#include <gtest/gtest.h>

#include <cstring>

#include "script/play_state.h"

namespace {

// The bytes of the record as a script reads them through "game".
int32_t field(uint32_t offset, int width) {
  // The offset counts from the start of the record and the width picks how many bytes are read.
  // One byte comes back zero-extended (0 to 255), two bytes sign-extended, and another width is
  // read as four bytes. The memcpy makes no demand on the alignment of the offset.
  const uint8_t* p = script::script_memory().host(script::kGameRecordAddress + offset);
  if (width == 1) return p[0];
  if (width == 2) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Members not named here stay zero through the braces. The numbers show up again in the table of
// GameStartValues, 250 at offset 0x0118, 12 at 0x0160 and 6 at 0x13FC, so a change here has to be
// made there too.
script::PlayStateStartValues start_values() {
  script::PlayStateStartValues v{};
  v.debug_mode = 1;
  v.speech_textwindow_gui = 0;
  v.total_score = 250;
  v.score_sound = 12;
  v.player_character = 3;
  v.right_to_left = 0;
  v.skip_speech_flags = 6;
  v.character_count = 4;
  return v;
}

TEST(PlayState, LivesAtTheGameRecordAddress) {
  // The engine's object and the script memory are the same bytes, so a write through one side is
  // seen by the other without a copying step. The checks below go both ways.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&script::play_state), script::script_memory().host(script::kGameRecordAddress));
  EXPECT_EQ(script::kGsGlobalsAddress, script::kGameRecordAddress + 0x14);
  EXPECT_EQ(script::kSaveGameIndexAddress, script::kGameRecordAddress + 0x151C);
  // A script's write at an odd offset is the engine's field.
  script::script_memory().host(script::kGameRecordAddress + 0x15F1)[0] = 'Q';
  script::script_memory().write_i32(script::kGameRecordAddress + 0x3F38, 77);
  EXPECT_EQ(script::play_state.global_strings[0][0], 'Q');
  EXPECT_EQ(script::play_state.blocking_text_overlay, 77);
  script::play_state.global_strings[50][199] = 'z';
  // String 50 starts at 0x15F1 + 50 * 200 = 0x3D01, which puts its byte 199 at 0x3DC8.
  EXPECT_EQ(field(0x15F1 + 50 * 200 + 199, 1), 'z');
  EXPECT_EQ(field(0x3DC9 - 1, 1), 'z');  // the last global string ends where the parser input starts
}

TEST(PlayState, GameStartValues) {
  // The fill makes skipped fields visible: they read back as 0x5A, 0x5A5A or 0x5A5A5A5A, depending
  // on their width. After a zero fill they would look like fields that were set to 0.
  std::memset(&script::play_state, 0x5A, sizeof script::play_state);
  set_play_state_start_values(script::play_state, start_values());
  struct Case {
    uint32_t offset;
    int width;
    int32_t value;
  };
  // With a character_count of 4, the two-byte slots from 0x104C are set up to 0x104C + 6, and the
  // fifth, at 0x104C + 8, keeps the fill. The table at 0x1178 also keeps its fifth slot.
  const Case cases[] = {
      {0x0000, 4, 0},     {0x0008, 4, 0},     {0x000C, 4, -1},    {0x0010, 4, 1},     {0x0014, 4, 0},
      {0x00D8, 4, 0},     {0x00DC, 4, -1},    {0x00E4, 4, 0},     {0x00F4, 4, 15},    {0x00F8, 4, 7},
      {0x00FC, 4, 5},     {0x0100, 4, 40},    {0x0104, 4, 22},    {0x0108, 4, 16},    {0x0110, 4, -1},
      {0x0114, 4, 150},   {0x0118, 4, 250},   {0x011C, 4, 3},     {0x0130, 4, 180},   {0x0144, 4, 70},
      {0x0148, 4, 60},    {0x0160, 4, 12},    {0x0168, 4, 318},   {0x0174, 4, 3},     {0x017C, 4, 15},
      {0x0180, 4, 10},    {0x018C, 4, 1},     {0x0190, 4, 100},   {0x01A0, 4, 8},     {0x01A4, 4, 16},
      {0x01A8, 4, 8},     {0x01AC, 4, 1},     {0x01B0, 4, 25},    {0x01B4, 4, 160},   {0x01B8, 4, 100},
      {0x01BC, 4, -1},    {0x01C0, 4, 2},     {0x01C4, 4, 1},     {0x0220, 2, 0},     {0x0A04, 4, -1},
      {0x0A08, 4, 1},     {0x104C, 2, 100},   {0x104C + 6, 2, 100}, {0x1178, 2, 30000}, {0x13D0, 4, 160},
      {0x13D4, 4, -1},    {0x13D8, 1, 1},     {0x13E7, 1, 1},     {0x13E8, 2, 0},     {0x13FC, 4, 6},
      {0x1404, 4, 0},     {0x1454, 4, 0},     {0x1458, 4, 255},   {0x145C, 4, 255},   {0x1460, 4, 0},
      {0x1464, 4, 1},     {0x1468, 1, 0},     {0x146C, 4, -1},    {0x1478, 4, -1},    {0x149E, 1, 0},
      {0x1544, 4, 0},     {0x1574, 4, 255},   {0x157C, 4, -1},    {0x1580, 4, -1},    {0x1584, 4, -1},
      {0x1588, 4, -1},    {0x158C, 4, -1},    {0x1590, 2, 0},     {0x15F1, 1, 0},     {0x3DC8, 1, 0},
      {0x3DC9, 1, 0},     {0x3F34, 4, 0},     {0x3F38, 4, -1},
      // Fields without a start value keep what they held.
      {0x0004, 4, 0x5A5A5A5A}, {0x0234, 4, 0x5A5A5A5A}, {0x01D0, 4, 0x5A5A5A5A}, {0x104C + 8, 2, 0x5A5A},
      {0x1178 + 8, 2, 0x5A5A}, {0x12A4, 2, 0x5A5A},     {0x15A6, 1, 0x5A},
  };
  for (const Case& c : cases) EXPECT_EQ(field(c.offset, c.width), c.value) << std::hex << "offset 0x" << c.offset;
}

TEST(PlayState, StartValuesThatDependOnTheGame) {
  script::PlayStateStartValues v = start_values();
  v.speech_textwindow_gui = 5;
  v.right_to_left = 1;
  v.character_count = 100000;  // more than the record's 150 slots
  std::memset(&script::play_state, 0, sizeof script::play_state);
  set_play_state_start_values(script::play_state, v);
  EXPECT_EQ(script::play_state.speech_textwindow_gui, 5);
  EXPECT_EQ(script::play_state.text_align, 3);
  // The count of 100000 is cut to 150, so slot 149 still gets its 100, while 0x104C + 2 * 150 =
  // 0x1178 already belongs to the next table and holds 30000.
  EXPECT_EQ(field(0x104C + 2 * 149, 2), 100);
  EXPECT_EQ(field(0x104C + 2 * 150, 2), 30000);  // the next table starts there
  // A negative count sets no slot at all. The record is zeroed again first because the call above
  // left 100 in slot 0.
  v.character_count = -5;
  std::memset(&script::play_state, 0, sizeof script::play_state);
  set_play_state_start_values(script::play_state, v);
  EXPECT_EQ(script::play_state.char_zoom[0], 0);
}

}  // namespace
