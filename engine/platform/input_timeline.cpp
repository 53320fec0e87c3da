// The input timeline of test runs.
#include "platform/input_timeline.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace platform {

namespace {

// Throws rather than returns, so callers can go on as if the value or event were good.
[[noreturn]] void fail(int line, const std::string& what) {
  throw TimelineError("line " + std::to_string(line) + ": " + what);
}

// A whole decimal number within [lo, hi].
long number(const std::string& word, long lo, long hi, int line, const char* what) {
  if (word.empty()) fail(line, std::string("missing ") + what);
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(word.c_str(), &end, 10);
  // The end pointer catches trailing text such as "12x". errno catches overflow: strtol then
  // returns LONG_MAX, which the range test alone would accept for a frame.
  if (*end != 0 || errno != 0 || v < lo || v > hi) fail(line, std::string("bad ") + what + " \"" + word + "\"");
  return v;
}

}  // namespace

// Reads the text in one pass and throws at the first bad line, so a caller gets the complete list
// or none of it.
std::vector<TimelineEvent> parse_input_timeline(const std::string& text) {
  std::vector<TimelineEvent> out;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    line++;
    size_t hash = raw.find('#');
    // Cut before the words are split, so a line holding only a comment ends up empty and is
    // skipped. It has still been counted, which keeps the numbers in error messages true to the
    // text.
    if (hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    TimelineEvent e;
    e.frame = number(w[0], 0, LONG_MAX, line, "frame");
    // Equal frames are allowed and keep their order in the text. sync() stops at the first event
    // that is not due, so it relies on this ordering.
    if (!out.empty() && e.frame < out.back().frame) fail(line, "frames go down");
    if (w.size() < 2) fail(line, "missing event");
    const std::string& kind = w[1];
    // Counts every word on the line, frame and event name included: a click has 5 words, of which
    // 3 are numbers.
    size_t want = 0;
    if (kind == "key") {
      e.kind = TimelineEvent::kKey;
      want = 4;
    } else if (kind == "move") {
      e.kind = TimelineEvent::kMove;
      want = 4;
    } else if (kind == "click") {
      e.kind = TimelineEvent::kClick;
      want = 5;
    } else if (kind == "hold") {
      e.kind = TimelineEvent::kHold;
      want = 3;
    } else {
      fail(line, "unknown event \"" + kind + "\"");
    }
    // Must come before the switch, which indexes w[2] to w[4] without looking at the size.
    if (w.size() != want) fail(line, "\"" + kind + "\" takes " + std::to_string(want - 2) + " numbers");
    switch (e.kind) {
      case TimelineEvent::kKey:
        e.a = static_cast<int>(number(w[2], 0, kKey40Count - 1, line, "key index"));
        e.b = static_cast<int>(number(w[3], 0, 255, line, "character"));
        break;
      case TimelineEvent::kMove:
        e.a = static_cast<int>(number(w[2], 0, 65535, line, "x"));
        e.b = static_cast<int>(number(w[3], 0, 65535, line, "y"));
        break;
      case TimelineEvent::kClick:
        e.a = static_cast<int>(number(w[2], 0, 1, line, "button"));
        e.b = static_cast<int>(number(w[3], 0, 65535, line, "x"));
        e.c = static_cast<int>(number(w[4], 0, 65535, line, "y"));
        break;
      case TimelineEvent::kHold:
        e.a = static_cast<int>(number(w[2], 0, 7, line, "button bits"));
        break;
    }
    out.push_back(e);
  }
  return out;
}

// The events are taken in the order given and not sorted here; they must already run by rising
// frame.
InputTimeline::InputTimeline(std::vector<TimelineEvent> events, std::function<long()> clock)
    : events_(std::move(events)), clock_(std::move(clock)) {}

// next_ is the first event not yet applied and only moves forward, so nothing is replayed even if
// the clock steps back. With events at frames 10, 10 and 50 and the clock at 30, the first two are
// applied and next_ stays at 2.
void InputTimeline::sync() {
  // Without a clock the time stays at frame 0, and only events for that frame come due.
  long now = clock_ ? clock_() : 0;
  while (next_ < events_.size() && events_[next_].frame <= now) {
    const TimelineEvent& e = events_[next_++];
    switch (e.kind) {
      case TimelineEvent::kKey:
        // Feeds the read queue only; the key states that key_state reports are left as they are.
        keyboard_.type(e.a, e.b);
        break;
      case TimelineEvent::kMove:
        device_.move_to(e.a, e.b);
        break;
      case TimelineEvent::kClick:
        // The move comes first, so the press is found at the click's own position. Only the press
        // count rises; the held bits that state() reports do not change.
        device_.move_to(e.b, e.c);
        device_.press(e.a);
        break;
      case TimelineEvent::kHold:
        // Replaces the whole set of held buttons, so a hold of 0 releases them.
        device_.hold(e.a);
        break;
    }
  }
}

bool InputTimeline::KeyView::keypressed() {
  t_.sync();
  return t_.keyboard_.keypressed();
}
int InputTimeline::KeyView::readkey() {
  // Keys that came due since the last query must be queued before the read; with none waiting, the
  // scripted keyboard returns empty_read at once.
  t_.sync();
  return t_.keyboard_.readkey();
}
int InputTimeline::KeyView::key_state(int index40) {
  t_.sync();
  return t_.keyboard_.key_state(index40);
}
void InputTimeline::KeyView::poll() { t_.sync(); }

int InputTimeline::MouseView::reset(int* buttons) { return t_.device_.reset(buttons); }
void InputTimeline::MouseView::state(uint16_t* bx, uint16_t* cx, uint16_t* dx) {
  t_.sync();
  t_.device_.state(bx, cx, dx);
}
// Does not sync first, so a move already due but not yet applied will override this position at
// the next query.
void InputTimeline::MouseView::set_position(int cx, int dx) { t_.device_.set_position(cx, dx); }
int InputTimeline::MouseView::presses(int button) {
  t_.sync();
  return t_.device_.presses(button);
}
void InputTimeline::MouseView::set_hlimits(int lo, int hi) { t_.device_.set_hlimits(lo, hi); }
void InputTimeline::MouseView::set_vlimits(int lo, int hi) { t_.device_.set_vlimits(lo, hi); }

}  // namespace platform
