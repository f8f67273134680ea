/*
 * Reads typed values out of one command's JSON arguments and turns a missing or mistyped value
 * into an error that starts with the command name. Required readers go through required(), then
 * check the type and copy the value out; the optional readers look the key up themselves and treat
 * null like a missing key. The arguments are held by reference, so they must outlive the Args.
 */
#include "args.hpp"

namespace tavelmo {

using nlohmann::json;

Result<const json*> Args::required(const char* key) const {
    auto it = m_args.find(key);
    if (it == m_args.end()) return fail(m_command + ": missing '" + key + "'");
    // Points at the element inside m_args, so the pointer is good only as long as that JSON. A
    // null value counts as present here and is refused by the type check in the calling reader.
    return &*it;
}

Error Args::wrong_type(const char* key, const char* what) const {
    return fail(m_command + ": '" + key + "' must be " + what);
}

Result<std::string> Args::text(const char* key) const {
    auto value = required(key);
    if (!value) return fail(value.error());
    if (!(*value)->is_string()) return wrong_type(key, "a string");
    return (*value)->get<std::string>();
}

Result<bool> Args::boolean(const char* key) const {
    auto value = required(key);
    if (!value) return fail(value.error());
    if (!(*value)->is_boolean()) return wrong_type(key, "a boolean");
    return (*value)->get<bool>();
}

Result<std::vector<std::string>> Args::texts(const char* key) const {
    auto value = required(key);
    if (!value) return fail(value.error());
    if (!(*value)->is_array()) return wrong_type(key, "a list of strings");
    std::vector<std::string> out;
    for (const auto& item : **value) {
        // One wrong item fails the whole list: ["a", 1] gives an error, not a shortened list. An
        // empty array gives an empty vector.
        if (!item.is_string()) return wrong_type(key, "a list of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<std::optional<std::string>> Args::optional_text(const char* key) const {
    auto it = m_args.find(key);
    if (it == m_args.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return wrong_type(key, "a string or null");
    return std::optional<std::string>(it->get<std::string>());
}

Result<bool> Args::optional_boolean(const char* key, bool fallback) const {
    auto it = m_args.find(key);
    if (it == m_args.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) return wrong_type(key, "a boolean");
    return it->get<bool>();
}

Result<double> Args::number(const char* key) const {
    auto value = required(key);
    if (!value) return fail(value.error());
    if (!(*value)->is_number()) return wrong_type(key, "a number");
    return (*value)->get<double>();
}

Result<std::optional<double>> Args::optional_number(const char* key) const {
    auto it = m_args.find(key);
    if (it == m_args.end() || it->is_null()) return std::optional<double>();
    if (!it->is_number()) return wrong_type(key, "a number");
    return std::optional<double>(it->get<double>());
}

}  // namespace tavelmo
