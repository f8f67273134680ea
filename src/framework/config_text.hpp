#pragma once
// The configuration document and permission tables as compiled in (config/).
namespace tavelmo {
extern const char* const k_configuration_text;
extern const char* const k_permissions_text;
}  // namespace tavelmo
