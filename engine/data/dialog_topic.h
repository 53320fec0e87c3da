// The dialog topic record: the same 4696 bytes in the game data file, in the
// engine's memory and in the editor's memory (edbridge edits it in place), so
// this header depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace data {

constexpr int kMaxDialogOptions = 30;
constexpr int kDialogOptionTextLength = 150;

// Option flags.
constexpr int32_t kDialogOptionShown = 1;
constexpr int32_t kDialogOptionOffForever = 2;
constexpr int32_t kDialogOptionNoRepeat = 4;  // not spoken when chosen
// Topic flags.
constexpr int32_t kDialogTopicParser = 1;  // the topic offers the text-parser box

#pragma pack(push, 1)
struct DialogTopic {
  char option_names[kMaxDialogOptions][kDialogOptionTextLength];
  int32_t option_flags[kMaxDialogOptions];
  // Non-zero when the topic has a compiled dialog script. The code block
  // itself is owned beside the record, never through this word.
  uint32_t has_code;
  int16_t entry_points[kMaxDialogOptions];
  int16_t startup_entry_point;
  int16_t code_size;
  int32_t option_count;
  int32_t topic_flags;
};
#pragma pack(pop)

static_assert(sizeof(DialogTopic) == 4696, "DialogTopic is 4696 bytes");
static_assert(offsetof(DialogTopic, option_flags) == 4500, "layout");
static_assert(offsetof(DialogTopic, has_code) == 4620, "layout");
static_assert(offsetof(DialogTopic, entry_points) == 4624, "layout");
static_assert(offsetof(DialogTopic, startup_entry_point) == 4684, "layout");
static_assert(offsetof(DialogTopic, code_size) == 4686, "layout");
static_assert(offsetof(DialogTopic, option_count) == 4688, "layout");
static_assert(offsetof(DialogTopic, topic_flags) == 4692, "layout");

}  // namespace data
