#pragma once
// Reading a command's JSON arguments, with errors that name the command and key:
//   song_save: missing 'title'      song_save: 'id' must be a string
#include "result.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tavelmo {

class Args {
public:
    Args(std::string command, const nlohmann::json& args) : m_command(std::move(command)), m_args(args) {}

    Result<std::string> text(const char* key) const;
    Result<bool> boolean(const char* key) const;
    Result<std::vector<std::string>> texts(const char* key) const;
    // Text or null, and the key may be left out.
    Result<std::optional<std::string>> optional_text(const char* key) const;
    // A boolean that may be left out (or null): `fallback` then.
    Result<bool> optional_boolean(const char* key, bool fallback) const;
    Result<double> number(const char* key) const;
    Result<std::optional<double>> optional_number(const char* key) const;
    bool has(const char* key) const { return m_args.contains(key) && !m_args[key].is_null(); }
    const nlohmann::json& raw() const { return m_args; }

    const std::string& command() const { return m_command; }

private:
    Result<const nlohmann::json*> required(const char* key) const;
    Error wrong_type(const char* key, const char* what) const;

    std::string m_command;
    const nlohmann::json& m_args;
};

}  // namespace tavelmo
