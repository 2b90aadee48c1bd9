// On Windows the driver hands folders and addresses to the shell's default handler.

#include "system_opener.hpp"

#include "platform.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

namespace nolvara {

std::optional<std::string> openWithSystemOpener(const std::string& target) {
  const std::wstring wide = platform::pathFromUtf8(target).wstring();
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return std::nullopt;
  return platform::lastOsErrorText();
}

}  // namespace nolvara
