// The core objects with a plain reference count, made without any class
// objects: the native build's stand-in for the Windows classes.
#pragma once

#include <utility>

#include "edbridge/core/objects.h"

namespace edbridge_test {

template <class Core>
class Plain : public Core {
 public:
  template <class... Args>
  explicit Plain(Args&&... args) : Core(std::forward<Args>(args)...) {
    alive()++;
  }
  ~Plain() override { alive()--; }
  ULONG add_ref() override { return ++refs_; }
  ULONG release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  ULONG refs() const { return refs_; }
  // Objects of this kind not yet destroyed, so tests see leaks and releases.
  static int& alive() {
    static int n = 0;
    return n;
  }

 private:
  ULONG refs_ = 1;
};

// Makes plain objects; a kind can be set to fail after a number of objects.
class PlainMaker : public edbridge::ObjectMaker {
 public:
  int menus_left = 1 << 30, dialogs_left = 1 << 30, topics_left = 1 << 30;

  HRESULT make_menu(edbridge::MenuCore** out) override {
    if (menus_left-- <= 0) return E_OUTOFMEMORY;
    *out = new Plain<edbridge::MenuCore>();
    return S_OK;
  }
  HRESULT make_dialogs(edbridge::DialogsCore** out) override {
    if (dialogs_left-- <= 0) return E_OUTOFMEMORY;
    *out = new Plain<edbridge::DialogsCore>(*this);
    return S_OK;
  }
  HRESULT make_topic(edbridge::TopicCore** out) override {
    if (topics_left-- <= 0) return E_OUTOFMEMORY;
    *out = new Plain<edbridge::TopicCore>();
    return S_OK;
  }
};

}  // namespace edbridge_test
