#include "Tavrin_Kelvane/Macs/MacDetail.hpp"

#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Apps/ForceQuitConfirmation.hpp"
#include "Tavrin_Kelvane/Apps/ProcessLists.hpp"
#include "Tavrin_Kelvane/Macs/MacCard.hpp"
#include "Tavrin_Kelvane/Macs/MacCardTexts.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "VantorCore/Actions/QuitPlan.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace macDetailFile {
namespace {

using TavrinDesign::TextStyle;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// A row of a group: the name on the left, the figures and buttons on the right.
QHBoxLayout* rowOf(const QString& name, const QString& figures, QWidget* owner) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 4, 10, 4);
    QLabel* title = accessLabel(name, TextStyle::subheadline, Tint::primary, false, owner);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(80);
    row->addWidget(title, 1);
    QLabel* numbers = accessLabel(figures, TextStyle::caption, Tint::secondary, false, owner);
    row->addWidget(numbers);
    return row;
}

}  // namespace
}  // namespace macDetailFile


MacDetail::MacDetail(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    if (!options_.confirmForceQuit) options_.confirmForceQuit = [](const std::string& name) { return confirmForceQuit(name); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!options_.status) {
        // Nothing known yet: the turning indicator and the link line, in the middle.
        outer->addStretch(1);
        auto* spinner = new QProgressBar(this);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(80, 6);
        outer->addWidget(spinner, 0, Qt::AlignHCenter);
        outer->addSpacing(6);
        QLabel* line = accessLabel(macDetailFile::qt(options_.subtitle), TavrinDesign::TextStyle::subheadline, Tint::secondary, false, this);
        line->setAlignment(Qt::AlignCenter);
        outer->addWidget(line, 0, Qt::AlignHCenter);
        outer->addStretch(1);
        return;
    }
    buildForm(*options_.status);
}

void MacDetail::buildForm(const RemoteStatus& status) {
    auto* scroll = scroll_ = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout()->addWidget(scroll);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);

    // The card, the reasons and the last answer.
    auto* first = new QVBoxLayout;
    first->setSpacing(6);
    first->addWidget(new MacCard(status.macName, options_.subtitle, status, page));
    for (const std::string& reason :
         Language::lines(Language::current(), status.reasons, status.reasonsRu, status.reasonsHe))
        first->addWidget(accessLabel(macDetailFile::qt(reason), TavrinDesign::TextStyle::callout, Tint::primary, true, page));
    if (options_.notice) {
        notice_ = accessLabel(macDetailFile::qt(*options_.notice), TavrinDesign::TextStyle::callout, Tint::secondary, true, page);
        first->addWidget(notice_);
    }
    column->addLayout(first);

    // The apps, in the owner's order.
    auto* header = new QHBoxLayout;
    header->addWidget(accessLabel(QStringLiteral("Программы"), TavrinDesign::TextStyle::headline, Tint::primary, false, page));
    header->addStretch(1);
    sort_ = new QComboBox(page);
    sort_->setAccessibleName(QStringLiteral("Сортировка"));
    sort_->setToolTip(QStringLiteral("Как упорядочить программы"));
    for (const AppSort key : allAppSorts) sort_->addItem(macDetailFile::qt(appSortTitle(key)), static_cast<int>(key));
    sortKey_ = storedAppSort();
    sort_->setCurrentIndex(sort_->findData(static_cast<int>(sortKey_)));
    sort_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(sort_, &QComboBox::currentIndexChanged, this, [this](int index) {
        sortKey_ = static_cast<AppSort>(sort_->itemData(index).toInt());
        storeAppSort(sortKey_);
        fillApps();
    });
    header->addWidget(sort_);
    column->addLayout(header);
    auto* apps = new SettingsGroup(std::nullopt, page);
    auto* appBox = new QWidget(apps);
    apps_ = new QVBoxLayout(appBox);
    apps_->setContentsMargins(0, 0, 0, 0);
    apps_->setSpacing(0);
    apps->add(appBox);
    column->addWidget(apps);
    fillApps();

    // The agents' tasks, in the order received.
    if (!status.aiTasks.empty()) {
        auto* tasks = new SettingsGroup(QStringLiteral("Ridero RE-агентов"), page);
        for (const RemoteTask& task : status.aiTasks) {
            const QString figures = macDetailFile::qt(MacCardTexts::taskFigures(task));
            QHBoxLayout* row = macDetailFile::rowOf(macDetailFile::qt(task.name), figures, page);
            auto* stop = new QPushButton(QStringLiteral("Остановить"), page);
            connect(stop, &QPushButton::clicked, this, [this, task] {
                if (options_.stop) options_.stop(task);
            });
            row->addWidget(stop);
            tasks->add(row);
            taskRows_.push_back({macDetailFile::qt(task.name), figures, stop});
        }
        column->addWidget(tasks);
    }
    column->addStretch(1);
    scroll->setWidget(page);
}

void MacDetail::fillApps() {
    while (QLayoutItem* item = apps_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    appRows_.clear();
    QWidget* box = apps_->parentWidget();
    for (const RemoteApp& app : sorted(sortKey_, options_.status->apps)) {
        auto* line = new QWidget(box);
        const QString figures = macDetailFile::qt(MacCardTexts::appFigures(app, sortKey_));
        QHBoxLayout* row = macDetailFile::rowOf(macDetailFile::qt(app.name), figures, line);
        line->setLayout(row);
        AppRow shown{macDetailFile::qt(app.name), figures};
        if (app.quittable) {
            const QuitPlan plan = QuitPlan::forBundle(app.bundlePath);
            shown.close = new QPushButton(plan == QuitPlan::shutDownSimulators ? QStringLiteral("Выключить симуляторы")
                                                                               : QStringLiteral("Закрыть"),
                                          line);
            connect(shown.close, &QPushButton::clicked, this, [this, app] {
                if (options_.quit) options_.quit(app, false);
            });
            row->addWidget(shown.close);
            if (plan == QuitPlan::terminateApp) {
                shown.force = new QPushButton(QStringLiteral("Принудительно…"), line);
                connect(shown.force, &QPushButton::clicked, this, [this, app] {
                    if (options_.confirmForceQuit(app.name) && options_.quit) options_.quit(app, true);
                });
                row->addWidget(shown.force);
            }
        }
        apps_->addWidget(line);
        appRows_.push_back(shown);
    }
}

int MacDetail::scrollOffset() const { return scroll_ ? scroll_->verticalScrollBar()->value() : 0; }

void MacDetail::setScrollOffset(int offset) {
    if (!scroll_) return;
    // The page's height is known once it is laid out.
    scroll_->widget()->adjustSize();
    scroll_->verticalScrollBar()->setRange(0, std::max(0, scroll_->widget()->height() - scroll_->viewport()->height()));
    scroll_->verticalScrollBar()->setValue(offset);
}

MacDetail* MacDetail::forPeer(const std::shared_ptr<Remote::MacPeer>& peer, const std::string& relayHost,
                              QWidget* parent) {
    Options options;
    options.status = MacCardTexts::shownStatus(*peer);
    options.subtitle = MacCardTexts::linkLine(peer->state(), peer->viaRelay(), relayHost);
    std::weak_ptr<Remote::MacPeer> weak = peer;
    options.quit = [weak](const RemoteApp& app, bool force) {
        if (auto held = weak.lock()) held->quit(app, force);
    };
    options.stop = [weak](const RemoteTask& task) {
        if (auto held = weak.lock()) held->stop(task);
    };
    options.notice = MacCardTexts::noticeText(peer->notice(), Language::current());
    return new MacDetail(std::move(options), parent);
}
