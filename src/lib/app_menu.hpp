#pragma once
// The program's native menu bar: the application menu, "Live", "Edit" and
// "Tools". Items of the program's own carry no shortcut and only forward their
// id to every window as "menu-cmd"; the two live items change their texts
// with the live state.
#include "app.hpp"
#include "menu.hpp"

#include <memory>

namespace tavelmo {

struct LiveMenu {
    std::shared_ptr<MenuBar> bar;
    // "Start"/"Stop" and "Start All"/"Stop All".
    void set(bool live, bool all_live) const;
};

struct AppMenu {
    std::shared_ptr<MenuBar> bar;
    std::shared_ptr<LiveMenu> live;
};

std::vector<MenuEntry> app_menu_entries();
Result<AppMenu> build_app_menu(App& app);
void handle_menu_event(App& app, const std::string& id);

}  // namespace tavelmo
