// Script data files: files that a game's scripts open, write and read back,
// at most 10 open at a time. Scripts hold a handle, the slot number plus one;
// a handle of a closed slot is refused. The formats (little-endian):
//   FileWrite         int32 length counting the NUL, the characters, the NUL
//   FileWriteInt      "I" (73), then the int32
//   FileWriteRawLine  the characters, then CR LF, no length
//   raw reads         the bytes as they are
// A mode without "b" is the DOS text mode these games were written for: a
// written LF is stored as CR LF, and a stored CR LF reads back as LF, so a
// file reads back as it was written in either mode.
//
// Every misuse ends the game with a "!" message; a refused or failed open only
// answers 0.
#pragma once

#include <cstdint>
#include <string>

#include "script/script_api.h"

namespace script {

constexpr int kScriptFileSlots = 10;
// A FileWrite record holds 1 to 199 bytes with its NUL.
constexpr int32_t kFileWriteLengthLimit = 200;

// The script's mode text as a mode of the C library's file open: "r", "w" or
// "a", then at most one "b" and one "+" in either order. On success sets the
// host mode (always binary; text mode is done here) and whether the script
// asked for text mode.
bool parse_script_file_mode(const char* mode, std::string* host_mode, bool* text_mode);

// FileOpen(name, mode): the handle, or 0. Every mode but exactly "rb" takes
// only a plain name in the current directory (no "/", "\", ".." or ":");
// "rb" may read any path, with "\" taken as "/".
int32_t FileOpen(ScriptString name, ScriptString mode);
void FileClose(int32_t handle);
void FileWrite(int32_t handle, ScriptString text);
void FileWriteRawLine(int32_t handle, ScriptString text);
void FileWriteInt(int32_t handle, int32_t value);
// FileRead(handle, buffer): the next FileWrite string into the buffer, always
// NUL-terminated there; the empty string once the end-of-file indicator is set.
void FileRead(int32_t handle, int32_t buffer);
int32_t FileReadInt(int32_t handle);
int32_t FileReadRawChar(int32_t handle);
int32_t FileReadRawInt(int32_t handle);
int32_t FileIsEOF(int32_t handle);
int32_t FileIsError(int32_t handle);

// Slots ever used so far (0 to 10; a freed slot is reused before a new one).
int script_file_slots_used();
// Closes every open script file and forgets the slots: for the end of the
// program and for tests. Nothing in a game closes them otherwise.
void close_all_script_files();

}  // namespace script
