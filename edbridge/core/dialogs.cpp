// The dialog topic collection and the topic objects, which edit the editor's
// DialogTopic records in place and tell the editor after each edit.
#include <cstring>
#include <string>

#include "message_box.h"
#include "objects.h"
#include "text.h"

namespace edbridge {

namespace {

// Guards calls through the editor's function table: cookie 0 leaves an object with a null native
// pointer, and a native object may have no table.
bool linked(const NativeEditor* native) { return native && native->table; }

// Option texts are 150 bytes that a damaged record may leave unterminated.
size_t option_text_length(const char* text) {
  // The search stops at the field's last byte, so a field with no NUL gives the full 150 instead
  // of reading on into the next one; "Yes" gives 3.
  const void* nul = std::memchr(text, 0, data::kDialogOptionTextLength);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : data::kDialogOptionTextLength;
}

// The record's option count, kept within the record's 30 slots.
int option_count(const data::DialogTopic& topic) {
  // A stored count of -1 is read as 0 and one of 35 as 30, so indexes derived from the result stay
  // inside the record's arrays.
  if (topic.option_count < 0) return 0;
  return topic.option_count > data::kMaxDialogOptions ? data::kMaxDialogOptions : topic.option_count;
}

void store_option_text(char* slot, const std::string& text) {
  // Longer text is cut to kMaxOptionText bytes and the terminator then lands at
  // slot[kMaxOptionText], so that constant has to stay below the slot's size.
  size_t n = text.size() > static_cast<size_t>(kMaxOptionText) ? kMaxOptionText : text.size();
  std::memcpy(slot, text.data(), n);
  slot[n] = '\0';
}

}  // namespace

// ---- QAVDialogs ----

DialogsCore::~DialogsCore() {
  // The cache holds one reference to each topic object; the references get_Topic and NewTopic add
  // for their callers are separate.
  for (TopicCore* topic : topics_) topic->release();
}

HRESULT DialogsCore::_init(LONG editor) {
  // Cookie 0 unlinks the collection and succeeds. An unknown cookie also leaves it unlinked but
  // returns E_INVALIDARG, and in both cases the cache is emptied.
  native_ = editor_from_cookie(editor);
  // Objects made for an earlier editor stay cached; the count starts again.
  for (TopicCore* topic : topics_) topic->release();
  topics_.clear();
  if (editor != 0 && !native_) return E_INVALIDARG;
  return S_OK;
}

// Brings the cache up to the editor's topic count by adding the missing objects at the end: with 2
// cached and 4 reported, it makes those for indexes 2 and 3. It never shrinks the cache, so
// topics_ may be longer than the count. Callers must have checked linked() first. After a failure
// the objects already added stay, and the next call goes on from there.
HRESULT DialogsCore::refresh(int* count) {
  int n = native_->table->GetTopicCount(native_);
  if (n < 0) n = 0;
  *count = n;
  LONG cookie = editor_cookie(native_);
  while (static_cast<int>(topics_.size()) < n) {
    TopicCore* topic = nullptr;
    HRESULT hr = maker_.make_topic(&topic);
    if (SUCCEEDED(hr) && topic) {
      // push_back may throw when the vector grows. The new object is released here, since nothing
      // else would own it, and the null pointer turns the exception into the E_FAIL below.
      try {
        topics_.push_back(topic);
      } catch (...) {
        topic->release();
        topic = nullptr;
      }
    }
    if (FAILED(hr) || !topic) {
      show_error_message("QAV COM Support DLL: Unable to create class", "QAV COM Error");
      return E_FAIL;
    }
    // The object is already in the vector, so its index is size - 1. It needs both calls, index
    // and editor, before its properties work.
    topic->_init(0, static_cast<LONG>(topics_.size() - 1));
    topic->_init(1, cookie);
  }
  return S_OK;
}

HRESULT DialogsCore::get_TopicCount(LONG* out) {
  if (!out) return E_POINTER;
  if (!linked(native_)) return E_UNEXPECTED;
  int n = 0;
  if (HRESULT hr = refresh(&n); FAILED(hr)) return hr;
  *out = n;
  return S_OK;
}

HRESULT DialogsCore::get_Topic(LONG index, TopicCore** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!linked(native_)) return E_UNEXPECTED;
  int n = 0;
  if (HRESULT hr = refresh(&n); FAILED(hr)) return hr;
  // Tested against the editor's current count rather than topics_.size(), because the cache can
  // still hold objects for deleted topics.
  if (index < 0 || index >= n) return E_INVALIDARG;
  topics_[static_cast<size_t>(index)]->add_ref();
  *out = topics_[static_cast<size_t>(index)];
  return S_OK;
}

// All four output pointers are optional. A script error is not a failed call: the method returns
// S_OK, puts VARIANT_FALSE in success and reports the topic, line and message. If the message
// cannot be converted, it returns before writing the other three.
HRESULT DialogsCore::CompileAll(LONG* topic, LONG* line, BSTR* message, VARIANT_BOOL* success) {
  if (message) *message = nullptr;
  if (!linked(native_)) return E_UNEXPECTED;
  int error_topic = 0, error_line = 0;
  char* error_message = nullptr;
  int result = native_->table->CompileDialogScripts(native_, &error_topic, &error_message, &error_line);
  bool ok = result == 0;
  if (ok) {
    error_topic = 0;
    error_line = 0;
  }
  if (message) {
    if (HRESULT hr = bstr_from_ansi(ok ? "No error" : error_message, message); FAILED(hr)) return hr;
  }
  if (topic) *topic = error_topic;
  if (line) *line = error_line;
  if (success) *success = ok ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT DialogsCore::DeleteAll() {
  if (!linked(native_)) return E_UNEXPECTED;
  // The cached objects stay in topics_. Until new topics cover their indexes again, their calls
  // fail the range check in TopicCore::record.
  native_->table->DeleteAllTopics(native_);
  return S_OK;
}

HRESULT DialogsCore::NewTopic(TopicCore** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!linked(native_)) return E_UNEXPECTED;
  int index = native_->table->NewTopic(native_);
  // The editor made no topic. The call still succeeds, so callers have to test the returned
  // pointer for null as well as the result.
  if (index < 0) return S_OK;
  int n = 0;
  if (HRESULT hr = refresh(&n); FAILED(hr)) return hr;
  // An index the editor's own count does not cover names no topic.
  if (index >= n) return E_FAIL;
  topics_[static_cast<size_t>(index)]->add_ref();
  *out = topics_[static_cast<size_t>(index)];
  return S_OK;
}

// ---- QAVDialogTopic ----

HRESULT TopicCore::_init(LONG what, LONG value) {
  // Set-up takes two calls, in either order: 0 passes the topic index and 1 the editor cookie.
  // Other values of what are ignored and return S_OK.
  if (what == 0) {
    index_ = value;
  } else if (what == 1) {
    native_ = editor_from_cookie(value);
    if (value != 0 && !native_) return E_INVALIDARG;
  }
  return S_OK;
}

// Looks up the topic's record in the editor afresh for each property call, so no pointer is kept
// between calls in which the editor could change its topics. The object is bound to an index, not
// to a particular topic.
HRESULT TopicCore::record(data::DialogTopic** out) {
  *out = nullptr;
  if (!linked(native_)) return E_UNEXPECTED;
  // The editor's topics may have gone (DeleteAll) since this object was made.
  if (index_ < 0 || index_ >= native_->table->GetTopicCount(native_)) return E_INVALIDARG;
  data::DialogTopic* topic = native_->table->GetTopic(native_, index_);
  if (!topic) return E_FAIL;
  *out = topic;
  return S_OK;
}

// Checks the caller's option number, which counts from 1, and returns the address of its flags:
// with 3 options, 1 to 3 are valid and 3 means option_flags[2].
HRESULT TopicCore::option_flags(LONG option, int32_t** out) {
  data::DialogTopic* topic;
  if (HRESULT hr = record(&topic); FAILED(hr)) return hr;
  if (option < 1 || option > option_count(*topic)) return E_INVALIDARG;
  *out = &topic->option_flags[option - 1];
  return S_OK;
}

// Uses native_ unchecked, so call it only after record() or option_flags() has succeeded.
void TopicCore::notify() { native_->table->NotifyChanged(native_, kTopicChanged); }

HRESULT TopicCore::get_OptionCount(LONG* out) {
  if (!out) return E_POINTER;
  data::DialogTopic* topic;
  if (HRESULT hr = record(&topic); FAILED(hr)) return hr;
  *out = option_count(*topic);
  return S_OK;
}

HRESULT TopicCore::get_OptionText(LONG option, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  data::DialogTopic* topic;
  if (HRESULT hr = record(&topic); FAILED(hr)) return hr;
  if (option < 1 || option > option_count(*topic)) return E_INVALIDARG;
  const char* text = topic->option_names[option - 1];
  return bstr_from_ansi(text, option_text_length(text), out);
}

HRESULT TopicCore::put_OptionText(LONG option, BSTR text) {
  data::DialogTopic* topic;
  if (HRESULT hr = record(&topic); FAILED(hr)) return hr;
  if (option < 1 || option > option_count(*topic)) return E_INVALIDARG;
  std::string ansi;
  // Converted before the record is touched, so a failure leaves the old text in place and sends no
  // notification.
  if (HRESULT hr = ansi_from_bstr(text, &ansi); FAILED(hr)) return hr;
  store_option_text(topic->option_names[option - 1], ansi);
  notify();
  return S_OK;
}

HRESULT TopicCore::get_Script(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  data::DialogTopic* topic;
  // The record itself is not used here; the call is made for its checks on the editor and the
  // index.
  if (HRESULT hr = record(&topic); FAILED(hr)) return hr;
  return bstr_from_ansi(native_->table->GetTopicScript(native_, index_), out);
}

HRESULT TopicCore::put_Script(BSTR text) {
  data::DialogTopic* topic;
  if (HRESULT hr = record(&topic); FAILED(hr)) return hr;
  std::string ansi;
  if (HRESULT hr = ansi_from_bstr(text, &ansi); FAILED(hr)) return hr;
  native_->table->SetTopicScript(native_, index_, ansi.c_str());
  return S_OK;
}

HRESULT TopicCore::get_TextParser(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  data::DialogTopic* topic;
  if (HRESULT hr = record(&topic); FAILED(hr)) return hr;
  *out = (topic->topic_flags & data::kDialogTopicParser) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Only VARIANT_TRUE itself sets the bit; any other value clears it.
HRESULT TopicCore::put_TextParser(VARIANT_BOOL value) {
  data::DialogTopic* topic;
  if (HRESULT hr = record(&topic); FAILED(hr)) return hr;
  topic->topic_flags &= ~data::kDialogTopicParser;
  if (value == VARIANT_TRUE) topic->topic_flags |= data::kDialogTopicParser;
  notify();
  return S_OK;
}

HRESULT TopicCore::get_OptionShowAtStart(LONG option, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  int32_t* flags;
  if (HRESULT hr = option_flags(option, &flags); FAILED(hr)) return hr;
  *out = (*flags & data::kDialogOptionShown) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT TopicCore::put_OptionShowAtStart(LONG option, VARIANT_BOOL value) {
  int32_t* flags;
  if (HRESULT hr = option_flags(option, &flags); FAILED(hr)) return hr;
  *flags &= ~data::kDialogOptionShown;
  if (value == VARIANT_TRUE) *flags |= data::kDialogOptionShown;
  notify();
  return S_OK;
}

HRESULT TopicCore::get_OptionSay(LONG option, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  int32_t* flags;
  // The stored bit has the opposite sense to the property: a set bit reads as VARIANT_FALSE, a
  // clear one as VARIANT_TRUE.
  if (HRESULT hr = option_flags(option, &flags); FAILED(hr)) return hr;
  *out = (*flags & data::kDialogOptionNoRepeat) ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

// Only VARIANT_FALSE sets the not-spoken bit; any other value clears it.
HRESULT TopicCore::put_OptionSay(LONG option, VARIANT_BOOL value) {
  int32_t* flags;
  if (HRESULT hr = option_flags(option, &flags); FAILED(hr)) return hr;
  *flags &= ~data::kDialogOptionNoRepeat;
  if (value == VARIANT_FALSE) *flags |= data::kDialogOptionNoRepeat;
  notify();
  return S_OK;
}

// The result counts from 0 while the option properties count from 1.
HRESULT TopicCore::NewOption(BSTR text, LONG* out) {
  if (!out) return E_POINTER;
  data::DialogTopic* topic;
  if (HRESULT hr = record(&topic); FAILED(hr)) return hr;
  int n = option_count(*topic);
  // A full topic is refused before anything is written to the record, as slot n would lie past its
  // arrays.
  if (n >= data::kMaxDialogOptions) {
    *out = 0;
    return E_OUTOFMEMORY;
  }
  std::string ansi;
  if (HRESULT hr = ansi_from_bstr(text, &ansi); FAILED(hr)) return hr;
  store_option_text(topic->option_names[n], ansi);
  // A new option starts with the flags of the one before it, or with none if it is the first. With
  // 2 options present, slot 2 copies the flags of slot 1, the count becomes 3 and the result is 2;
  // the properties then address the option as 3.
  topic->option_flags[n] = n > 0 ? topic->option_flags[n - 1] : 0;
  topic->entry_points[n] = 0;
  topic->option_count = n + 1;
  notify();
  *out = n;
  return S_OK;
}

}  // namespace edbridge
