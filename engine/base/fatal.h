// The single fatal exit of the engine. A message that starts with "!" is a
// script error, one that starts with "|" a normal end, any other an internal
// error. shutdown_with_message never returns: it calls the installed exit
// handler, which ends the program (exit code 91) or, in tests, throws.
#pragma once

#include <functional>
#include <string>

namespace base {

// Thrown by the exit handler that tests install.
struct EngineExit {
  std::string message;
};

using ExitHandler = std::function<void(const std::string& message)>;

// Installs the handler that shutdown_with_message calls; it must not return.
// An empty handler puts back the default one, which prints the report and
// exits with 91.
void set_exit_handler(ExitHandler handler);
// Installs a handler that throws EngineExit{message}.
void set_throwing_exit_handler();
// The handler installed now, so that a caller can put it back.
ExitHandler exit_handler();

[[noreturn]] void shutdown_with_message(const std::string& message);
// printf-style convenience for the engine's own fixed formats.
[[noreturn]] void shutdown_with_messagef(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The report printed for a message, without the final "%s\n" of the message
// itself: empty for "|" messages. `script_line` is the text that describes the
// script position (may be empty).
std::string shutdown_report_prefix(const std::string& message, const std::string& script_line);
// The whole text printed for a message: the prefix, then the message (without
// its "!") and a line break; nothing for "|" messages.
std::string shutdown_report(const std::string& message, const std::string& script_line);

// Progress code of the step now running, printed by the crash report.
extern int program_pointer;

// Sets program_pointer for a scope and puts the previous value back.
class ProgressGuard {
 public:
  explicit ProgressGuard(int value) : saved_(program_pointer) { program_pointer = value; }
  ~ProgressGuard() { program_pointer = saved_; }
  ProgressGuard(const ProgressGuard&) = delete;
  ProgressGuard& operator=(const ProgressGuard&) = delete;

 private:
  int saved_;
};

}  // namespace base
