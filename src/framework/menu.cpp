/*
 * Turns a list of menu descriptions into a live GTK menu bar and routes what the user picks.
 * build_menu_bar checks and builds in one pass, and the first bad entry ends it with an error
 * instead of a bar. Own items go into a map from id to widget, which later text changes and
 * activations look up; their clicks go to the app with the id. Standard items are not in that map:
 * they carry a small heap record and end in run_standard, which acts on the window labelled
 * "main".
 */
#include "menu.hpp"

#include "callback_edge.hpp"

#include "app.hpp"
#include "glib_ptr.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>

namespace tavelmo {

struct MenuBar::Impl {
    App* app = nullptr;
    GtkWidget* bar = nullptr;  // floating until installed; held by a reference here
    // Borrowed pointers: the widgets belong to the menus they were appended to. Ids are unique
    // across the whole bar, not per menu.
    std::map<std::string, GtkWidget*> own_items;
    GtkAccelGroup* accels = nullptr;
};

MenuBar::MenuBar() : m_impl(std::make_unique<Impl>()) {}
// Gives up the references build_menu_bar took. A window that holds the bar has its own reference,
// so the widget can outlive this object. The null checks cover a bar whose build had not set them
// yet.
MenuBar::~MenuBar() {
    if (m_impl->bar) g_object_unref(m_impl->bar);
    if (m_impl->accels) g_object_unref(m_impl->accels);
}

void* MenuBar::native_menu_bar() const { return m_impl->bar; }

bool MenuBar::set_text(const std::string& id, const std::string& text) {
    auto it = m_impl->own_items.find(id);
    if (it == m_impl->own_items.end()) return false;
    gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), text.c_str());
    return true;
}

// An unknown id gives an empty text, so a caller that must tell the two apart should use the
// result of set_text or activate.
std::string MenuBar::text(const std::string& id) const {
    auto it = m_impl->own_items.find(id);
    return it == m_impl->own_items.end() ? std::string() : gtk_menu_item_get_label(GTK_MENU_ITEM(it->second));
}

// Walks the live widgets, so texts changed through set_text show up here. A menu "File" holding
// "Open", a separator and the standard quit item gives "File", "Open", "-", "Quit Tavelmo".
std::vector<std::string> MenuBar::labels() const {
    std::vector<std::string> out;
    GList* menus = gtk_container_get_children(GTK_CONTAINER(m_impl->bar));
    for (GList* m = menus; m; m = m->next) {
        out.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(m->data)));
        GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(m->data));
        GList* items = sub ? gtk_container_get_children(GTK_CONTAINER(sub)) : nullptr;
        for (GList* i = items; i; i = i->next)
            out.push_back(GTK_IS_SEPARATOR_MENU_ITEM(i->data) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)));
        // GTK hands over the list but not the widgets in it, so the list cells are freed and the
        // items left alone. A null list is fine here.
        g_list_free(items);
    }
    g_list_free(menus);
    return out;
}

// Emits the same signal as a click, so the handler has run by the time this returns true. Standard
// items have no id in the map and cannot be reached this way.
bool MenuBar::activate(const std::string& id) {
    auto it = m_impl->own_items.find(id);
    if (it == m_impl->own_items.end()) return false;
    gtk_menu_item_activate(GTK_MENU_ITEM(it->second));
    return true;
}

namespace {

struct StandardInfo {
    const char* label;
    guint key;
    GdkModifierType modifiers;
};

// Label and shortcut for a standard item; key 0 means no shortcut, as for about. Undo and redo
// share the z key and differ by Shift alone.
StandardInfo standard_info(StandardItem item) {
    switch (item) {
    case StandardItem::about: return {"About Tavelmo", 0, GdkModifierType(0)};
    case StandardItem::hide: return {"Hide Tavelmo", GDK_KEY_h, GDK_CONTROL_MASK};
    case StandardItem::quit: return {"Quit Tavelmo", GDK_KEY_q, GDK_CONTROL_MASK};
    case StandardItem::undo: return {"Undo", GDK_KEY_z, GDK_CONTROL_MASK};
    case StandardItem::redo: return {"Redo", GDK_KEY_z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)};
    case StandardItem::cut: return {"Cut", GDK_KEY_x, GDK_CONTROL_MASK};
    case StandardItem::copy: return {"Copy", GDK_KEY_c, GDK_CONTROL_MASK};
    case StandardItem::paste: return {"Paste", GDK_KEY_v, GDK_CONTROL_MASK};
    case StandardItem::select_all: return {"Select All", GDK_KEY_a, GDK_CONTROL_MASK};
    }
    return {"", 0, GdkModifierType(0)};
}

// What a standard item's handler needs, allocated per item and deleted by GLib together with the
// signal connection.
struct StandardData {
    App* app;
    StandardItem item;
};

// Looks up "main" at the time of the click, so a window that has gone by then is met as null. Hide
// and the editing commands then do nothing, while about and quit still work.
void run_standard(App& app, StandardItem item) {
    Window* main = app.window("main");
    auto* view = main ? static_cast<WebKitWebView*>(main->native_web_view()) : nullptr;
    switch (item) {
    case StandardItem::about: {
        GtkWidget* dialog = gtk_about_dialog_new();
        gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(dialog), app.config().product_name.c_str());
        gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(dialog), app.config().version.c_str());
        gtk_about_dialog_set_comments(GTK_ABOUT_DIALOG(dialog), app.config().package.description.c_str());
        if (main) gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(main->native_window()));
        // Showing the dialog does not block, so nobody waits here to destroy it; its own response
        // signal does that.
        g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
        gtk_widget_show(dialog);
        return;
    }
    case StandardItem::hide:
        // The window is minimized rather than hidden, so the user can still bring it back from the
        // desktop.
        if (main) main->minimize();
        return;
    case StandardItem::quit: app.quit(); return;
    case StandardItem::undo: if (view) webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO); return;
    case StandardItem::redo: if (view) webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO); return;
    case StandardItem::cut: if (view) webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_CUT); return;
    case StandardItem::copy: if (view) webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_COPY); return;
    case StandardItem::paste: if (view) webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE); return;
    case StandardItem::select_all: if (view) webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_SELECT_ALL); return;
    }
}

}  // namespace

// The handlers keep the address of `app`, so it must outlive the widgets. An empty menu list gives
// an empty bar, not an error.
Result<std::shared_ptr<MenuBar>> build_menu_bar(App& app, const std::vector<MenuEntry>& menus) {
    // The constructor is private and open to this friend function, which std::make_shared is not;
    // hence the plain new.
    auto bar = std::shared_ptr<MenuBar>(new MenuBar());
    bar->m_impl->app = &app;
    bar->m_impl->bar = gtk_menu_bar_new();
    // A new widget carries a floating reference that the first container would take over. Sinking
    // it makes the reference ours, which the destructor's unref relies on.
    g_object_ref_sink(bar->m_impl->bar);
    bar->m_impl->accels = gtk_accel_group_new();
    for (const MenuEntry& entry : menus) {
        if (entry.title.empty()) return fail("menu: a menu has no title");
        GtkWidget* top = gtk_menu_item_new_with_label(entry.title.c_str());
        GtkWidget* menu = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(menu), bar->m_impl->accels);
        for (const MenuItemEntry& item : entry.items) {
            GtkWidget* widget = nullptr;
            switch (item.kind) {
            case MenuItemEntry::Kind::separator: widget = gtk_separator_menu_item_new(); break;
            case MenuItemEntry::Kind::own: {
                if (item.id.empty() || item.text.empty()) return fail("menu: an item has no id or text");
                // Without this check a second item would replace the first in the map, leaving the
                // first visible but out of reach of set_text. The same id in two different menus
                // is refused too.
                if (bar->m_impl->own_items.count(item.id)) return fail("menu: item '" + item.id + "' appears twice");
                widget = gtk_menu_item_new_with_label(item.text.c_str());
                bar->m_impl->own_items[item.id] = widget;
                // The id travels with the item; the handler reads it back on activation.
                g_object_set_data_full(G_OBJECT(widget), "tavelmo-id", g_strdup(item.id.c_str()), g_free);
                // The plus sign turns the lambda into the plain function pointer that G_CALLBACK
                // can cast. An exception must not unwind through GTK's C frames, hence noexcept
                // and the at_edge wrapper.
                g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* w, gpointer data) noexcept {
                                     at_edge("menu item", [w, data] {
                                         auto* app = static_cast<App*>(data);
                                         app->menu_event(static_cast<const char*>(g_object_get_data(G_OBJECT(w), "tavelmo-id")));
                                     });
                                 }),
                                 &app);
                break;
            }
            case MenuItemEntry::Kind::standard: {
                StandardInfo info = standard_info(item.standard);
                widget = gtk_menu_item_new_with_label(info.label);
                GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
                // About has key 0 and skips this. The type check guards the cast below, since the
                // shortcut text can be set on an accel label alone.
                if (info.key && GTK_IS_ACCEL_LABEL(label)) {
                    if (item.standard == StandardItem::quit)
                        // Ctrl+Q is bound for real; the editing keys stay with the page.
                        gtk_widget_add_accelerator(widget, "activate", bar->m_impl->accels, info.key, info.modifiers, GTK_ACCEL_VISIBLE);
                    else
                        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), info.key, info.modifiers);
                }
                auto* data = new StandardData{&app, item.standard};
                // The destroy callback frees the record when the connection goes away with its
                // widget, so one new meets one delete. A plain g_signal_connect offers no place
                // for it.
                g_signal_connect_data(
                    widget, "activate",
                    G_CALLBACK(+[](GtkMenuItem*, gpointer d) noexcept {
                        auto* standard = static_cast<StandardData*>(d);
                        at_edge("menu item", [standard] { run_standard(*standard->app, standard->item); });
                    }),
                    data, [](gpointer p, GClosure*) noexcept { delete static_cast<StandardData*>(p); }, GConnectFlags(0));
                break;
            }
            }
            // Appending sinks the item's floating reference, so from here on the menu owns it. The
            // switch has set `widget` for whichever kind the item was.
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar->m_impl->bar), top);
    }
    // GTK widgets start hidden; this shows the finished tree, submenu items included.
    gtk_widget_show_all(bar->m_impl->bar);
    return bar;
}

}  // namespace tavelmo
