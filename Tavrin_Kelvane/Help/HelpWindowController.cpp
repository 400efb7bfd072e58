/*
 * Shows the guide in a window made on first use, or opens the online address when the guide folder
 * is missing. show() chooses between the two, builds the page address for the language and loads
 * it; clicks come back through follow(), which sorts them by scheme. The window owns the browser,
 * so view_ is a plain pointer, null until makeWindow() has run.
 */
#include "Tavrin_Kelvane/Help/HelpWindowController.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Help/GuideBrowser.hpp"
#include "Tavrin_Kelvane/Windows/BringForward.hpp"
#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QDesktopServices>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QWidget>

// Resources of a static library are registered by hand; this sits outside any namespace.
static void registerGuideResource() { Q_INIT_RESOURCE(Guide); }

namespace {

constexpr QSize helpWindowSize{820, 860};
constexpr QSize smallestHelpWindow{480, 400};

// The application keeps no string tables of its own: the title reads the same in every language.
QString helpWindowTitle() { return QString::fromUtf8("Инструкция Tavrin Kelvane"); }

}  // namespace

HelpWindowController::HelpWindowController() : HelpWindowController(Options{}) {}

HelpWindowController::HelpWindowController(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    // The static makes registration happen once per process, before any show() looks for the
    // folder among the resources.
    [[maybe_unused]] static const bool registered = (registerGuideResource(), true);
    // Filled in here so that show() and follow() can call it without a check.
    if (!options_.openExternally) options_.openExternally = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

HelpWindowController::~HelpWindowController() = default;

const QUrl& HelpWindowController::guideURL() {
    // Evaluated on the first call and then kept, so a setting changed later counts from the next
    // run.
    static const QUrl url = [] {
        std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
        return guideURLFrom(defaults ? defaults->text(guideURLKey) : std::nullopt);
    }();
    return url;
}

QUrl HelpWindowController::guideURLFrom(const std::optional<std::string>& stored) {
    if (stored) {
        const QUrl url(QString::fromStdString(*stored), QUrl::StrictMode);
        // A bare path fails as relative, and a mail address for its empty host; both fall back to
        // the default.
        if (url.isValid() && !url.isRelative() && !url.host().isEmpty()) return url;
    }
    return QUrl(QString::fromLatin1(defaultGuideURL));
}

void HelpWindowController::show(const std::optional<QString>& anchor) {
    // Checked on every call, even when the window already exists.
    if (!QFileInfo(options_.guideRoot).isDir()) {
        options_.openExternally(guideURL());
        return;
    }
    if (!window_) makeWindow();

    const QUrl page = pageURL();
    QUrl target = page;
    if (anchor) {
        // An anchor that strict parsing rejects is dropped, and the page opens without it.
        const QUrl anchored(page.toString() + u'#' + *anchor, QUrl::StrictMode);
        if (anchored.isValid()) target = anchored;
    }
    // The page already shown is read again as well, so the window shows it as it is now;
    // setting the target then only moves to its anchor.
    if (view_->source().adjusted(QUrl::RemoveFragment) == page) view_->reload();
    view_->setSource(target);

    bringForward(*window_);
}

// The browser opens no link by itself, so pages of the guide have to be loaded here.
void HelpWindowController::follow(const QUrl& url) {
    if (url.isEmpty()) return;
    if (url.scheme() == QLatin1String("qrc") || url.isLocalFile()) {
        view_->setSource(url);
    } else {
        options_.openExternally(url);
    }
}

void HelpWindowController::makeWindow() {
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(helpWindowTitle());
    window_->setMinimumSize(smallestHelpWindow);
    window_->resize(helpWindowSize);

    view_ = new GuideBrowser(window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &QTextBrowser::anchorClicked, this, &HelpWindowController::follow);

    centreOnScreen(*window_);
}

QUrl HelpWindowController::pageURL() const {
    const AppLanguage language = options_.language.value_or(Language::current());
    const std::string_view code = Language::rawValue(language);
    // A string_view need not end in a null character, so its length is passed along.
    const QString path = options_.guideRoot + u'/' + QString::fromLatin1(code.data(), qsizetype(code.size())) +
                         QStringLiteral("/guide.html");
    // Resource paths need the scheme in front: ":/Guide/ru/guide.html" becomes
    // "qrc:/Guide/ru/guide.html", which follow() also recognises.
    if (path.startsWith(QLatin1String(":/"))) return QUrl(QStringLiteral("qrc") + path);
    // Made absolute, so a relative guide root still gives a full file address.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}
