// Helpers of the editor bridge tests: owned BSTRs and a linked editor object.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "edbridge/core/objects.h"
#include "edbridge/testing/fake_editor.h"
#include "edbridge/testing/plain_objects.h"

namespace edbridge_test {

// An owned BSTR; built from Latin text (one code unit per byte).
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::string& latin) {
    s_ = SysAllocStringLen(nullptr, static_cast<UINT>(latin.size()));
    for (size_t i = 0; i < latin.size(); i++) s_[i] = static_cast<unsigned char>(latin[i]);
  }
  explicit Bstr(const std::u16string& text) {
    s_ = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(s_); }
  BSTR get() const { return s_; }
  BSTR* out() {
    SysFreeString(s_);
    s_ = nullptr;
    return &s_;
  }
  std::u16string text() const { return s_ ? std::u16string(s_, SysStringLen(s_)) : std::u16string(); }
  std::string latin() const {
    std::string r;
    for (char16_t c : text()) r.push_back(static_cast<char>(c));
    return r;
  }

 private:
  BSTR s_ = nullptr;
};

template <class T>
struct Releaser {
  void operator()(T* p) const {
    if (p) p->release();
  }
};
template <class T>
using Ref = std::unique_ptr<T, Releaser<T>>;

// An editor object linked to a fake editor, as LinkEditorInterface makes it.
struct Linked {
  FakeEditor editor;
  PlainMaker maker;
  Ref<edbridge::EditorCore> object{new Plain<edbridge::EditorCore>(maker)};

  HRESULT link() { return object->_setup(reinterpret_cast<char*>(static_cast<NativeEditor*>(&editor))); }

  Ref<edbridge::DialogsCore> dialogs() {
    edbridge::DialogsCore* d = nullptr;
    EXPECT_EQ(object->get_Dialogs(&d), S_OK);
    return Ref<edbridge::DialogsCore>(d);
  }
  Ref<edbridge::TopicCore> topic(int index) {
    edbridge::TopicCore* t = nullptr;
    EXPECT_EQ(dialogs()->get_Topic(index, &t), S_OK);
    return Ref<edbridge::TopicCore>(t);
  }
};

}  // namespace edbridge_test
