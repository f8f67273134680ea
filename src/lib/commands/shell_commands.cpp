/*
 * Answers the shell's small commands from their arguments, the file system or fixed values,
 * without using the command context. The one piece of shared state is a crash text behind a mutex:
 * put() stores it and take_renderer_crash empties it through take().
 */
#include "commands/command_bodies.hpp"

#include "args.hpp"

#include <sys/stat.h>

namespace tavelmo {

using nlohmann::json;

namespace {
std::mutex g_crash_mutex;
std::optional<std::string> g_crash_text;
}  // namespace

void RendererCrashSlot::put(std::string text) {
    std::lock_guard lock(g_crash_mutex);
    // A second put before any take replaces the earlier text; nothing is queued.
    g_crash_text = std::move(text);
}

std::optional<std::string> RendererCrashSlot::take() {
    std::lock_guard lock(g_crash_mutex);
    // Reads and clears under one lock, so two callers cannot both receive the same text.
    return std::exchange(g_crash_text, std::nullopt);
}

Result<json> dev_log(CommandContext&, const json& args) {
    auto msg = Args("dev_log", args).text("msg");
    if (!msg) return fail(msg.error());
    return json();
}

Result<json> paths_exist(CommandContext&, const json& args) {
    auto paths = Args("paths_exist", args).texts("paths");
    if (!paths) return fail(paths.error());
    json answer = json::array();
    for (const auto& path : *paths) {
        struct stat st {};
        // One boolean per path, in input order. stat follows symbolic links, so a link to a
        // regular file counts, while a directory does not: ["/etc/passwd", "/etc", ""] gives
        // [true, false, false] where that file exists.
        answer.push_back(!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode));
    }
    return answer;
}

Result<json> platform_info(CommandContext&, const json&) {
#if defined(__x86_64__)
    return json("linux x86_64");
#elif defined(__aarch64__)
    return json("linux aarch64");
#else
    return json("linux x86");
#endif
}

Result<json> is_store_install(CommandContext&, const json&) { return json(false); }

Result<json> store_update_check(CommandContext&, const json&) { return json(); }

Result<json> store_update_install(CommandContext&, const json&) {
    return fail("Microsoft Store updates exist on Windows only");
}

Result<json> apple_sign_in(CommandContext&, const json& args) {
    auto nonce = Args("apple_sign_in", args).optional_text("nonce");
    if (!nonce) return fail(nonce.error());
    return fail("unavailable");
}

Result<json> take_renderer_crash(CommandContext&, const json&) {
    auto text = RendererCrashSlot::take();
    return text ? json(*text) : json();
}

}  // namespace tavelmo
