/*
 * Holds the state of the scheme browser and shows the selected scheme live by writing it into the
 * schemeOverride of the window's panes. The constructor remembers each pane's own override. A
 * session ends with apply(), which keeps the choice, or restore(), which puts the overrides back;
 * finished_ makes the first of them final and stops later previews.
 */
#include "Tavrin_Kelvane/Terminals/SchemeBrowserModel.hpp"

#include "Platform/Files.hpp"
#include "Platform/PropertyList.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <QString>

using Slot = TerminalProfiles::Slot;

// The profile is the one asked for, else the focused pane's, else what the store gives for no id.
// Without a controller there are no panes to preview in.
SchemeBrowserModel::SchemeBrowserModel(Terminals& terminals, TerminalWindowController* controller,
                                       std::optional<std::string> profileID, std::optional<Slot> slot)
    : terminals_(terminals) {
    TerminalProfiles& store = terminals.profiles();
    TerminalPane* focused = controller ? controller->focusedPane() : nullptr;
    if (!profileID && focused) profileID = focused->profileID;
    const TerminalProfile& profile = store.profile(profileID);
    profileID_ = profile.id;
    if (controller)
        for (TerminalPane* p : controller->paneViews()) panes_.push_back({p->widget(), p, p->schemeOverride});
    hasWindow_ = controller != nullptr;
    // An explicit slot wins. Otherwise a profile with one scheme is edited for both modes, and one
    // with two for the mode the desktop is in now.
    const Slot working = slot ? *slot : !profile.lightScheme ? Slot::always : store.isDarkAppearance() ? Slot::dark : Slot::light;
    if (focused && focused->schemeOverride) choice = {true, working};
    else choice = {false, working};
    // The focused pane's override goes first. A light slot without a usable name falls back to the
    // main scheme.
    if (focused && focused->schemeOverride) selection = *focused->schemeOverride;
    else if (working == Slot::light) selection = profile.lightScheme && !profile.lightScheme->empty() ? *profile.lightScheme : profile.scheme;
    else selection = profile.scheme;
    preview();
}

std::string SchemeBrowserModel::profileName() const { return terminals_.profiles().profile(profileID_).name; }

std::vector<std::pair<SchemeBrowserModel::Choice, QString>> SchemeBrowserModel::choices() const {
    const QString head = QStringLiteral("Профиль «") + QString::fromStdString(profileName());
    std::vector<std::pair<Choice, QString>> out = {{{false, Slot::always}, head + QStringLiteral("»: всегда")},
                                                   {{false, Slot::dark}, head + QStringLiteral("»: в тёмном режиме")},
                                                   {{false, Slot::light}, head + QStringLiteral("»: в светлом режиме")}};
    if (hasWindow_) out.push_back({{true, Slot::always}, QStringLiteral("Только это окно")});
    return out;
}

std::vector<TerminalScheme> SchemeBrowserModel::visibleSchemes() const {
    const QString needle = QString::fromStdString(query).trimmed();
    std::vector<TerminalScheme> out;
    for (TerminalScheme& s : terminals_.profiles().allSchemes()) {
        if (!needle.isEmpty() && !QString::fromStdString(s.name).contains(needle, Qt::CaseInsensitive)) continue;
        // Under the light filter the right side is false, so a dark background (true) differs and
        // is skipped.
        if (filter != Filter::all && SchemeLibrary::isDark(s.background) != (filter == Filter::dark)) continue;
        out.push_back(std::move(s));
    }
    return out;
}

void SchemeBrowserModel::select(std::optional<std::string> name) {
    selection = std::move(name);
    preview();
}

void SchemeBrowserModel::refresh(TerminalPane& pane) { terminals_.applyProfileOf(pane); }

void SchemeBrowserModel::preview() {
    if (!selection || finished_) return;
    for (Pane& p : panes_) {
        if (!p.widget) continue;
        p.pane->schemeOverride = *selection;
        refresh(*p.pane);
    }
}

// Without a selection nothing is marked finished, so restore() still works afterwards.
void SchemeBrowserModel::apply() {
    if (!selection || finished_) return;
    finished_ = true;
    TerminalProfiles& store = terminals_.profiles();
    // The previewed overrides are already in the panes and simply stay; the profile is not
    // changed.
    if (choice.window) {
        store.noteRecent(*selection);
        return;
    }
    // Overrides are cleared before the store is written and the panes refreshed last, so that a
    // refresh finds the new profile scheme and no preview left over it.
    for (Pane& p : panes_)
        if (p.widget) p.pane->schemeOverride.reset();
    store.setScheme(*selection, profileID_, choice.slot);
    for (Pane& p : panes_)
        if (p.widget) refresh(*p.pane);
}

void SchemeBrowserModel::restore() {
    if (finished_) return;
    finished_ = true;
    for (Pane& p : panes_) {
        if (!p.widget) continue;
        // The remembered override may be none, which returns the pane to its profile's scheme.
        p.pane->schemeOverride = p.own;
        refresh(*p.pane);
    }
}

bool SchemeBrowserModel::importScheme(const std::filesystem::path& file) {
    std::optional<TerminalScheme> imported = terminals_.profiles().importScheme(file);
    if (!imported) return false;
    // The search and the filter are reset so that they cannot hide the imported scheme. A failed
    // import leaves them and the selection alone.
    query.clear();
    filter = Filter::all;
    select(imported->name);
    return true;
}

QString SchemeBrowserModel::exportFileName(const TerminalScheme& scheme, SchemeFormat format) {
    const std::string_view ext = format.fileExtension();
    return QString::fromStdString(scheme.name) + (ext.empty() ? QString() : "." + QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size())));
}

bool SchemeBrowserModel::exportScheme(const TerminalScheme& scheme, SchemeFormat format, const std::filesystem::path& file) {
    TerminalText::Colors colors{scheme.ansi, scheme.foreground, scheme.background, scheme.cursor, scheme.selection};
    std::string bytes;
    try {
        // The bytes are complete before the file is touched, so a failed conversion leaves an
        // existing file as it was.
        bytes = format.exportColors(colors, scheme.name);
    } catch (const PropertyList::PropertyListError&) {  // the export fails like a write
        return false;
    }
    return Files::writeAtomically(file, bytes);
}
