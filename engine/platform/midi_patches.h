// The patch set of the graphics library's software MIDI synthesiser. The
// library reads a list of its own: one "N file" line per patch, numbered
// from 1 (the 128 programs, then the percussion notes from 129 on), each
// file named relative to the list's folder. Patch sets are installed with a
// list in the common synthesiser form instead: "dir", "bank" and "drumset"
// lines, and "N file [options]" lines numbered from 0 within their section.
#pragma once

#include <string>

namespace platform {

// Turns the list `config` (common form) into the library's own, written in
// a private folder that is removed when the program ends, and returns the
// path to give the library. A folder or a datafile (".dat") is returned
// unchanged, and so is a list that cannot be read or written.
std::string prepare_midi_patch_list(const std::string& config);

}  // namespace platform
