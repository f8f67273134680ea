// Native open, save and message dialogs. Test builds can answer them from a
// file of preset answers instead (TAVELMO_TEST_DIALOG_ANSWERS: a JSON list,
// one answer taken per dialog), so tests never drive a GUI dialog.
#include "app.hpp"
#include "args.hpp"
#include "callback_edge.hpp"
#include "glib_ptr.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>

namespace tavelmo {

using nlohmann::json;

namespace {

#ifdef TAVELMO_AUTOMATION
// Takes the first entry off the list and writes the rest back, so the file itself remembers how
// far a test has got: ["/a", null] answers "/a" and leaves [null]. An unset variable, an
// unreadable file, broken JSON or an empty list gives nullopt, and the caller then shows the real
// dialog.
std::optional<json> preset_answer() {
    const char* path = std::getenv("TAVELMO_TEST_DIALOG_ANSWERS");
    if (!path || !*path) return std::nullopt;
    std::ifstream in(path);
    // With exceptions turned off, a parse error yields a discarded value, which the is_array test
    // below turns away.
    json answers = json::parse(in, nullptr, false);
    if (!answers.is_array() || answers.empty()) return std::nullopt;
    json answer = answers.front();
    answers.erase(answers.begin());
    std::ofstream(path) << answers.dump();
    return answer;
}
#endif

// Keeps a file dialog and its call alive between showing the dialog and its response. GTK does not
// own a native chooser, so the reference here is what keeps it in existence.
struct PendingDialog {
    InvocationPtr call;
    GObjectPtr<GtkFileChooserNative> chooser;
    bool multiple = false;
};

// Takes back ownership of the PendingDialog that file_dialog released into the signal data, so the
// chooser reference and the call are dropped on leaving, whatever the response was.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) noexcept {
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    at_edge("file dialog", [&] {
        // Starts as JSON null and stays so unless the user accepts, which is how a page tells a
        // cancelled dialog from a chosen file.
        json answer;
        if (response == GTK_RESPONSE_ACCEPT) {
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
            if (pending->multiple) {
                answer = json::array();
                // The caller owns both the list and its strings: each name is copied into the
                // answer and freed, then the list cells are freed separately.
                GSList* files = gtk_file_chooser_get_filenames(chooser);
                for (GSList* it = files; it; it = it->next) {
                    answer.push_back(static_cast<char*>(it->data));
                    g_free(it->data);
                }
                g_slist_free(files);
            } else {
                GCharPtr file(gtk_file_chooser_get_filename(chooser));
                if (file) answer = file.get();
            }
        }
        pending->call->resolve(std::move(answer));
    });
}

// Null when no window has this label; the dialog then opens without a parent.
GtkWindow* parent_of(App& app, const std::string& label) {
    Window* window = app.window(label);
    return window ? GTK_WINDOW(window->native_window()) : nullptr;
}

class DialogPlugin final : public Plugin {
public:
    std::string name() const override { return "dialog"; }
    std::vector<std::string> commands() const override { return {"open", "save", "message"}; }

    // Returns true even after a rejection, because true means the call has been dealt with, not
    // that it succeeded.
    bool handle(const InvocationPtr& call) override {
        // Cuts the 14 characters of the prefix, so "plugin:dialog|open" becomes "open".
        const std::string name = call->command().substr(std::string("plugin:dialog|").size());
        const json& raw = call->args();
        const json& options = raw.value("options", json::object());
        if (!options.is_object()) return call->reject("dialog." + name + ": 'options' must be an object"), true;
        if (name == "open" || name == "save") return file_dialog(call, name, options), true;
        if (name == "message") return message(call, raw), true;
        call->reject("unknown command '" + call->command() + "'");
        return true;
    }

private:
    static void file_dialog(const InvocationPtr& call, const std::string& name, const json& options) {
        // Multiple selection is limited to "open": GTK does not allow it for a save chooser, and
        // on_response uses this flag to choose between an array and a single string.
        const bool multiple = options.value("multiple", false) && name == "open";
#ifdef TAVELMO_AUTOMATION
        // Comes before any GTK object is made, so a preset answer needs no display. A null entry
        // acts as a cancelled dialog.
        if (auto preset = preset_answer()) return call->resolve(*preset);
#endif
        const bool directory = options.value("directory", false);
        // "save" is tested first, so a save request with "directory" set still gets a save
        // chooser.
        GtkFileChooserAction action = name == "save" ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory    ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
        const std::string title = options.value("title", name == "save" ? "حفظ" : "فتح");
        // A raw pointer, because ownership passes through the signal's data argument to
        // on_response. The two null labels select GTK's default button texts.
        auto* pending = new PendingDialog{call, GObjectPtr<GtkFileChooserNative>(gtk_file_chooser_native_new(
                                                    title.c_str(), parent_of(call->app(), call->label()), action, nullptr, nullptr)),
                                          multiple};
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->chooser.get());
        gtk_file_chooser_set_select_multiple(chooser, multiple);
        if (name == "save") gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        // The same option fills the name field of a save dialog but picks the starting folder of
        // an open dialog. A value that is not a string is ignored.
        if (auto path = options.find("defaultPath"); path != options.end() && path->is_string()) {
            if (name == "save")
                gtk_file_chooser_set_current_name(chooser, path->get<std::string>().c_str());
            else
                gtk_file_chooser_set_current_folder(chooser, path->get<std::string>().c_str());
        }
        // Each object becomes one choice in the filter list; extensions "png" and "jpg" give the
        // patterns "*.png" and "*.jpg". Malformed entries are passed over without failing the
        // call.
        if (auto filters = options.find("filters"); filters != options.end() && filters->is_array()) {
            for (const json& f : *filters) {
                if (!f.is_object()) continue;
                GtkFileFilter* filter = gtk_file_filter_new();
                gtk_file_filter_set_name(filter, f.value("name", "").c_str());
                for (const json& ext : f.value("extensions", json::array()))
                    if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
                gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating reference
            }
        }
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->chooser.get()), TRUE);
        // Connected before showing, since showing returns at once and the call is answered later
        // from on_response.
        g_signal_connect(pending->chooser.get(), "response", G_CALLBACK(on_response), pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->chooser.get()));
    }

    static void message(const InvocationPtr& call, const json& raw) {
        Args args("dialog.message", raw);
        auto text = args.text("message");
        if (!text) return call->reject(text.error());
#ifdef TAVELMO_AUTOMATION
        // Uses up one preset entry and discards its value. A null entry counts too, as the
        // optional is then still filled.
        if (preset_answer()) return call->resolve(nullptr);
#endif
        const json& options = raw.value("options", json::object());
        const std::string kind = options.is_object() ? options.value("kind", "info") : "info";
        // An unknown kind falls through to the information style.
        GtkMessageType type = kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
        // The text goes in through "%s" because this argument is a printf format; a percent sign
        // in the message would otherwise be read as a directive.
        GtkWidget* dialog = gtk_message_dialog_new(parent_of(call->app(), call->label()), GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                                   text->c_str());
        if (options.is_object() && options.contains("title") && options["title"].is_string())
            gtk_window_set_title(GTK_WINDOW(dialog), options["title"].get<std::string>().c_str());
        // A heap copy of the shared pointer keeps the call alive until the signal closure is
        // released, when the notify function below deletes it.
        auto* held = new InvocationPtr(call);
        g_signal_connect_data(
            dialog, "response",
            G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) noexcept {
                // Whichever way the dialog is closed, the page gets null. This must precede the
                // destroy, which disconnects the handler and so leads to the deletion of the data.
                at_edge("message dialog", [data] { (*static_cast<InvocationPtr*>(data))->resolve(nullptr); });
                gtk_widget_destroy(GTK_WIDGET(d));
            }),
            held, [](gpointer data, GClosure*) noexcept { delete static_cast<InvocationPtr*>(data); }, GConnectFlags(0));
        gtk_widget_show(dialog);
    }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace tavelmo
