#pragma once
// The SHA-256 digest from the system's crypto: OpenSSL on Linux, BCrypt on Windows.

#include <string_view>

namespace nolvara::platform::detail {

void sha256Digest(std::string_view bytes, unsigned char out[32]) noexcept;

}  // namespace nolvara::platform::detail
