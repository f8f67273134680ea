#pragma once
// The installed font families, from fontconfig.
#include <string>
#include <vector>

namespace tavelmo {

// The first family name of every installed face, trimmed, without hidden
// (".") names, in byte order without repeats. Empty when fontconfig fails.
std::vector<std::string> system_font_families();

// The list rule on its own: trims, drops empty and hidden names, sorts by
// bytes, drops repeats.
std::vector<std::string> family_list(const std::vector<std::string>& first_family_names);

}  // namespace tavelmo
