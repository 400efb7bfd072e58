/*
 * Loads the stored lists once, in the constructor, and answers from memory afterwards. An edit
 * changes memory first, then calls onChange, then writes to the settings. Profile edits run from
 * setScheme through update and setProfiles to save, while imported schemes reach save through
 * setImported; the default id and the recent names are written on their own. The constructor and
 * setProfiles both leave at least one profile in profiles_, and the lookups that fall back to its
 * first element depend on that.
 */
#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <algorithm>
#include <ctime>

namespace {

constexpr const char* kProfiles = "terminalProfiles";
constexpr const char* kSchemes = "terminalSchemes";
constexpr const char* kDefault = "terminalDefaultProfile";
constexpr const char* kRecent = "terminalRecentSchemes";

// withOrigin decides whether licence and source are carried over: builtIn() passes false and its
// schemes have neither, collection() passes true.
TerminalScheme fromEntry(const SchemeLibrary::Entry& e, bool withOrigin) {
    TerminalScheme s{e.name, e.ansi, e.foreground, e.background, e.cursor, e.selection, std::nullopt, std::nullopt};
    if (withOrigin) {
        s.license = e.license;
        s.source = e.source;
    }
    return s;
}

}  // namespace

// The match is exact and case-sensitive: "dark" gives Slot::dark, "Dark" gives nothing.
std::optional<TerminalProfiles::Slot> TerminalProfiles::slotFromRaw(std::string_view raw) {
    if (raw == "always") return Slot::always;
    if (raw == "dark") return Slot::dark;
    if (raw == "light") return Slot::light;
    return std::nullopt;
}

TerminalProfiles::TerminalProfiles(UserDefaults defaults, std::function<bool()> dark)
    : defaults_(std::move(defaults)), dark_(std::move(dark)) {
    if (std::optional<DefaultsValue> stored = defaults_.object(kProfiles)) {
        const auto* data = std::get_if<DefaultsData>(&*stored);
        try {
            // A stored value of another kind than data takes the same path as bytes that do not
            // decode.
            if (!data) throw ProfileCodingError("not data");
            profiles_ = decodeProfiles(data->bytes);
        } catch (const ProfileCodingError&) {
            // Kept aside before the next change overwrites it (see save()).
            unreadableProfiles_ = data ? data->bytes : std::string();
            profiles_.clear();
        }
    }
    if (profiles_.empty()) profiles_.push_back(TerminalProfile::standard());
    // Former scheme names are mapped in memory only; the settings get the current ones with the
    // next save().
    for (TerminalProfile& p : profiles_) {
        p.scheme = SchemeLibrary::currentName(p.scheme);
        if (p.lightScheme) p.lightScheme = SchemeLibrary::currentName(*p.lightScheme);
    }
    if (std::optional<DefaultsValue> stored = defaults_.object(kSchemes)) {
        const auto* data = std::get_if<DefaultsData>(&*stored);
        try {
            if (!data) throw ProfileCodingError("not data");
            imported_ = decodeSchemes(data->bytes);
        } catch (const ProfileCodingError&) {
            unreadableSchemes_ = data ? data->bytes : std::string();
            imported_.clear();
        }
    }
    std::optional<std::string> storedDefault = defaults_.text(kDefault);
    bool known = storedDefault && std::any_of(profiles_.begin(), profiles_.end(),
                                              [&](const TerminalProfile& p) { return p.id == *storedDefault; });
    // A missing id, or one that no loaded profile has, gives way to the first profile; that choice
    // is not written back.
    defaultID_ = known ? *storedDefault : profiles_.front().id;
    // Duplicates are looked for after the mapping, so two stored names with the same current name
    // leave one entry, at the earlier position.
    for (const std::string& name : defaults_.texts(kRecent)) {
        std::string current = SchemeLibrary::currentName(name);
        if (std::find(recent_.begin(), recent_.end(), current) == recent_.end()) recent_.push_back(current);
    }
}

// A failed write throws before bytes is reset, so save() does not reach its overwriting step and
// the next save() tries again. After a success the reset makes further calls return at once.
void TerminalProfiles::keepUnreadable(const char* key, std::optional<std::string>& bytes) {
    if (!bytes) return;
    std::filesystem::path aside = defaults_.file().parent_path() /
                                  (std::string(key) + ".bad-" + std::to_string(static_cast<long long>(::time(nullptr))));
    // Each try appends to the one before: if "x.bad-100" exists the next is "x.bad-100.1", then
    // "x.bad-100.1.2".
    for (int n = 1; Files::exists(aside); ++n) aside = aside.string() + "." + std::to_string(n);
    if (!Files::writeAtomically(aside, *bytes, 0600))
        throw DefaultsError("could not keep the unreadable " + std::string(key) + " as " + aside.string());
    VantorStore::log(VantorStore::Action{Clock::now(), "vantor", "document_set_aside", 0, key,
                                         "could not be decoded; kept as " + aside.filename().string()});
    bytes.reset();
}

void TerminalProfiles::save() {
    // Both lists are set aside before either set(), which replaces the stored bytes. A change to
    // one list writes both, so both need this step whichever was edited.
    keepUnreadable(kProfiles, unreadableProfiles_);
    keepUnreadable(kSchemes, unreadableSchemes_);
    defaults_.set(kProfiles, DefaultsData{encodeProfiles(profiles_)});
    defaults_.set(kSchemes, DefaultsData{encodeSchemes(imported_)});
}

// onChange runs before save(), so listeners see the new list even if the write then throws.
// References obtained from profile() or defaultProfile() must not be used after this call, since
// the vector's contents are replaced.
void TerminalProfiles::setProfiles(std::vector<TerminalProfile> profiles) {
    profiles_ = std::move(profiles);
    if (profiles_.empty()) profiles_.push_back(TerminalProfile::standard());
    if (onChange) onChange();
    save();
}

void TerminalProfiles::setImported(std::vector<TerminalScheme> schemes) {
    imported_ = std::move(schemes);
    if (onChange) onChange();
    save();
}

void TerminalProfiles::setDefaultID(std::string id) {
    // The id is not compared with profiles_; an unknown one makes defaultProfile() return the
    // first profile.
    defaultID_ = std::move(id);
    if (onChange) onChange();
    defaults_.set(kDefault, defaultID_);
}

void TerminalProfiles::setRecent(std::vector<std::string> names) {
    recent_ = std::move(names);
    if (onChange) onChange();
    defaults_.set(kRecent, DefaultsTexts{recent_});
}

const TerminalProfile& TerminalProfiles::defaultProfile() const {
    for (const TerminalProfile& p : profiles_)
        if (p.id == defaultID_) return p;
    return profiles_.front();
}

const TerminalProfile& TerminalProfiles::profile(const std::optional<std::string>& id) const {
    if (id) {
        for (const TerminalProfile& p : profiles_)
            if (p.id == *id) return p;
    }
    return defaultProfile();
}

const std::vector<TerminalScheme>& TerminalProfiles::builtIn() {
    // Filled on first use and then kept unchanged, so references to the list stay valid while the
    // program runs.
    static const std::vector<TerminalScheme> schemes = [] {
        std::vector<TerminalScheme> out;
        for (const SchemeLibrary::Entry& e : SchemeLibrary::builtIn()) out.push_back(fromEntry(e, false));
        return out;
    }();
    return schemes;
}

const std::vector<TerminalScheme>& TerminalProfiles::collection() {
    static const std::vector<TerminalScheme> schemes = [] {
        std::vector<TerminalScheme> out;
        for (const SchemeLibrary::Entry& e : SchemeLibrary::all()) out.push_back(fromEntry(e, true));
        return out;
    }();
    return schemes;
}

std::vector<TerminalScheme> TerminalProfiles::allSchemes() const {
    std::vector<TerminalScheme> all = builtIn();
    all.insert(all.end(), imported_.begin(), imported_.end());
    all.insert(all.end(), collection().begin(), collection().end());
    return all;
}

TerminalScheme TerminalProfiles::scheme(const std::string& name) const {
    std::string current = SchemeLibrary::currentName(name);
    // The first match wins: a built-in scheme hides an imported one of the same name, and an
    // imported one hides its namesake in the collection.
    for (const auto* list : {&builtIn(), &imported_, &collection()}) {
        for (const TerminalScheme& s : *list)
            if (s.name == current) return s;
    }
    return builtIn().front();
}

std::string TerminalProfiles::schemeNameFor(const TerminalProfile& profile,
                                            const std::optional<std::string>& paneOverride) const {
    if (paneOverride) return *paneOverride;
    // In the light appearance a profile without a light scheme still shows its only one.
    if (isDarkAppearance() || !profile.lightScheme) return profile.scheme;
    return *profile.lightScheme;
}

void TerminalProfiles::setScheme(const std::string& name, const std::optional<std::string>& profileID,
                                 std::optional<Slot> slot) {
    TerminalProfile p = profile(profileID);
    if (!slot) {
        // Without a given slot, a profile with a single scheme keeps a single one, and a profile
        // with two changes the one now showing.
        if (!p.lightScheme) slot = Slot::always;
        else slot = isDarkAppearance() ? Slot::dark : Slot::light;
    }
    switch (*slot) {
        case Slot::always:
            p.scheme = name;
            p.lightScheme.reset();
            break;
        case Slot::dark:
            // A single scheme is split in two here: with "A" for both appearances, choosing "B"
            // for dark stores "A" as the light scheme and "B" as the dark one, so the light look
            // does not change.
            if (!p.lightScheme) p.lightScheme = p.scheme;
            p.scheme = name;
            break;
        case Slot::light:
            p.lightScheme = name;
            break;
    }
    update(p);
    noteRecent(name);
}

void TerminalProfiles::update(const TerminalProfile& profile) {
    auto found = std::find_if(profiles_.begin(), profiles_.end(), [&](const TerminalProfile& p) { return p.id == profile.id; });
    if (found != profiles_.end()) {
        std::vector<TerminalProfile> copy = profiles_;
        copy[static_cast<std::size_t>(found - profiles_.begin())] = profile;
        setProfiles(std::move(copy));
    }
    // This runs even when no stored profile has the id, in which case nothing was saved.
    if (reapply) reapply(profile);
}

void TerminalProfiles::noteRecent(const std::string& name) {
    // The chosen name goes first and its older entry is skipped. With eight names a to h, choosing
    // c gives c, a, b, d to h; choosing a new i gives i, a to g and drops h.
    std::vector<std::string> names{name};
    for (const std::string& n : recent_)
        if (n != name) names.push_back(n);
    if (names.size() > recentLimit) names.resize(recentLimit);
    setRecent(std::move(names));
}

std::optional<TerminalScheme> TerminalProfiles::importScheme(const std::filesystem::path& file) {
    std::optional<std::string> bytes = Files::readRegular(file, largestSchemeFile);
    if (!bytes) return std::nullopt;
    // The stem loses only the last extension: "a.b.conf" becomes the scheme "a.b".
    std::optional<TerminalScheme> scheme = TerminalScheme::parse(*bytes, file.stem().string());
    if (!scheme) return std::nullopt;
    std::vector<TerminalScheme> kept;
    // An imported scheme of the same name is replaced, and the new one goes to the end of the
    // list.
    for (const TerminalScheme& s : imported_)
        if (s.name != scheme->name) kept.push_back(s);
    setImported(kept);
    kept.push_back(*scheme);
    setImported(std::move(kept));
    return scheme;
}
