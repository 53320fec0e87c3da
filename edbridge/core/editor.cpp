// The editor object, its menus and the plug-in data stream.
#include <cstring>
#include <string>

#include "objects.h"
#include "text.h"

namespace edbridge {

namespace {

// An object made through its ProgID has no editor until it is linked.
bool linked(const NativeEditor* native) { return native && native->table; }

// Writes the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void put_le32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get_le32(const uint8_t* in) {
  // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
         static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

// ---- VAVIzavorMenu ----

HRESULT MenuCore::_comms(LONG purpose, LONG data) {
  // Like the topics' _init, this takes two calls: purpose 0 passes the menu index and 1 the editor
  // cookie. Other purposes do nothing and return S_OK.
  if (purpose == 0) {
    index_ = data;
  } else if (purpose == 1) {
    native_ = editor_from_cookie(data);
    if (data != 0 && !native_) return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT MenuCore::get_Name(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!linked(native_)) return E_UNEXPECTED;
  return bstr_from_ansi(native_->table->GetMenuName(native_, index_), out);
}

HRESULT MenuCore::put_Name(BSTR name) {
  if (!linked(native_)) return E_UNEXPECTED;
  std::string text;
  if (HRESULT hr = ansi_from_bstr(name, &text); FAILED(hr)) return hr;
  native_->table->SetMenuName(native_, index_, text.c_str());
  return S_OK;
}

HRESULT MenuCore::AddMenuItem(BSTR name, BSTR help_text, LONG* id) {
  if (!id) return E_POINTER;
  if (!linked(native_)) return E_UNEXPECTED;
  std::string name_text, help;
  // Both texts are converted before the editor is called, so a failed conversion adds no item and
  // leaves id unwritten.
  if (HRESULT hr = ansi_from_bstr(name, &name_text); FAILED(hr)) return hr;
  if (HRESULT hr = ansi_from_bstr(help_text, &help); FAILED(hr)) return hr;
  *id = native_->table->AddMenuItem(native_, index_, name_text.c_str(), help.c_str());
  return S_OK;
}

HRESULT MenuCore::RemoveMenuItem(LONG id) {
  if (!linked(native_)) return E_UNEXPECTED;
  native_->table->RemoveMenuItem(native_, id);
  return S_OK;
}

// ---- TheVAVIzavor ----

EditorCore::~EditorCore() { release_children(); }

// Drops the editor object's own references to its menus and dialogs and resets the fields, so it
// can run again from _setup or the destructor, even after a set-up that stopped halfway.
void EditorCore::release_children() {
  for (int i = 0; i < menus_made_; i++) {
    menus_[i]->release();
    menus_[i] = nullptr;
  }
  menus_made_ = 0;
  if (dialogs_) dialogs_->release();
  dialogs_ = nullptr;
}

// Takes the native object's address as a char pointer, then makes one menu object per editor menu,
// up to kMaxMenus, and the dialog collection. Each child is given the cookie in place of the
// address, as its hidden set-up member takes only a 32-bit LONG. This has to succeed before the
// other members are of use.
HRESULT EditorCore::_setup(char* native) {
  // A second set-up replaces the first one's objects rather than leaking them.
  release_children();
  native_ = reinterpret_cast<NativeEditor*>(native);
  if (!linked(native_)) {
    native_ = nullptr;
    return E_POINTER;
  }
  LONG cookie = editor_cookie(native_);
  if (cookie == 0) return E_FAIL;
  int count = native_->table->GetMenuCount(native_);
  if (count > kMaxMenus) count = kMaxMenus;
  for (int i = 0; i < count; i++) {
    MenuCore* menu = nullptr;
    if (FAILED(maker_.make_menu(&menu)) || !menu) return E_FAIL;
    // Counted as soon as it is stored, so if a later menu fails, release_children releases exactly
    // those made so far.
    menus_[menus_made_++] = menu;
    menu->_comms(0, i);
    menu->_comms(1, cookie);
  }
  DialogsCore* dialogs = nullptr;
  // On failure the menus stay usable while dialogs_ remains null, which get_Dialogs reports as
  // E_UNEXPECTED.
  if (FAILED(maker_.make_dialogs(&dialogs)) || !dialogs) return E_FAIL;
  dialogs_ = dialogs;
  dialogs_->_init(cookie);
  return S_OK;
}

HRESULT EditorCore::get_Version(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!linked(native_)) return E_UNEXPECTED;
  return bstr_from_ansi(native_->table->GetVersion(native_), out);
}

HRESULT EditorCore::AddEditorPane(BSTR prog_id, BSTR pane_name, IDispatch** icon, IDispatch** data, LONG* handle) {
  if (!handle) return E_POINTER;
  if (!linked(native_)) return E_UNEXPECTED;
  std::string prog, name;
  if (HRESULT hr = ansi_from_bstr(prog_id, &prog); FAILED(hr)) return hr;
  if (HRESULT hr = ansi_from_bstr(pane_name, &name); FAILED(hr)) return hr;
  // The objects arrive by reference, so either the outer pointer or the one it points to may be
  // null; both cases pass null to the editor.
  IDispatch* icon_object = icon ? *icon : nullptr;
  IDispatch* data_object = data ? *data : nullptr;
  // The editor keeps the data object for the life of the pane.
  if (data_object) data_object->AddRef();
  *handle = native_->table->AddPane(native_, prog.c_str(), name.c_str(), icon_object, data_object);
  return S_OK;
}

HRESULT EditorCore::RemoveEditorPane(LONG handle) {
  if (!linked(native_)) return E_UNEXPECTED;
  native_->table->RemovePane(native_, handle);
  return S_OK;
}

HRESULT EditorCore::get_Menu(LONG index, MenuCore** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!linked(native_)) return E_UNEXPECTED;
  // Bounded by the menu objects _setup made, not by the count the editor reports now.
  if (index < 0 || index >= menus_made_) return E_INVALIDARG;
  menus_[index]->add_ref();
  *out = menus_[index];
  return S_OK;
}

HRESULT EditorCore::get_MenuCount(LONG* out) {
  if (!out) return E_POINTER;
  if (!linked(native_)) return E_UNEXPECTED;
  *out = native_->table->GetMenuCount(native_);
  return S_OK;
}

HRESULT EditorCore::get_Dialogs(DialogsCore** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!linked(native_) || !dialogs_) return E_UNEXPECTED;
  dialogs_->add_ref();
  *out = dialogs_;
  return S_OK;
}

// The plug-in data stream: a number is 4 bytes little-endian; a string is its
// 4-byte length (0 to 32767) and that many ANSI bytes, no terminator.

HRESULT EditorCore::SaveInt(LONG number) {
  if (!linked(native_)) return E_UNEXPECTED;
  // The stream carries no type marks, so values must be loaded in the same order and with the same
  // kinds of call as they were saved.
  uint8_t bytes[4];
  put_le32(bytes, static_cast<uint32_t>(number));
  native_->table->WriteData(native_, bytes, 4);
  return S_OK;
}

HRESULT EditorCore::SaveString(BSTR text) {
  if (!linked(native_)) return E_UNEXPECTED;
  std::string ansi;
  if (HRESULT hr = ansi_from_bstr(text, &ansi); FAILED(hr)) return hr;
  // Longer text is cut to the limit LoadString accepts. The length written is the cut one, so the
  // stream stays in step: "abc" is stored as 03 00 00 00 61 62 63, and an empty string as four
  // zero bytes.
  size_t n = ansi.size() > static_cast<size_t>(kMaxStreamString) ? kMaxStreamString : ansi.size();
  uint8_t bytes[4];
  put_le32(bytes, static_cast<uint32_t>(n));
  native_->table->WriteData(native_, bytes, 4);
  if (n) native_->table->WriteData(native_, ansi.data(), static_cast<int>(n));
  return S_OK;
}

HRESULT EditorCore::LoadInt(LONG* out) {
  if (!out) return E_POINTER;
  if (!linked(native_)) return E_UNEXPECTED;
  // ReadData reports no byte count, so the buffer starts as zeros and any byte it leaves untouched
  // reads as 0.
  uint8_t bytes[4] = {};
  native_->table->ReadData(native_, bytes, 4);
  *out = static_cast<LONG>(get_le32(bytes));
  return S_OK;
}

HRESULT EditorCore::LoadString(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!linked(native_)) return E_UNEXPECTED;
  uint8_t bytes[4] = {};
  native_->table->ReadData(native_, bytes, 4);
  LONG n = static_cast<LONG>(get_le32(bytes));
  // Rejects an impossible length before it is used to size a buffer. The four length bytes have
  // been read by then, so the stream position has already moved on.
  if (n < 0 || n > kMaxStreamString) return E_FAIL;
  std::string text;
  try {
    text.assign(static_cast<size_t>(n) + 1, '\0');
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  if (n) native_->table->ReadData(native_, &text[0], n);
  // Passes the stored length, which leaves out the extra zero byte at the end of the buffer.
  return bstr_from_ansi(text.data(), static_cast<size_t>(n), out);
}

}  // namespace edbridge
