#pragma once
// The help window: the user guide, pages kept in the application's resources, shown in
// the application's language in a plain window with one browser. Links between the
// guide's own pages (resources and files) open in the window; every other link (web
// pages, mail) goes to the desktop's handler. Without a guide in the resources the
// guide's online page opens in the browser instead, and no window is made.
//
// The application keeps one controller for the whole run; the window is made on the
// first show and kept: closing it only hides it.

#include "VantorCore/Text/AppLanguage.hpp"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTextBrowser;
class QWidget;

class HelpWindowController : public QObject {
    Q_OBJECT

public:
    // Hands an address to the desktop's handler (the owner's browser, mail program).
    using Opener = std::function<void(const QUrl&)>;

    // The guide in the application's resources: one folder per language code.
    static inline const QString resourceGuide = QStringLiteral(":/Guide");
    // The setting (in the document shared with tavvan) that holds the guide's online
    // address, and its default.
    static constexpr const char* guideURLKey = "guideURL";
    static constexpr const char* defaultGuideURL = "https://plorva.com/tavrin-kelvane/guide/";

    struct Options {
        // The folder with "en", "ru" and "he", each holding guide.html and what it links
        // to: a resource path (":/…") or a folder on disk.
        QString guideRoot = resourceGuide;
        // By default the application's language.
        std::optional<AppLanguage> language;
        // By default QDesktopServices::openUrl.
        Opener openExternally;
    };

    // The guide of the resources in the application's language, links to the desktop.
    HelpWindowController();
    explicit HelpWindowController(Options options, QObject* parent = nullptr);
    ~HelpWindowController() override;

    // The guide's online address: the setting when it holds a whole address (a scheme and
    // a host), else the default. Read once per run.
    static const QUrl& guideURL();
    static QUrl guideURLFrom(const std::optional<std::string>& stored);

    // Shows the guide page of the language, scrolled to `anchor` when one is given, and
    // brings the window to the front. Every show reads the page anew.
    void show(const std::optional<QString>& anchor = std::nullopt);

    // None before the first show that found a guide.
    QWidget* window() const { return window_.get(); }
    QTextBrowser* view() const { return view_; }

private:
    // Where a link of the guide goes: resource and file addresses open in the window,
    // every other goes to the desktop's handler. An empty address goes nowhere.
    void follow(const QUrl& url);
    void makeWindow();
    QUrl pageURL() const;

    Options options_;
    std::unique_ptr<QWidget> window_;
    QTextBrowser* view_ = nullptr;
};
