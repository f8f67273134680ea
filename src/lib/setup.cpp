#include "setup.hpp"

#include "plugins.hpp"

namespace tavelmo {

Result<void> setup_app(App& app) {
    // Links arrive here; their handler comes with sign-in.
    app.listen(k_deep_link_event, [](const nlohmann::json&) {});
    return {};
}

}  // namespace tavelmo
