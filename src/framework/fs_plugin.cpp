// Scoped file access for pages. Every path is canonicalised and checked
// against the calling window's scope before anything is touched, and the
// operation then acts on the canonical path, so what was checked is what is used.
#include "app.hpp"
#include "args.hpp"
#include "fs_plugin.hpp"
#include "fs_scope.hpp"
#include "glib_ptr.hpp"
#include "thread_pool.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tavelmo {

using nlohmann::json;
namespace stdfs = std::filesystem;

namespace {

std::string system_error(int code) { return std::strerror(code); }

class FsPlugin final : public Plugin {
public:
    std::string name() const override { return "fs"; }

    bool handle(const InvocationPtr& call) override {
        static const std::string prefix = "plugin:fs|";
        const std::string command = call->command().substr(prefix.size());
        // The scope is taken now, on the main thread; the work runs on the blocking pool.
        FileScope scope = call->app().permissions().file_scope(call->label());
        const std::string identifier = call->app().config().identifier;
        call->app().blocking().submit([call, command, scope = std::move(scope), identifier] {
            call->answer(run(command, call->args(), scope, identifier));
        });
        return true;
    }

private:
    struct Target {
        std::string path;
    };

    static Result<Target> target(const Args& args, const char* path_key, const char* base_key, const FileScope& scope,
                                 const std::string& identifier, FileAccess access) {
        auto path = args.text(path_key);
        if (!path) return fail(path.error());
        auto base_name = args.optional_text(base_key);
        if (!base_name) return fail(base_name.error());
        std::optional<std::string> base;
        if (*base_name) {
            auto dir = parse_base_dir(**base_name);
            if (!dir) return fail(args.command() + ": unknown base folder '" + **base_name + "'");
            base = app_dir(*dir, identifier);
        }
        auto canonical = canonical_path(*path, base);
        if (!canonical) return fail(args.command() + ": " + canonical.error());
        if (!scope.allows(*canonical, access)) return fail(args.command() + ": '" + *path + "' is outside the allowed scope");
        return Target{*canonical};
    }

    static Result<json> run(const std::string& command, const json& raw, const FileScope& scope, const std::string& identifier) {
        Args args("fs." + command, raw);
        auto at = [&](FileAccess access) { return target(args, "path", "baseDir", scope, identifier, access); };

        if (command == "exists") {
            auto file = at(FileAccess::read);
            if (!file) return fail(file.error());
            struct stat st {};
            if (lstat(file->path.c_str(), &st) == 0) return json(true);
            if (errno == ENOENT || errno == ENOTDIR) return json(false);
            return fail(args.command() + ": " + system_error(errno));
        }
        if (command == "mkdir") {
            auto recursive = args.optional_boolean("recursive", false);
            if (!recursive) return fail(recursive.error());
            auto dir = at(FileAccess::create_dir);
            if (!dir) return fail(dir.error());
            std::error_code error;
            if (*recursive)
                stdfs::create_directories(dir->path, error);
            else
                stdfs::create_directory(dir->path, error);
            if (error) return fail(args.command() + ": " + error.message());
            return json();
        }
        if (command == "read_dir") {
            auto dir = at(FileAccess::read);
            if (!dir) return fail(dir.error());
            std::error_code error;
            json entries = json::array();
            for (const auto& entry : stdfs::directory_iterator(dir->path, error)) {
                std::error_code ignored;
                entries.push_back({{"name", entry.path().filename().string()},
                                   {"isDirectory", entry.is_directory(ignored)},
                                   {"isFile", entry.is_regular_file(ignored)},
                                   {"isSymlink", entry.is_symlink(ignored)}});
            }
            if (error) return fail(args.command() + ": " + error.message());
            return entries;
        }
        if (command == "read_text_file" || command == "read_file") {
            auto file = at(FileAccess::read);
            if (!file) return fail(file.error());
            gchar* contents = nullptr;
            gsize length = 0;
            GError* raw_error = nullptr;
            if (!g_file_get_contents(file->path.c_str(), &contents, &length, &raw_error)) {
                GErrorPtr error(raw_error);
                return fail(args.command() + ": " + (error ? error->message : "cannot read"));
            }
            GCharPtr owned(contents);
            if (command == "read_file") {
                GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(contents), length));
                return json(encoded.get());
            }
            if (!g_utf8_validate(contents, static_cast<gssize>(length), nullptr)) return fail(args.command() + ": not valid UTF-8 text");
            return json(std::string(contents, length));
        }
        if (command == "write_text_file" || command == "write_file") {
            auto append = args.optional_boolean("append", false);
            if (!append) return fail(append.error());
            std::string bytes;
            if (command == "write_text_file") {
                auto contents = args.text("contents");
                if (!contents) return fail(contents.error());
                bytes = std::move(*contents);
            } else {
                auto data = args.text("data");
                if (!data) return fail(data.error());
                gsize length = 0;
                GCharPtr decoded(reinterpret_cast<char*>(g_base64_decode(data->c_str(), &length)));
                bytes.assign(decoded.get() ? decoded.get() : "", length);
            }
            auto file = at(FileAccess::write);
            if (!file) return fail(file.error());
            return write_all(args.command(), file->path, bytes, *append);
        }
        if (command == "rename") {
            auto from = target(args, "oldPath", "oldPathBaseDir", scope, identifier, FileAccess::write);
            if (!from) return fail(from.error());
            auto to = target(args, "newPath", "newPathBaseDir", scope, identifier, FileAccess::write);
            if (!to) return fail(to.error());
            if (::rename(from->path.c_str(), to->path.c_str()) != 0) return fail(args.command() + ": " + system_error(errno));
            return json();
        }
        if (command == "remove") {
            auto recursive = args.optional_boolean("recursive", false);
            if (!recursive) return fail(recursive.error());
            auto file = at(FileAccess::write);
            if (!file) return fail(file.error());
            std::error_code error;
            if (*recursive)
                stdfs::remove_all(file->path, error);
            else if (!stdfs::remove(file->path, error) && !error)
                return fail(args.command() + ": " + system_error(ENOENT));
            if (error) return fail(args.command() + ": " + error.message());
            return json();
        }
        if (command == "open") {
            const json& options = raw.value("options", json::object());
            if (!options.is_object()) return fail(args.command() + ": 'options' must be an object");
            const bool write = options.value("write", false) || options.value("append", false) || options.value("create", false) ||
                               options.value("createNew", false) || options.value("truncate", false);
            auto file = at(write ? FileAccess::write : FileAccess::read);
            if (!file) return fail(file.error());
            int flags = O_CLOEXEC | (write ? O_WRONLY : O_RDONLY);
            if (options.value("create", false)) flags |= O_CREAT;
            if (options.value("createNew", false)) flags |= O_CREAT | O_EXCL;
            if (options.value("truncate", false)) flags |= O_TRUNC;
            if (options.value("append", false)) flags |= O_APPEND;
            int fd = ::open(file->path.c_str(), flags, 0644);
            if (fd < 0) return fail(args.command() + ": " + system_error(errno));
            ::close(fd);
            return json();
        }
        return fail("unknown command 'plugin:fs|" + command + "'");
    }

    // Writes and flushes the bytes, so a rename that follows publishes a complete file.
    static Result<json> write_all(const std::string& command, const std::string& path, const std::string& bytes, bool append) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
        if (fd < 0) return fail(command + ": " + system_error(errno));
        std::size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                int code = errno;
                ::close(fd);
                return fail(command + ": " + system_error(code));
            }
            written += static_cast<std::size_t>(n);
        }
        if (fsync(fd) != 0) {
            int code = errno;
            ::close(fd);
            return fail(command + ": " + system_error(code));
        }
        if (::close(fd) != 0) return fail(command + ": " + system_error(errno));
        return json();
    }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace tavelmo
