#pragma once
#include <functional>
#include <string>

namespace bd::engine {

// Hands a web page or mail address to the desktop's opener (xdg-open), as a phone hands it to
// its browser or mail app. Only http, https and mailto addresses are opened; the address goes
// to the opener as one argument of its own, never through a shell. Until system opening is
// switched on (a windowed app does that), and always when no desktop session is found, the
// address is only logged, so tests and headless runs never start programs.
class UrlOpener {
 public:
  enum class Outcome { Opened, Logged, Refused, Failed };

  static Outcome Open(const std::string& address);
  // Whether the address may be opened at all: scheme http, https or mailto, no white space or
  // control characters (escape them first), at most 8 KiB; plain http only to this machine.
  static bool IsOpenable(const std::string& address);

  static void SetSystemOpen(bool on);
  static bool SystemOpen();
  // Replaces how an address reaches the system (tests); empty restores xdg-open.
  static void SetLauncher(std::function<bool(const std::string&)> launcher);
};

}  // namespace bd::engine
