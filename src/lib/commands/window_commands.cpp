// Commands for output windows, the live menu and the font list.
#include "app_menu.hpp"
#include "args.hpp"
#include "commands/command_bodies.hpp"
#include "output_windows.hpp"
#include "system_fonts.hpp"

namespace tavelmo {

using nlohmann::json;

namespace {

// Window services that change other windows answer only the operator window.
Result<void> only_from_main(const CommandContext& context, const char* command) {
    // The label is compared exactly, and the error names both the command and the calling window.
    if (context.label != "main") return fail(std::string(command) + ": only the operator window may call it (called from '" + context.label + "')");
    return {};
}

}  // namespace

Result<json> close_output_window(CommandContext& context, const json& args) {
    auto label = Args("close_output_window", args).text("label");
    if (!label) return fail(label.error());
    // Arguments are read before the caller is checked, so a malformed call from another window
    // gets the argument error, not this one.
    if (auto allowed = only_from_main(context, "close_output_window"); !allowed) return fail(allowed.error());
    // The hidden reader may be closed here too. Any other label, "main" included, is answered with
    // null and left alone, as is a window that no longer exists, so closing twice is no error.
    if (!is_output_label(*label) && *label != k_reader_label) return json();
    if (Window* window = context.app.window(*label)) window->destroy();  // releases the web view first
    return json();
}

Result<json> set_output_window_visible(CommandContext& context, const json& args) {
    Args read("set_output_window_visible", args);
    auto label = read.text("label");
    if (!label) return fail(label.error());
    auto visible = read.boolean("visible");
    if (!visible) return fail(visible.error());
    if (auto allowed = only_from_main(context, "set_output_window_visible"); !allowed) return fail(allowed.error());
    // Unlike closing, this does not accept the reader's label.
    if (!is_output_label(*label) || !context.app.window(*label)) return json();
    // On the loop's next turn, after the command has answered.
    App& app = context.app;
    // The lambda outlives this call, so it owns a copy of the label. It looks the window up again
    // when it runs, because the window may have been destroyed in between.
    std::string target = *label;
    // The window is made fully transparent (0.0) or opaque (1.0); it is not hidden or shown.
    double opacity = *visible ? 1.0 : 0.0;
    post_to_main([&app, target, opacity] {
        if (Window* window = app.window(target)) window->set_opacity(opacity);
    });
    return json();
}

Result<json> set_webview_memory_low(CommandContext& context, const json& args) {
    Args read("set_webview_memory_low", args);
    auto label = read.text("label");
    if (!label) return fail(label.error());
    auto low = read.boolean("low");
    if (!low) return fail(low.error());
    if (auto allowed = only_from_main(context, "set_webview_memory_low"); !allowed) return fail(allowed.error());
    (void)context.app.window(*label);
    return json();
}

Result<json> keep_rendering_when_hidden(CommandContext& context, const json&) {
    // Acts on the caller's own window and takes no label, so it needs no operator check. Its table
    // entry opens it to the reader as well.
    if (Window* window = context.app.window(context.label)) window->keep_rendering_when_hidden();
    return json();
}

Result<json> set_live_menu(CommandContext& context, const json& args) {
    Args read("set_live_menu", args);
    auto live = read.boolean("live");
    if (!live) return fail(live.error());
    auto all_live = read.boolean("allLive");
    if (!all_live) return fail(all_live.error());
    // Both flags must be present, since both texts are set each time: live true with allLive false
    // gives "Stop" and "Start All". With no live menu registered the answer is still null.
    if (auto menu = context.app.state<LiveMenu>()) menu->set(*live, *all_live);
    return json();
}

Result<json> list_system_fonts(CommandContext&, const json&) {
    try {
        return json(system_font_families());
    } catch (...) {
        // A failed font scan gives an empty list, so the page receives an array either way.
        return json::array();
    }
}

}  // namespace tavelmo
