#pragma once
// The framework's plugins, added to the builder in the program's order.
#include "app.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavelmo {

using SecondInstanceCallback = std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback callback);
std::unique_ptr<Plugin> updater_plugin();
std::unique_ptr<Plugin> deep_link_plugin();
std::unique_ptr<Plugin> shell_plugin();
std::unique_ptr<Plugin> dialog_plugin();
std::unique_ptr<Plugin> fs_plugin();
std::unique_ptr<Plugin> process_plugin();

// The deep-link event: its payload is the JSON list of opened URLs.
inline constexpr const char* k_deep_link_event = "deep-link://new-url";

// URLs among `args` whose scheme is one of `schemes` (compared without case).
std::vector<std::string> deep_link_urls(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

}  // namespace tavelmo
