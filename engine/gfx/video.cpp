/*
 * Plays numbered flic animations for the game's scripts. PlayFlic reads the whole file into
 * memory, check_flic walks its frames and chunks, and play_flic_memory then decodes it frame by
 * frame through the graphics library. The check has to come first, because open_memory_fli
 * receives a bare pointer and no length. After each decoded frame, frame_step draws from the
 * shared `playing` record, which is filled only while play_flic_memory runs, and tells the loop
 * whether to stop.
 */
#include "gfx/video.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/archive.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "platform/frame_clock.h"
#include "script/play_state.h"

namespace gfx {

namespace {

constexpr int kFliMagic = 0xAF11, kFlcMagic = 0xAF12;
constexpr int kFrameMagic = 0xF1FA, kPrefixMagic = 0xF100, kUnusedFrameMagic = 0x00A1;
constexpr int kChunkColour256 = 4, kChunkDeltaFlc = 7, kChunkColour64 = 11, kChunkDeltaFli = 12;
constexpr int kChunkBlack = 13, kChunkByteRun = 15, kChunkCopy = 16;
constexpr int kKeyEscape = 27;
// Files above this are not read into memory.
constexpr long kMaxFlicBytes = 256L * 1024 * 1024;

// A bounded cursor over one chunk's bytes.
class Bytes {
 public:
  Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  // at_ never passes n_, so the subtraction cannot wrap, as at_ + k could with a huge k. A refused
  // take leaves the cursor where it was.
  bool take(size_t k) {
    if (k > n_ - at_) return false;
    at_ += k;
    return true;
  }
  bool u8(int& v) {
    if (at_ >= n_) return false;
    v = p_[at_++];
    return true;
  }
  bool s8(int& v) {
    if (!u8(v)) return false;
    v = static_cast<int8_t>(v);
    return true;
  }
  bool u16(int& v) {
    if (n_ - at_ < 2) return false;
    v = p_[at_] | (p_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }

 private:
  const uint8_t* p_;
  size_t n_, at_ = 0;
};

unsigned le16(const uint8_t* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }

// A packet skips some entries and sets `count` more, three bytes each. A count byte of 0 stands
// for 256, so it fits only at index 0: after a skip of 10 it would end at 266 and is refused.
bool check_palette(Bytes b) {
  int packets, index = 0;
  if (!b.u16(packets)) return false;
  for (int i = 0; i < packets; i++) {
    int skip, count;
    if (!b.u8(skip) || !b.u8(count)) return false;
    if (count == 0) count = 256;
    index += skip;
    if (index + count > 256 || !b.take(static_cast<size_t>(count) * 3)) return false;
    index += count;
  }
  return true;
}

// The packet count is read only to step past it; the line ends when x reaches w. A positive size
// repeats one byte, a negative one is followed by literal bytes: 100 takes one byte, then -20
// takes twenty, leaving x at 120. Size 0 would not advance x.
bool check_byte_run(Bytes b, int w, int h) {
  for (int y = 0; y < h; y++) {
    int packets, x = 0;
    if (!b.u8(packets)) return false;
    while (x < w) {
      int size;
      if (!b.s8(size) || size == 0) return false;
      const int n = size < 0 ? -size : size;
      if (x + n > w || !b.take(size < 0 ? static_cast<size_t>(n) : 1)) return false;
      x += n;
    }
  }
  return true;
}

// The signs mean the opposite of those in check_byte_run: a positive size is followed by literal
// bytes, a negative one by a single byte to repeat. The packet count ends the line, so it may stop
// short of w.
bool check_fli_delta(Bytes b, int w, int h) {
  int first, lines;
  if (!b.u16(first) || !b.u16(lines) || first + lines > h) return false;
  for (int y = 0; y < lines; y++) {
    int packets, x = 0;
    if (!b.u8(packets)) return false;
    for (int i = 0; i < packets; i++) {
      int skip, size;
      if (!b.u8(skip) || !b.s8(size)) return false;
      x += skip;
      const int n = size < 0 ? -size : size;
      if (x + n > w || !b.take(size < 0 ? 1 : static_cast<size_t>(n))) return false;
      x += n;
    }
  }
  return true;
}

// `lines` counts only the lines that carry a packet count; skip words move y down without using
// one up.
bool check_flc_delta(Bytes b, int w, int h) {
  int lines, y = 0;
  if (!b.u16(lines)) return false;
  for (int line = 0; line < lines; line++) {
    int word;
    for (;;) {
      if (!b.u16(word)) return false;
      // Top bits 11 hold a negative line skip: 0xFFFD is 65533, so y moves down 65536 - 65533 = 3
      // lines. A word with top bits 10 moves nothing, so only the current line is tested. Any
      // other word is the packet count and ends the loop.
      if ((word & 0xC000) == 0xC000) {
        y += 0x10000 - word;
        if (y >= h) return false;
      } else if ((word & 0xC000) == 0x8000) {
        if (y >= h) return false;
      } else {
        break;
      }
    }
    if (y >= h) return false;
    int x = 0;
    for (int i = 0; i < word; i++) {
      int skip, count;
      if (!b.u8(skip) || !b.s8(count)) return false;
      x += skip;
      // Counts are in two-byte units: 5 covers ten pixels with ten bytes, -5 covers ten pixels by
      // repeating one pair.
      const int n = 2 * (count < 0 ? -count : count);
      if (x + n > w || !b.take(count < 0 ? 2 : static_cast<size_t>(n))) return false;
      x += n;
    }
    y++;
  }
  return true;
}

bool check_chunk(int type, Bytes b, int w, int h) {
  switch (type) {
    case kChunkColour256:
    case kChunkColour64:
      return check_palette(b);
    case kChunkDeltaFlc:
      return check_flc_delta(b, w, h);
    case kChunkDeltaFli:
      return check_fli_delta(b, w, h);
    case kChunkByteRun:
      return check_byte_run(b, w, h);
    case kChunkCopy:
      return b.take(static_cast<size_t>(w) * h);
    case kChunkBlack:
    default:
      return true;  // the decoder skips chunks it does not know
  }
}

// ---- Playback state of the animation now playing.
struct Playing {
  BITMAP* frame = nullptr;     // 8-bit, the animation's size
  BITMAP* hicolour = nullptr;  // hi-colour games only
  BITMAP* display = nullptr;
  VideoPlayback how;
};
// The pointers are borrowed: play_flic_memory owns both frame bitmaps and clears this record
// before they are freed.
Playing playing;

// The animation keeps its own speed, but the sound and music step and the
// quit request go by the frame timer, as in every loop that waits: once per
// tick that has come; in between the clips are fed.
void timer_paced_step() {
  // The exchange reads and clears the counter in one step, so a tick landing in between is not
  // lost. Three ticks that piled up bring one pass, not three.
  if (platform::frame_timer_ticks.exchange(0, std::memory_order_acq_rel) > 0)
    render_host().video_frame_pass();
  else
    render_host().poll_sound();
}

// The step after each decoded frame: 0 goes on, 1 stops the player.
int frame_step() {
  RenderHost& host = render_host();
  timer_paced_step();
  show_video_frame(playing.frame, playing.hicolour, playing.display, playing.how.stretch);
  script::play_state.replay_timestamp++;
  const int mode = playing.how.skip_mode;
  if (mode == kVideoSkipEscape || mode == kVideoSkipAnyInput) {
    const int key = host.video_key();
    if (key != 0 && (mode == kVideoSkipAnyInput || key == kKeyEscape)) return 1;
  }
  if (mode == kVideoSkipAnyInput && host.video_mouse_clicked()) return 1;
  return 0;
}

// The file of animation `number`, whole; empty when neither name opens.
std::vector<uint8_t> read_animation(int number, std::string& name) {
  std::vector<uint8_t> bytes;
  // The first name that opens wins: a damaged .flc is not replaced by an .fli of the same number.
  for (const char* pattern : {"flic%d.flc", "flic%d.fli"}) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, pattern, number);
    FILE* f = data::archive_fopen(buffer, "rb");
    if (!f) continue;
    name = buffer;
    // A member ends at its length, not at the end of its container; one byte
    // past the limit is enough to know it is too large.
    long left = data::archive_file_length >= 0 ? data::archive_file_length : kMaxFlicBytes + 1;
    if (left > kMaxFlicBytes + 1) left = kMaxFlicBytes + 1;
    uint8_t chunk[65536];
    size_t n;
    while (left > 0 && (n = std::fread(chunk, 1, std::min(sizeof chunk, static_cast<size_t>(left)), f)) > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
      left -= static_cast<long>(n);
    }
    std::fclose(f);
    // A file that opens but holds nothing still counts as found.
    if (bytes.empty()) bytes.push_back(0);
    return bytes;
  }
  return bytes;
}

}  // namespace

// `why` is written only on failure, and `info` is filled before the frames are walked, so its
// values count only after a true result.
bool check_flic(const uint8_t* data, size_t size, FlicInfo& info, std::string& why) {
  info = FlicInfo();
  if (!data || size < 128) {
    why = "shorter than its header";
    return false;
  }
  const unsigned magic = le16(data + 4);
  if (magic != kFliMagic && magic != kFlcMagic) {
    why = "not an FLI or FLC animation";
    return false;
  }
  const int w = static_cast<int16_t>(le16(data + 8)), h = static_cast<int16_t>(le16(data + 10));
  if (w < 1 || h < 1 || w > kMaxFlicSide || h > kMaxFlicSide) {
    why = "a size of " + std::to_string(w) + " x " + std::to_string(h);
    return false;
  }
  info.width = w;
  info.height = h;
  info.frames = static_cast<int>(le16(data + 6));
  size_t at = 128;
  for (int f = 0; f < info.frames; f++) {
    // `at` never exceeds size, because an accepted frame_size is at most size - at, so this
    // subtraction cannot wrap.
    if (size - at < 16) {
      why = "frame " + std::to_string(f) + " is missing";
      return false;
    }
    const uint32_t frame_size = le32(data + at);
    const unsigned frame_magic = le16(data + at + 4);
    if (frame_size < 16 || frame_size > size - at) {
      why = "frame " + std::to_string(f) + " runs past the end";
      return false;
    }
    // A prefix record (or an unused one) is skipped whole; the player counts
    // it as one of the header's frames.
    if (frame_magic == kPrefixMagic || frame_magic == kUnusedFrameMagic) {
      at += frame_size;
      continue;
    }
    if (frame_magic != kFrameMagic) {
      why = "frame " + std::to_string(f) + " has no frame mark";
      return false;
    }
    const int chunks = static_cast<int>(le16(data + at + 6));
    size_t c = at + 16;
    const size_t end = at + frame_size;
    for (int i = 0; i < chunks; i++) {
      // The pad byte can carry c one past the end: a last chunk of 7 bytes that fills its frame
      // leaves c at end + 1, and without the first test end - c would wrap to a huge value.
      if (c > end || end - c < 6) {
        why = "a chunk of frame " + std::to_string(f) + " is missing";
        return false;
      }
      const uint32_t chunk_size = le32(data + c);
      const int type = static_cast<int>(le16(data + c + 4));
      if (chunk_size < 6 || chunk_size > end - c) {
        why = "a chunk of frame " + std::to_string(f) + " runs past its frame";
        return false;
      }
      if (!check_chunk(type, Bytes(data + c + 6, chunk_size - 6), w, h)) {
        why = "chunk type " + std::to_string(type) + " of frame " + std::to_string(f) + " is damaged";
        return false;
      }
      // An odd-sized chunk is followed by a pad byte that its size leaves out.
      c += chunk_size + (chunk_size & 1);
    }
    // The next frame starts where this one's size says, whatever bytes its chunks left over.
    at = end;
  }
  return true;
}

void show_video_frame(BITMAP* frame, BITMAP* hicolour, BITMAP* display, bool stretch) {
  if (!frame || !display) return;
  BITMAP* picture = frame;
  // stretch_blit needs both bitmaps in one colour depth, so the conversion is a blit of its own
  // before it.
  if (hicolour) {
    blit(frame, hicolour, 0, 0, 0, 0, frame->w, frame->h);
    picture = hicolour;
  }
  if (stretch)
    stretch_blit(picture, display, 0, 0, picture->w, picture->h, 0, 0, display->w, display->h);
  else
    blit(picture, display, 0, 0, (display->w - picture->w) / 2, (display->h - picture->h) / 2, picture->w,
         picture->h);
}

int play_flic_memory(const uint8_t* data, const FlicInfo& info, const VideoPlayback& how, BITMAP* display) {
  BitmapPtr frame(create_bitmap_ex(8, info.width, info.height));
  if (!frame) base::shutdown_with_message("Not enough memory to play animation");
  // Only changed rows are copied in later, so the buffer must start from a known state.
  clear_bitmap(frame.get());
  BitmapPtr hicolour;
  const int depth = display ? bitmap_color_depth(display) : 8;
  if (depth > 8) {
    hicolour.reset(create_bitmap_ex(depth, info.width, info.height));
    if (!hicolour) base::shutdown_with_message("Not enough memory to play animation");
    clear_bitmap(hicolour.get());
  }
  playing = Playing{frame.get(), hicolour.get(), display, how};
  if (display) clear_bitmap(display);

  int result = open_memory_fli(const_cast<uint8_t*>(data));
  if (result == FLI_OK) {
    result = next_fli_frame(0);
    while (result == FLI_OK) {
      // Both dirty ranges are inclusive, and a start above its end means nothing changed. Rows 10
      // to 19 give 1 + 19 - 10 = 10 rows to copy.
      if (fli_pal_dirty_from <= fli_pal_dirty_to) show_palette_range(fli_palette, fli_pal_dirty_from, fli_pal_dirty_to);
      if (fli_bmp_dirty_from <= fli_bmp_dirty_to)
        blit(fli_bitmap, frame.get(), 0, fli_bmp_dirty_from, 0, fli_bmp_dirty_from, fli_bitmap->w,
             1 + fli_bmp_dirty_to - fli_bmp_dirty_from);
      // Empties both ranges: after the copies, which use them, and before the next frame records
      // its own.
      reset_fli_variables();
      if (frame_step() != 0) {
        result = 1;
        break;
      }
      // The next frame is decoded ahead, then held until it is due. next_fli_frame lowers
      // fli_timer and the library's timer raises it, so a player running late finds it above 0 and
      // does not wait.
      result = next_fli_frame(0);
      // The animation's own speed: the library's timer counts its frames.
      while (result == FLI_OK && fli_timer <= 0) {
        timer_paced_step();
        rest(1);
      }
    }
    close_fli();
    // FLI_EOF is negative in the library, so without this PlayFlic would report a normal end as a
    // play error.
    if (result == FLI_EOF) result = 0;
  }
  playing = Playing();
  return result;
}

void PlayFlic(int number, int flags) {
  if (script::play_state.skipping_cutscene) return;
  PALETTE kept;
  get_palette(kept);

  VideoPlayback how;
  // Flags 12 give skip mode 2 without stretching; flags 1 give mode 1, stretched.
  how.skip_mode = flags % 10;
  how.stretch = flags < 10;

  std::string name;
  std::vector<uint8_t> bytes = read_animation(number, name);
  if (bytes.empty()) {
    base::debug_warning("FLIC animation FLIC%d.FLC not found", number);
    return;
  }
  FlicInfo info;
  std::string why;
  if (static_cast<long>(bytes.size()) > kMaxFlicBytes) {
    why = "too large";
  } else if (check_flic(bytes.data(), bytes.size(), info, why)) {
    why.clear();
  }
  if (!why.empty()) {
    base::debug_warning("FLIC animation %s is damaged (%s) and was not played", name.c_str(), why.c_str());
    return;
  }

  BITMAP* display = render_host().display();
  if (!display) return;
  if (info.width == display->w && info.height == display->h) how.stretch = false;
  if (info.width > display->w || info.height > display->h) how.stretch = true;

  const int result = play_flic_memory(bytes.data(), info, how, display);
  if (result < 0) base::debug_warning("FLI/FLC animation play error (%s)", name.c_str());

  // This also runs after a skip or a play error. The picture is cleared before the old palette
  // returns, so the last frame is not seen in the wrong colours.
  clear_bitmap(display);
  show_palette_range(kept, 0, PAL_SIZE - 1, true);
  render_host().drop_mouse_clicks();
}

void PlayVideo(const char* /*name*/, int /*skip*/, int /*flags*/) { render_host().end_skip_until_character_stops(); }

}  // namespace gfx
