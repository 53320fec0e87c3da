// The global script and the topic of the conversation tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "testkit/game_writer.h"

namespace e2e {

// The first frame starts conversation 0, the third writes "after" into
// out.dat and quits; "dialog_request" runs `before_open`, then opens out.dat
// (the file in cx), writes its value, runs `request` and closes the file.
// `strings` adds to the script's strings ("out", "wb", "ab", "after").
inline std::string conversation_script(const std::string& strings, const std::string& before_open,
                                       const std::string& request) {
  return ".data\n"
         "frames: .int 0\n"
         ".strings\n"
         "out: .asciz \"out.dat\"\n"
         "wb: .asciz \"wb\"\n"
         "ab: .asciz \"ab\"\n"
         "after: .asciz \"after\"\n" +
         strings +
         ".code\n"
         ".func repeatedly_execute$0\n"
         "sourceline 1\n"
         "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
         "$mov bx, 1\n$$cmp ax, bx\njz not1\n"
         "$mov bx, 0\nfarcall RunDialog, bx\n"
         "ret\n"
         "not1:\n"
         "$mov mar, @data frames\n$memread ax\n"
         "$mov bx, 3\n$$cmp ax, bx\njz not3\n"
         "$mov bx, @str out\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
         "$mov bx, @str after\nfarcall FileWrite, cx, bx\nfarcall FileClose, cx\n"
         "$mov bx, 0\nfarcall QuitGame, bx\n"
         "not3:\n"
         "ret\n"
         ".func dialog_request$1\n"
         "sourceline 20\n" +
         before_open +
         "$mov bx, @str out\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
         "arg 0, ax\nfarcall FileWriteInt, cx, ax\n" +
         request + "farcall FileClose, cx\nret\n";
}

// A topic of the three options `names`, each with `option_flags`, run by
// `code`: the startup entry at 0, options 1 and 3 at 1, option 2 at 2.
inline testkit::DialogSpec three_option_topic(const char* const (&names)[3], int option_flags,
                                              std::vector<uint8_t> code) {
  testkit::DialogSpec d;
  for (int o = 0; o < 3; o++) {
    std::snprintf(d.topic.option_names[o], sizeof d.topic.option_names[o], "%s", names[o]);
    d.topic.option_flags[o] = option_flags;
  }
  d.topic.option_count = 3;
  d.code = std::move(code);
  d.topic.startup_entry_point = 0;
  d.topic.entry_points[0] = 1;
  d.topic.entry_points[1] = 2;
  d.topic.entry_points[2] = 1;
  d.has_code = true;
  return d;
}

}  // namespace e2e
