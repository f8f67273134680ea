#pragma once
#include "app.hpp"

namespace tavelmo {
std::unique_ptr<Plugin> make_fs_plugin();
}
