/*
 * Ends the program on a fatal message: one replaceable handler receives the text, and the default
 * one prints a report to stdout and exits with 91. The first characters of the message choose the
 * report's wording and are stripped before the message is appended. Installing, reading and
 * calling the handler share a single slot.
 */
#include "base/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace base {

int program_pointer = 0;

namespace {

constexpr size_t kMaxReport = 900;

void default_handler(const std::string& message) {
  // No script position is passed here, and a "|" message gives an empty report, so nothing is
  // printed.
  std::string text = shutdown_report(message, std::string());
  if (!text.empty()) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  std::exit(91);
}

// The local static is built on first use, so the default handler is in place even for calls made
// during static initialisation.
ExitHandler& handler_slot() {
  static ExitHandler h = default_handler;
  return h;
}

}  // namespace

void set_exit_handler(ExitHandler handler) {
  handler_slot() = handler ? std::move(handler) : ExitHandler(default_handler);
}

ExitHandler exit_handler() { return handler_slot(); }

void set_throwing_exit_handler() {
  set_exit_handler([](const std::string& m) { throw EngineExit{m}; });
}

void shutdown_with_message(const std::string& message) {
  handler_slot()(message);
  // A handler must not return; if one does, end here all the same.
  std::exit(91);
}

void shutdown_with_messagef(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // Longer text is cut to 1023 characters and a NUL.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  shutdown_with_message(buf);
}

std::string shutdown_report_prefix(const std::string& message, const std::string& script_line) {
  std::string report;
  if (!message.empty() && message[0] == '|') return report;
  if (!message.empty() && message[0] == '!') {
    if (message.size() > 1 && message[1] == '|') {
      report = "Abort key pressed.\n\n" + script_line;
    } else {
      report =
          "An error has occured. Please contact the game author for support, as this\n"
          "is likely to be a scripting error and not a bug in QAV.\n(TVX version 2.61.747)\n\n" +
          script_line + "Error: ";
    }
  } else {
    report =
        "An internal error has occured. Please note down the following information.\n"
        "If the problem persists, contact Brannoch.\n(TVX version 2.61.747)\n\nError: ";
  }
  // Caps the prefix, script position included; shutdown_report appends the message uncut.
  if (report.size() > kMaxReport) report.resize(kMaxReport);
  return report;
}

std::string shutdown_report(const std::string& message, const std::string& script_line) {
  if (!message.empty() && message[0] == '|') return std::string();
  std::string report = shutdown_report_prefix(message, script_line);
  std::string body = message;
  if (!body.empty() && body[0] == '!') {
    body.erase(0, 1);
    // "!|x" prints no message text, while "!Bad" prints "Bad" after "Error: ".
    if (!body.empty() && body[0] == '|') body.clear();
  }
  return report + body + "\n";
}

}  // namespace base
