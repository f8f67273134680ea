// Commands of the media library and presentation import whose bodies come
// with those features: their arguments are checked now, and they answer
// "unavailable" until then.
#include "args.hpp"
#include "commands/command_bodies.hpp"

namespace tavelmo {

using nlohmann::json;

Result<json> slide_pages_dir(CommandContext&, const json& args) {
    auto path = Args("slide_pages_dir", args).text("path");
    if (!path) return fail(path.error());
    return fail("unavailable");
}

Result<json> pptx_builtin_dir(CommandContext&, const json& args) {
    auto path = Args("pptx_builtin_dir", args).text("path");
    if (!path) return fail(path.error());
    return fail("unavailable");
}

Result<json> convert_pptx_to_pdf(CommandContext&, const json& args) {
    auto path = Args("convert_pptx_to_pdf", args).text("path");
    if (!path) return fail(path.error());
    return fail("unavailable");
}

Result<json> import_template_media(CommandContext&, const json& args) {
    Args read("import_template_media", args);
    auto src = read.text("src");
    if (!src) return fail(src.error());
    auto folder = read.optional_text("folder");
    if (!folder) return fail(folder.error());
    return fail("unavailable");
}

}  // namespace tavelmo
