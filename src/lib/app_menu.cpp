#include "app_menu.hpp"

namespace tavelmo {

using nlohmann::json;

std::vector<MenuEntry> app_menu_entries() {
    using Item = MenuItemEntry;
    // No "Hide Others": GTK has no such action. The template and stage-tool items come with the
    // template editor and the stage tools.
    return {
        {"Tavelmo", {Item::of(StandardItem::about), Item::separator(), Item::of(StandardItem::hide), Item::separator(), Item::of(StandardItem::quit)}},
        {"Live",
         {Item::own("live:start", "Start"), Item::own("live:start-all", "Start All"), Item::separator(),
          Item::own("screen:current", "Current Screen"), Item::own("screen:default", "Default Screen"), Item::own("screen:black", "Black Screen")}},
        {"Edit",
         {Item::of(StandardItem::undo), Item::of(StandardItem::redo), Item::separator(), Item::of(StandardItem::cut), Item::of(StandardItem::copy),
          Item::of(StandardItem::paste), Item::of(StandardItem::select_all), Item::separator(), Item::own("font:up", "Font Up"),
          Item::own("font:down", "Font Down"), Item::own("font:auto", "Auto Font")}},
    };
}

Result<AppMenu> build_app_menu(App& app) {
    auto bar = build_menu_bar(app, app_menu_entries());
    if (!bar) return fail(bar.error());
    return AppMenu{*bar, std::make_shared<LiveMenu>(LiveMenu{*bar})};
}

void LiveMenu::set(bool live, bool all_live) const {
    // A failed change leaves the item as it was; the other is still changed.
    bar->set_text("live:start", live ? "Stop" : "Start");
    bar->set_text("live:start-all", all_live ? "Stop All" : "Start All");
}

void handle_menu_event(App& app, const std::string& id) { app.emit("menu-cmd", json(id)); }

}  // namespace tavelmo
