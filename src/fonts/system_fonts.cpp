/*
 * Lists the installed font families in two steps. system_font_families() asks fontconfig for the
 * faces and collects one raw name from each; family_list() then turns those names into a clean,
 * sorted list and needs no fontconfig itself.
 */
#include "system_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <set>

namespace tavelmo {

namespace {

// For all-blank text the first erase removes everything; the second search then finds npos, and
// npos + 1 wraps to 0, which is harmless on an empty string.
std::string trim(std::string text) {
    const char* space = " \t\r\n\f\v";
    text.erase(0, text.find_first_not_of(space));
    text.erase(text.find_last_not_of(space) + 1);
    return text;
}

}  // namespace

std::vector<std::string> system_font_families() {
    // A private configuration: the scan sees the fonts installed now.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* faces = FcFontList(config, pattern, objects);
    std::vector<std::string> names;
    if (faces) {
        for (int i = 0; i < faces->nfont; ++i) {
            FcChar8* family = nullptr;
            // Index 0 is the face's first family name. The string belongs to the pattern, so it is
            // copied before the font set is destroyed.
            if (FcPatternGetString(faces->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                names.emplace_back(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(faces);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return family_list(names);
}

std::vector<std::string> family_list(const std::vector<std::string>& first_family_names) {
    std::set<std::string> families;  // std::string compares bytes
    for (const auto& raw : first_family_names) {
        std::string name = trim(raw);
        if (name.empty() || name.front() == '.') continue;
        families.insert(std::move(name));
    }
    return {families.begin(), families.end()};
}

}  // namespace tavelmo
