#pragma once
// The system opener on the command line: xdg-open found on PATH (the shell's default
// handler on Windows), started without waiting.

#include <optional>
#include <string>

namespace nolvara {

// Starts `xdg-open target` with its standard input and output on /dev/null (so it can never
// write into the protocol stream); nullopt when it started, else the failure text.
std::optional<std::string> openWithSystemOpener(const std::string& target);

}  // namespace nolvara
