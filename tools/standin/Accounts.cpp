#include "standin/StandInService.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace morvex::standin {
namespace {

using nlohmann::json;

// Local to this file, so code elsewhere can catch it just as std::runtime_error or a base of that.
class AccountsFileError : public std::runtime_error {
public:
    AccountsFileError(const std::string& path, std::string_view what)
        : std::runtime_error("accounts file '" + path + "': " + std::string(what)) {}
};

std::string FieldName(std::size_t index, std::string_view field) {
    return "accounts[" + std::to_string(index) + "]." + std::string(field);
}

int ReadInt(const json& value, const std::string& path, const std::string& name) {
    // A number written as 30.0 parses as floating point and is refused, as is the string "30".
    if (!value.is_number_integer()) {
        throw AccountsFileError(path, name + " must be an integer");
    }
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        throw AccountsFileError(path, name + " is out of range");
    }
    return static_cast<int>(number);
}

std::string ReadString(const json& value, const std::string& path, const std::string& name) {
    if (!value.is_string()) {
        throw AccountsFileError(path, name + " must be a string");
    }
    return value.get<std::string>();
}

Account ReadAccount(const json& entry, std::size_t index, const std::string& path) {
    if (!entry.is_object()) {
        throw AccountsFileError(path, "accounts[" + std::to_string(index) + "] must be an object");
    }
    // Fields that the entry leaves out keep the values Account starts with.
    Account account;
    bool hasToken = false;
    for (const auto& [key, value] : entry.items()) {
        const std::string name = FieldName(index, key);
        if (key == "token") {
            account.token = ReadString(value, path, name);
            hasToken = true;
        } else if (key == "hosts") {
            if (!value.is_array()) {
                throw AccountsFileError(path, name + " must be an array of strings");
            }
            // The index goes into the name, so a bad first host in the third account is reported
            // as accounts[2].hosts[0]. An account whose list ends up empty accepts any hostname in
            // HostAllowed.
            for (std::size_t i = 0; i < value.size(); ++i) {
                account.hosts.push_back(
                    ReadString(value[i], path, name + "[" + std::to_string(i) + "]"));
            }
        } else if (key == "vip_level") {
            account.vipLevel = ReadInt(value, path, name);
        } else if (key == "expired_datetime") {
            account.expiredDatetime = ReadString(value, path, name);
        } else if (key == "timeval") {
            account.timeval = ReadInt(value, path, name);
        } else {
            // A misspelt field would otherwise silently fall back to its default.
            throw AccountsFileError(path, "unknown field " + name);
        }
    }
    // Checked after the loop, since only then is it known that no token key came.
    if (!hasToken || account.token.empty()) {
        throw AccountsFileError(path, FieldName(index, "token") + " is missing or empty");
    }
    return account;
}

} // namespace

Account DemoAccount() {
    Account account;
    account.token = "demo-token";
    return account;
}

std::vector<Account> LoadAccounts(const std::string& path) {
    std::ifstream file(path);
    // Without this check, a file that can't be opened would be reported as bad JSON.
    if (!file) {
        throw AccountsFileError(path, "cannot be opened");
    }
    json document;
    try {
        document = json::parse(file);
    } catch (const json::parse_error& error) {
        throw AccountsFileError(path, std::string("is not valid JSON: ") + error.what());
    }
    // The order matters: at() throws the library's own error when the key is absent, so contains()
    // must come first.
    if (!document.is_object() || !document.contains("accounts") ||
        !document.at("accounts").is_array()) {
        throw AccountsFileError(path, "expected an object with an \"accounts\" array");
    }
    std::vector<Account> accounts;
    const json& entries = document.at("accounts");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Duplicate tokens are kept; NormalAnswer uses the first match. An empty array gives an
        // empty list, which leaves every token unknown.
        accounts.push_back(ReadAccount(entries[i], i, path));
    }
    return accounts;
}

} // namespace morvex::standin
