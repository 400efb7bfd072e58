/*
 * Builds the selected app's widgets from the model's state at the time of the call: header, path,
 * quit notice, force-quit choice and leftovers. The labels and checkboxes made here read the model
 * once, so a later change shows in them after make is called again. In the other direction the
 * checkboxes write to the model through guarded pointers. The folder helpers are plain string
 * functions that supply the leftovers' sentences and the shortened path.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallDetails.hpp"

#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallRunningControls.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace uninstallDetails {
namespace {

using TavrinDesign::TextStyle;

constexpr int leftoverRowHeight = 34;
// Five rows of 34 px fit exactly; from the sixth on the list scrolls.
constexpr int leftoverListMost = 170;

QString q(const std::string& s) { return QString::fromStdString(s); }

QWidget* leftoverRow(UninstallModel& model, const Uninstall::Leftover& leftover, QWidget* parent) {
    const AppLanguage language = model.language();
    auto* row = new QWidget(parent);
    // The row shows just the file name, possibly elided, so the full path is given here.
    row->setToolTip(q(leftover.path));
    row->setFixedHeight(leftoverRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(TavrinDesign::leadingMargins(*row, {0, 0, 4, 0}));
    auto* box = new QCheckBox(row);
    // Set before the signal is connected, so showing the current choice does not write it back to
    // the model.
    box->setChecked(model.chosen().count(leftover.path) > 0);
    box->setEnabled(!model.running());
    // The pointer turns null if the model is destroyed before the row. The path is copied into the
    // handler because the leftover belongs to the model's list, which may change while the row
    // stands.
    QPointer<UninstallModel> target(&model);
    QObject::connect(box, &QCheckBox::toggled, row, [target, path = leftover.path](bool on) {
        if (target) target->setChosen(path, on);
    });
    line->addWidget(box);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* name = new UninstallWidgets::MiddleElidedLabel(q(std::filesystem::path(leftover.path).filename().string()), row);
    names->addWidget(name);
    std::string where = leftover.folder;
    // A leftover matched by name is less certain, so its row asks for a check and turns orange.
    if (leftover.byName) where += " · " + UninstallTexts::text("найдено по имени, проверьте", language);
    names->addWidget(UninstallWidgets::text(q(where), TextStyle::caption2,
                                            leftover.byName ? Tint::orange : Tint::secondary, false, row));
    // The names take the spare width, which keeps the sizes at the row's end.
    line->addLayout(names, 1);
    // A leftover without a size is labelled as sandbox data in place of a number.
    const std::string size =
        leftover.bytes ? formatByteSize(*leftover.bytes, language) : UninstallTexts::text("данные песочницы", language);
    line->addWidget(UninstallWidgets::text(q(size), TextStyle::caption, Tint::secondary, false, row));
    return row;
}

QWidget* leftoversPart(UninstallModel& model, QWidget* parent) {
    const AppLanguage language = model.language();
    // Tested before the empty case: while the search runs, an empty list does not yet mean that
    // nothing was found.
    if (model.findingLeftovers()) {
        auto* row = new QWidget(parent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(UninstallWidgets::spinner(row));
        line->addWidget(UninstallWidgets::text(q(UninstallTexts::text("Ищу её файлы…", language)), TextStyle::callout,
                                               Tint::primary, false, row));
        line->addStretch(1);
        return row;
    }
    // With nothing found the sentence names the folders that were searched; further down it names
    // those where something was found.
    if (model.leftovers().empty()) {
        return UninstallWidgets::text(q(UninstallTexts::text("Других файлов в %1 не нашлось.", language,
                                                             {UninstallDetails::searchedFolders(model.home())})),
                                      TextStyle::caption, Tint::secondary, true, parent);
    }
    auto* part = new QWidget(parent);
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(UninstallWidgets::text(
        q(UninstallTexts::text("Её файлы в %1:", language, {UninstallDetails::leftoverFolders(model.leftovers())})),
        TextStyle::caption, Tint::secondary, true, part));
    auto* scroll = new QScrollArea(part);
    scroll->setObjectName(QStringLiteral("leftovers"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the rows follow the scroll area's width, which matters as there is no horizontal scroll
    // bar.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(scroll);
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const Uninstall::Leftover& l : model.leftovers()) list->addWidget(leftoverRow(model, l, rows));
    scroll->setWidget(rows);
    // Three leftovers give 102 px; eight would need 272 and are held to 170. The list is not empty
    // here, so the height is at least one row.
    scroll->setFixedHeight(std::min(leftoverListMost, leftoverRowHeight * static_cast<int>(model.leftovers().size())));
    column->addWidget(scroll);
    return part;
}

}  // namespace
}  // namespace uninstallDetails

namespace UninstallDetails {

using namespace uninstallDetails;

std::string abbreviated(const std::string& path, const std::string& home) {
    // Without this an empty home would put "~" before every absolute path, and a home of "/" would
    // turn the root itself into "~".
    if (home.empty() || home == "/") return path;
    if (path == home) return "~";
    // The slash after the prefix must match too. With home /home/u, /home/u/docs becomes ~/docs,
    // while /home/user2/docs stays whole.
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

std::string searchedFolders(const std::string& home) {
    const Uninstall::Library library = Uninstall::libraryOf(home);
    std::string list;
    for (const std::string* folder : {&library.config, &library.cache, &library.data, &library.state, &library.containers})
        list += (list.empty() ? "" : ", ") + abbreviated(*folder, library.home);
    // The characters are Unicode's first strong isolate and its closing mark. The isolate takes
    // its direction from the first strong letter, a Latin one in the default folders.
    return "\u2068" + list + "\u2069";
}

std::string leftoverFolders(const std::vector<Uninstall::Leftover>& leftovers) {
    std::vector<std::string> folders;
    for (const Uninstall::Leftover& l : leftovers) {
        // A leftover's folder is either absolute, and kept, or relative to the home folder:
        // .cache, .config and .cache again give "~/.cache, ~/.config".
        std::string folder = l.folder.starts_with('/') ? l.folder : "~/" + l.folder;
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    std::string list;
    for (const std::string& f : folders) list += (list.empty() ? "" : ", ") + f;
    return "\u2068" + list + "\u2069";
}

QWidget* make(UninstallModel& model, const UninstallWidgets::Hooks& hooks, QWidget* parent) {
    // Refers into the model's selection, so it serves while the widgets are built; the checkbox
    // handler below captures the guarded model pointer instead.
    const Uninstall::App& app = *model.selected();
    const AppLanguage language = model.language();
    auto* details = new QWidget(parent);
    details->setObjectName(QStringLiteral("details"));
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->addWidget(UninstallWidgets::text(q(app.name), TextStyle::headline, Tint::primary, false, details));
    header->addStretch(1);
    header->addWidget(UninstallWidgets::text(q(app.bytes ? formatByteSize(*app.bytes, language) : "—"), TextStyle::callout,
                                             Tint::secondary, false, details));
    column->addLayout(header);
    auto* path = new UninstallWidgets::MiddleElidedLabel(q(abbreviated(app.path, Uninstall::home())), details);
    path->setFont(TavrinDesign::fontOfStyle(path->font(), TextStyle::caption2));
    column->addWidget(path);

    if (app.running) {
        // The wording depends on the force-quit choice as it stands now, so it changes with the
        // next build, not with the checkbox.
        column->addWidget(UninstallWidgets::text(
            q(UninstallTexts::text(model.forceQuit()
                                       ? "Программа открыта: Kelvane закроет её принудительно, несохранённые документы пропадут."
                                       : "Программа открыта: Kelvane сначала закроет её (она может спросить о "
                                         "несохранённых документах).",
                                   language)),
            TextStyle::caption, Tint::orange, true, details));
        auto* now = new QHBoxLayout;
        now->setSpacing(8);
        now->addWidget(UninstallWidgets::text(q(UninstallTexts::text("Закрыть сейчас, не удаляя:", language)),
                                              TextStyle::caption, Tint::secondary, false, details));
        now->addWidget(UninstallRunningControls::make(model, app, hooks, true, details));
        now->addStretch(1);
        column->addLayout(now);
    }
    // Also offered after a failed removal, even if the app no longer counts as running.
    if (app.running || model.failed()) {
        auto* force = new QCheckBox(
            q(UninstallTexts::text("Закрыть принудительно (если не закрывается или зависла)", language)), details);
        force->setObjectName(QStringLiteral("forceQuitChoice"));
        force->setFont(TavrinDesign::fontOfStyle(force->font(), TextStyle::caption));
        force->setChecked(model.forceQuit());
        force->setEnabled(!model.running());
        QPointer<UninstallModel> target(&model);
        // The details widget is the connection's context, so the handler goes away with it.
        QObject::connect(force, &QCheckBox::toggled, details, [target](bool on) {
            if (target) target->setForceQuit(on);
        });
        column->addWidget(force);
    }
    column->addWidget(leftoversPart(model, details));
    return details;
}

}  // namespace UninstallDetails
