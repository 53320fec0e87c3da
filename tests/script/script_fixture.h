// Shared set-up of the script engine tests: a clean symbol table and machine
// settings, scripts assembled from text, and instances freed at the end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/compiled_script.h"
#include "script/script_instance.h"
#include "script/symbol_table.h"
#include "script/vm.h"
#include "testkit/assembler.h"

class ScriptTest : public ::testing::Test {
 protected:
  // Symbols, native functions and machine settings are global to the process, so each test puts
  // them back to a known state. A derived fixture must register its own functions after calling
  // this.
  void SetUp() override {
    base::set_throwing_exit_handler();
    script::clear_symbol_table();
    script::clear_native_functions();
    script::set_hung_loop_limit(0);
    script::set_script_debug_hook(nullptr);
    script::set_script_step_budget(0);
    set_vm_dispatch(script::VmDispatch::Threaded);
    data::script_set_option(data::kScriptOptionTrace | data::kScriptOptionPublishExports, 0);
    data::script_error_flag = 0;
    data::script_error_text[0] = 0;
  }
  // Frees instances in the reverse order of their creation. The compiled scripts they point to are
  // members and are destroyed later.
  void TearDown() override {
    for (auto it = instances_.rbegin(); it != instances_.rend(); ++it) free_script_instance(*it);
    instances_.clear();
    set_vm_dispatch(script::VmDispatch::Threaded);
  }

  // The fixture owns the script, and the returned pointer stays valid until the fixture is
  // destroyed, even when scripts_ grows. Source that cannot be read marks the test as failed and
  // returns null.
  data::CompiledScript* compile(const std::string& source) {
    auto bytes = testkit::assemble_scom(source);
    data::DataReader in(bytes.data(), bytes.size());
    auto s = read_compiled_script(in);
    EXPECT_NE(s, nullptr) << data::script_error_text;
    scripts_.push_back(std::move(s));
    return scripts_.back().get();
  }
  // Links and keeps the instance for TearDown; null (with the error text in
  // script_error_text) when linking fails.
  script::ScriptInstance* link(const std::string& source, script::ScriptPool pool = script::ScriptPool::General) {
    return keep(new_script_instance(compile(source), pool));
  }
  script::ScriptInstance* keep(script::ScriptInstance* inst) {
    if (inst != nullptr) instances_.push_back(inst);
    return inst;
  }
  // Takes the instance off the list first, so that TearDown does not free it a second time.
  void release(script::ScriptInstance* inst) {
    for (auto it = instances_.begin(); it != instances_.end(); ++it) {
      if (*it == inst) {
        instances_.erase(it);
        break;
      }
    }
    free_script_instance(inst);
  }
  int call(script::ScriptInstance* inst, const char* name, std::vector<int32_t> args = {}) {
    return call_script_function(inst, name, static_cast<int>(args.size()), args.data());
  }
  // Register 3 is ax, where a script function leaves its result.
  static int32_t ax(const script::ScriptInstance* inst) { return inst->registers[3]; }

  std::vector<std::unique_ptr<data::CompiledScript>> scripts_;
  std::vector<script::ScriptInstance*> instances_;
};
