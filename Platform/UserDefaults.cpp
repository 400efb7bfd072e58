#include "Platform/UserDefaults.hpp"

#include "Platform/Base64.hpp"
#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ---- values in the document ----

constexpr const char* kDataField = "data";

std::optional<DefaultsValue> decodeValue(const json& value) {
    switch (value.type()) {
        case json::value_t::number_integer:
            return DefaultsValue{value.get<std::int64_t>()};
        case json::value_t::number_unsigned: {
            auto n = value.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return DefaultsValue{static_cast<std::int64_t>(n)};
        }
        case json::value_t::number_float:
            return DefaultsValue{value.get<double>()};
        case json::value_t::boolean:
            return DefaultsValue{value.get<bool>()};
        case json::value_t::string:
            return DefaultsValue{value.get<std::string>()};
        case json::value_t::object: {
            if (value.size() != 1) return std::nullopt;
            auto field = value.find(kDataField);
            if (field == value.end() || !field->is_string()) return std::nullopt;
            auto bytes = Base64::decoded(field->get_ref<const std::string&>());
            if (!bytes) return std::nullopt;
            return DefaultsValue{DefaultsData{std::move(*bytes)}};
        }
        case json::value_t::array: {
            DefaultsTexts list;
            for (const json& item : value) {
                if (!item.is_string()) return std::nullopt;
                list.texts.push_back(item.get<std::string>());
            }
            return DefaultsValue{std::move(list)};
        }
        default:
            return std::nullopt;
    }
}

struct Encoder {
    json operator()(std::int64_t n) const { return n; }
    json operator()(double x) const {
        // JSON has no form for these; the library would quietly write null.
        if (!std::isfinite(x)) throw DefaultsError("user defaults cannot store a real that is not finite");
        return x;
    }
    json operator()(bool b) const { return b; }
    json operator()(const std::string& s) const { return s; }
    json operator()(const DefaultsData& d) const { return json::object({{kDataField, Base64::encoded(d.bytes)}}); }
    json operator()(const DefaultsTexts& list) const { return list.texts; }
};

// The document as a JSON object; absent when the text is not one.
std::optional<json> parseDocument(const std::string& text) {
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    return document;
}

using ValueMap = std::map<std::string, DefaultsValue, std::less<>>;

ValueMap decodeDocument(const std::string& text) {
    ValueMap values;
    auto document = parseDocument(text);
    if (!document) return values;
    for (auto& [key, value] : document->items()) {
        if (auto decoded = decodeValue(value)) values.emplace(key, std::move(*decoded));
    }
    return values;
}

// ---- what the file on disk is, to notice another process's replace ----

struct Stamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Stamp& o) const {
        return present == o.present && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

Stamp stampOf(const fs::path& file) {
    Stamp stamp;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return stamp;
    stamp.present = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

// A file changed this close to the moment it was read could be replaced again within
// the same timestamp tick by a file that reuses its inode and size, and the stamp would
// not show it. Such a read is confirmed by content until the file has aged past this.
constexpr std::time_t kSettledSeconds = 2;

bool settled(const Stamp& stamp) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return stamp.modified.tv_sec + kSettledSeconds < now.tv_sec;
}

[[noreturn]] void fail(const std::string& what, const fs::path& file, int err) {
    throw DefaultsError(what + " " + file.string() + ": " + std::strerror(err));
}

// Moves an undecodable document out of the way under a name that says when, never
// replacing an earlier one that was set aside.
void setAside(const fs::path& file) {
    if (!Files::renameAside(file)) fail("cannot set aside damaged", file, errno);
}

}  // namespace

struct UserDefaults::State {
    std::string domain;
    fs::path folder;
    fs::path file;
    fs::path lockFile;

    std::mutex mutex;
    bool loaded = false;
    bool trusted = false;  // the stamp alone tells whether the cache is current
    Stamp stamp;
    std::string text;
    ValueMap values;

    // Brings the cache in line with the document on disk. Caller holds the mutex.
    void refresh() {
        Stamp now = stampOf(file);
        if (loaded && trusted && now == stamp) return;
        std::optional<std::string> read;
        if (now.present) read = Files::read(file);
        std::string current = read ? std::move(*read) : std::string();
        if (!loaded || current != text) {
            values = decodeDocument(current);
            text = std::move(current);
        }
        loaded = true;
        stamp = now;
        trusted = now.present ? settled(now) : true;
    }
};

bool UserDefaults::isValidDomain(std::string_view domain) {
    return !domain.empty() && domain != "." && domain != ".." && domain.find('/') == std::string_view::npos &&
           domain.find('\0') == std::string_view::npos;
}

fs::path UserDefaults::defaultFolder() { return Paths::productConfig(); }

std::optional<UserDefaults> UserDefaults::open(std::string_view domain) {
    if (!isValidDomain(domain)) return std::nullopt;
    return open(domain, defaultFolder());
}

std::optional<UserDefaults> UserDefaults::open(std::string_view domain, const fs::path& folder) {
    if (!isValidDomain(domain)) return std::nullopt;
    auto state = std::make_unique<State>();
    state->domain = domain;
    state->folder = folder;
    state->file = folder / (state->domain + ".json");
    state->lockFile = folder / (state->domain + ".json.lock");
    return UserDefaults(std::move(state));
}

UserDefaults::UserDefaults(std::unique_ptr<State> state) : state_(std::move(state)) {}
UserDefaults::UserDefaults(UserDefaults&&) noexcept = default;
UserDefaults& UserDefaults::operator=(UserDefaults&&) noexcept = default;
UserDefaults::~UserDefaults() = default;

const std::string& UserDefaults::domain() const { return state_->domain; }
const fs::path& UserDefaults::file() const { return state_->file; }

std::optional<DefaultsValue> UserDefaults::object(std::string_view key) const {
    std::lock_guard guard(state_->mutex);
    state_->refresh();
    auto found = state_->values.find(key);
    if (found == state_->values.end()) return std::nullopt;
    return found->second;
}

std::vector<std::pair<std::string, DefaultsValue>> UserDefaults::all() const {
    std::lock_guard guard(state_->mutex);
    state_->refresh();
    return {state_->values.begin(), state_->values.end()};
}

namespace {

template <typename T>
std::optional<T> only(std::optional<DefaultsValue> value) {
    if (!value) return std::nullopt;
    if (auto* typed = std::get_if<T>(&*value)) return std::move(*typed);
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const { return only<std::int64_t>(object(key)); }
std::optional<double> UserDefaults::real(std::string_view key) const { return only<double>(object(key)); }
std::optional<bool> UserDefaults::flag(std::string_view key) const { return only<bool>(object(key)); }
std::optional<std::string> UserDefaults::text(std::string_view key) const { return only<std::string>(object(key)); }
std::optional<DefaultsData> UserDefaults::data(std::string_view key) const { return only<DefaultsData>(object(key)); }
std::vector<std::string> UserDefaults::texts(std::string_view key) const {
    std::optional<DefaultsTexts> list = only<DefaultsTexts>(object(key));
    return list ? std::move(list->texts) : std::vector<std::string>();
}

void UserDefaults::set(std::string_view key, const DefaultsValue& value) { change(key, &value); }
void UserDefaults::remove(std::string_view key) { change(key, nullptr); }

void UserDefaults::change(std::string_view key, const DefaultsValue* value) {
    State& s = *state_;
    // Encode first: a value the document cannot hold fails before anything is touched.
    std::optional<json> encoded;
    if (value) encoded = std::visit(Encoder{}, *value);

    std::lock_guard guard(s.mutex);
    if (!Files::createDirectories(s.folder, 0700)) fail("cannot create folder", s.folder, errno);
    std::optional<Files::FileLock> lock;
    try {
        lock.emplace(Files::FileLock::acquire(s.lockFile));
    } catch (const Files::FileError& e) {
        throw DefaultsError(e.what());
    }

    // Start from what is on disk now: another process may have written since our read.
    json document = json::object();
    bool damaged = false;
    if (auto current = Files::read(s.file)) {
        if (!current->empty()) {
            if (auto parsed = parseDocument(*current)) {
                document = std::move(*parsed);
            } else {
                damaged = true;
            }
        }
    } else if (Files::refused(errno)) {
        // A folder, a pipe, a device or an outsize file in the document's place reads as
        // a damaged document.
        damaged = true;
    } else if (Files::exists(s.file)) {
        // Present but unreadable: replacing it could destroy what it holds.
        fail("cannot read", s.file, errno);
    }

    std::string name(key);
    if (encoded) {
        document[name] = std::move(*encoded);
    } else if (document.erase(name) == 0 && !damaged) {
        return;  // nothing to remove
    }

    std::string text;
    try {
        text = document.dump(2);
    } catch (const json::exception&) {
        throw DefaultsError("user defaults cannot store text that is not UTF-8 (key \"" + name + "\")");
    }
    if (damaged) setAside(s.file);
    text += '\n';
    if (!Files::writeAtomically(s.file, text, 0600)) fail("cannot write", s.file, errno);
    s.loaded = false;  // the next read takes the document from disk
}
