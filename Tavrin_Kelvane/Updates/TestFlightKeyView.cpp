/*
 * Shows and edits the stored App Store Connect identifiers in a section that folds open. Saving or
 * removing writes the store first, then reads it back for the state text and the buttons, and last
 * calls the recheck callback. Typing changes only the buttons: the state text describes the stored
 * key, not what is in the fields.
 */
#include "Tavrin_Kelvane/Updates/TestFlightKeyView.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "VantorCore/Updates/TestFlight.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Cuts spaces and tabs from both ends, as pasted identifiers often carry them; those inside stay.
// For example "  AB 1 " becomes "AB 1".
std::string trimmed(const QString& text) {
    std::string s = text.toStdString();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.erase(s.begin());
    while (!s.empty() && blank(s.back())) s.pop_back();
    return s;
}

}  // namespace

// Tells three cases apart in order: no identifiers stored, a key the client can use, and
// identifiers whose key file is missing or unreadable. The last one names the path where the file
// is looked for.
QString TestFlightKeyView::keyState() {
    const std::optional<TestFlight::Key> key = TestFlight::loadKey();
    if (!key) return QStringLiteral("Ключ не задан: программы из TestFlight показываются без проверки.");
    if (TestFlight::Client::configured())
        return QStringLiteral("Ключ %1 готов: сборки TestFlight ваших программ проверяются.")
            .arg(QString::fromStdString(key->keyID));
    return QStringLiteral("Нет файла ключа или он не читается: ") + QString::fromStdString(key->path());
}

TestFlightKeyView::TestFlightKeyView(std::function<void()> recheck, QWidget* parent)
    : QWidget(parent), recheck_(std::move(recheck)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    disclosure_ = new QToolButton(this);
    disclosure_->setText(QStringLiteral("Сборки TestFlight своих программ"));
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setAutoRaise(true);
    disclosure_->setCheckable(true);
    disclosure_->setFont(TavrinDesign::fontOfStyle(disclosure_->font(), TavrinDesign::TextStyle::callout));
    layout->addWidget(disclosure_, 0, Qt::AlignLeading);
    // Everything below the header button sits in this one widget, so folding is a single change of
    // visibility.
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    column->addWidget(paneNote(QStringLiteral("Ключ API App Store Connect вашей команды. Файл AuthKey_<Key ID>.p8 должен "
                                              "лежать в ~/.appstoreconnect/private_keys; Kelvane хранит только оба "
                                              "идентификатора и подписывает им запросы к App Store Connect."),
                               body_, TavrinDesign::TextStyle::caption));
    auto* fields = new QHBoxLayout;
    const QFont mono = TavrinDesign::fontOfStyle(QFontDatabase::systemFont(QFontDatabase::FixedFont),
                                                 TavrinDesign::TextStyle::callout);
    keyID_ = new QLineEdit(body_);
    keyID_->setPlaceholderText(QStringLiteral("Key ID"));
    keyID_->setFixedWidth(130);
    keyID_->setFont(mono);
    issuerID_ = new QLineEdit(body_);
    issuerID_->setPlaceholderText(QStringLiteral("Issuer ID"));
    issuerID_->setFont(mono);
    fields->addWidget(keyID_);
    fields->addWidget(issuerID_, 1);
    column->addLayout(fields);
    auto* line = new QHBoxLayout;
    // Left empty here and filled at the end of the constructor by keyState.
    state_ = paneNote({}, body_, TavrinDesign::TextStyle::caption);
    line->addWidget(state_, 1);
    remove_ = new QPushButton(QStringLiteral("Убрать"), body_);
    save_ = new QPushButton(QStringLiteral("Сохранить"), body_);
    line->addWidget(remove_);
    line->addWidget(save_);
    column->addLayout(line);
    layout->addWidget(body_);
    // Matches the unchecked button and its right arrow. The toggled handler changes arrow and body
    // together, so the two cannot disagree.
    body_->setVisible(false);
    connect(disclosure_, &QToolButton::toggled, this, [this](bool open) {
        disclosure_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body_->setVisible(open);
    });
    // The fields are filled before textChanged is connected, so this does not run refresh; the
    // call at the end sets the buttons once for both fields.
    if (const std::optional<TestFlight::Key> key = TestFlight::loadKey()) {
        keyID_->setText(QString::fromStdString(key->keyID));
        issuerID_->setText(QString::fromStdString(key->issuerID));
    }
    connect(keyID_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(issuerID_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(save_, &QPushButton::clicked, this, [this] {
        // The trimmed text is stored, while the fields keep what was typed.
        TestFlight::saveKey(TestFlight::Key{trimmed(keyID_->text()), trimmed(issuerID_->text())});
        state_->setText(keyState());
        refresh();
        // Called after the key is stored, so the recheck works with the new one. An empty callback
        // is allowed.
        if (recheck_) recheck_();
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        // Storing none comes before clearing the fields: each clear that changes a text runs
        // refresh, which loads the key again to decide whether this button stays visible.
        TestFlight::saveKey(std::nullopt);
        keyID_->clear();
        issuerID_->clear();
        state_->setText(keyState());
        refresh();
        if (recheck_) recheck_();
    });
    state_->setText(keyState());
    refresh();
}

// Depends on two sources: the save button follows the fields, the remove button the stored key. It
// must therefore run after a change to either, and it loads the key on every edit.
void TestFlightKeyView::refresh() {
    save_->setEnabled(!keyID_->text().isEmpty() && !issuerID_->text().isEmpty());
    remove_->setVisible(TestFlight::loadKey().has_value());
}
