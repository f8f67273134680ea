#pragma once
// Native menus described in plain C++. A menu bar is built once, installed in
// one window, and its items keep their handles: changing an item's text
// changes the visible item. Items of the program's own forward their id to
// the menu-event handler; standard items act natively.
#include "result.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tavelmo {

enum class StandardItem { about, hide, quit, undo, redo, cut, copy, paste, select_all };

struct MenuItemEntry {
    enum class Kind { own, separator, standard } kind = Kind::own;
    std::string id;    // own items: "group:action"
    std::string text;  // own items
    StandardItem standard = StandardItem::about;

    static MenuItemEntry own(std::string id, std::string text) { return {Kind::own, std::move(id), std::move(text)}; }
    static MenuItemEntry separator() { return {Kind::separator}; }
    static MenuItemEntry of(StandardItem item) { return {Kind::standard, {}, {}, item}; }
};

struct MenuEntry {
    std::string title;
    std::vector<MenuItemEntry> items;
};

class App;

class MenuBar {
public:
    ~MenuBar();
    // Sets the text of the own item `id`; false when there is no such item.
    bool set_text(const std::string& id, const std::string& text);
    std::string text(const std::string& id) const;
    // Every item's visible text in order, menus first (for tests and tools).
    std::vector<std::string> labels() const;
    // Activates an item as a click would (own items by id).
    bool activate(const std::string& id);

    void* native_menu_bar() const;

private:
    friend Result<std::shared_ptr<MenuBar>> build_menu_bar(App& app, const std::vector<MenuEntry>& menus);
    MenuBar();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

Result<std::shared_ptr<MenuBar>> build_menu_bar(App& app, const std::vector<MenuEntry>& menus);

}  // namespace tavelmo
