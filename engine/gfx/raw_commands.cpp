/*
 * Binds the raw drawing functions to the names scripts call them by. Commands with a fixed
 * parameter list go through the script_command template, which adapts the C++ function directly;
 * RawPrint takes a variable number of arguments and therefore has a hand-written adapter that
 * builds the finished text first.
 */
#include "gfx/raw_commands.h"

#include <string>

#include "data/compiled_script.h"
#include "gfx/raw_drawing.h"
#include "script/script_memory.h"
#include "script/text_format.h"
#include "script/translation.h"

namespace gfx {

namespace {

// RawPrint(x, y, format, ...): the translated format with the arguments
// after it.
int32_t native_RawPrint(const int32_t* args, int32_t argc) {
  if (argc < 3) {
    data::script_error("RawPrint: too few arguments");
    return 0;
  }
  const char* format = script::script_string(args[2]);
  if (!format) return 0;
  std::string text;
  // The first three arguments are x, y and the format, so the formatter gets the rest: a call with
  // 5 arguments passes 2 values. The format is translated before the values are filled in, because
  // the translation is looked up by the unformatted text. When formatting fails nothing is drawn.
  if (!script::format_script_text(script::get_translation(format), args + 3, argc - 3, kRawPrintLimit, text)) return 0;
  RawPrint(args[0], args[1], text.c_str());
  return 0;
}

const script::ScriptCommand kRawCommands[] = {
    {"RawSaveScreen", script::script_command<&RawSaveScreen>},
    {"RawRestoreScreen", script::script_command<&RawRestoreScreen>},
    {"RawRestoreScreenTinted", script::script_command<&RawRestoreScreenTinted>},
    {"RawDrawFrameTransparent", script::script_command<&RawDrawFrameTransparent>},
    {"RawClearScreen", script::script_command<&RawClearScreen>},
    {"RawSetColor", script::script_command<&RawSetColor>},
    {"RawSetColorRGB", script::script_command<&RawSetColorRGB>},
    {"RawPrint", native_RawPrint},
    {"RawDrawImage", script::script_command<&RawDrawImage>},
    {"RawDrawImageTransparent", script::script_command<&RawDrawImageTransparent>},
    {"RawDrawImageResized", script::script_command<&RawDrawImageResized>},
    {"RawDrawLine", script::script_command<&RawDrawLine>},
    {"RawDrawCircle", script::script_command<&RawDrawCircle>},
    {"RawDrawRectangle", script::script_command<&RawDrawRectangle>},
    {"RawDrawTriangle", script::script_command<&RawDrawTriangle>},
};

}  // namespace

script::ScriptCommandTable raw_script_commands() { return kRawCommands; }

}  // namespace gfx
