#pragma once
// Per-user preferences kept as one JSON document per domain in the configuration
// folder. The application, the command-line tool, the hook and the privileged helper
// open the same document, so every write is made under a lock file and every read
// checks whether another process has replaced the document since the last one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Raw bytes, stored base64-encoded so that any content survives the JSON document.
struct DefaultsData {
    std::string bytes;
    bool operator==(const DefaultsData&) const = default;
};

// A list of texts, stored as a JSON array of strings.
struct DefaultsTexts {
    std::vector<std::string> texts;
    bool operator==(const DefaultsTexts&) const = default;
};

// A stored value keeps its kind: whole number, real, flag, text, data or list of texts.
using DefaultsValue = std::variant<std::int64_t, double, bool, std::string, DefaultsData, DefaultsTexts>;

// A write that could not be made: the folder, lock or document could not be written,
// or the value cannot be represented in the document.
struct DefaultsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class UserDefaults {
public:
    // The domain's document in the product's configuration folder; absent when the
    // domain name is not usable as a file name.
    static std::optional<UserDefaults> open(std::string_view domain);
    // The domain's document in `folder`.
    static std::optional<UserDefaults> open(std::string_view domain, const std::filesystem::path& folder);

    // False for "", ".", ".." and names holding '/' or NUL.
    static bool isValidDomain(std::string_view domain);

    // The folder that open(domain) uses: <configuration home>/TavrinVantor.
    static std::filesystem::path defaultFolder();

    UserDefaults(UserDefaults&&) noexcept;
    UserDefaults& operator=(UserDefaults&&) noexcept;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;
    ~UserDefaults();

    // The stored value, absent when the key is missing or holds something that is none
    // of the six kinds. Reads never fail: a missing or damaged document is empty.
    std::optional<DefaultsValue> object(std::string_view key) const;

    // The stored value when it is of exactly that kind; a real is not a whole number,
    // a whole number is neither a real nor a flag.
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> real(std::string_view key) const;
    std::optional<bool> flag(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    std::optional<DefaultsData> data(std::string_view key) const;
    // The stored list; empty when the key is missing or holds another kind.
    std::vector<std::string> texts(std::string_view key) const;
    // Every key holding a value of the six kinds, in key order.
    std::vector<std::pair<std::string, DefaultsValue>> all() const;

    // Store or remove one key in the document on disk, keeping every other key
    // (including values of kinds this layer does not read). Throws DefaultsError.
    void set(std::string_view key, const DefaultsValue& value);
    void remove(std::string_view key);

    const std::string& domain() const;
    const std::filesystem::path& file() const;

private:
    struct State;
    explicit UserDefaults(std::unique_ptr<State> state);

    void change(std::string_view key, const DefaultsValue* value);

    std::unique_ptr<State> state_;
};
