#pragma once
// The five outside addresses that `link` opens in the default browser, by index. Settings of
// the program, kept in this one table; the about dialog lists them in the same order.

#include <array>
#include <string_view>

namespace nolvara {

inline constexpr std::array<std::string_view, 5> kOutsideAddresses = {
    "https://nolvara.app/",                     // 0: the product's web site
    "https://studio.nolvara.app/",              // 1: the maker's studio
    "https://t.me/nolvara",                     // 2: contact in Telegram
    "https://www.linkedin.com/in/nolvara/",     // 3: LinkedIn profile
    "https://nolvara.app/file-over-app/",       // 4: the "File over app" essay, on the product's site
};

}  // namespace nolvara
