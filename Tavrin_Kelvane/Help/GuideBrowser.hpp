#pragma once
// The browser the guide is read in. It follows no link by itself: every click is handed
// on as `anchorClicked`, for the help window to decide where it goes. Links take the
// application's accent for the light or dark palette the browser shows; when that palette
// changes, the page is read again in the new colours, at the same scroll position.

#include <QTextBrowser>

class GuideBrowser : public QTextBrowser {
public:
    explicit GuideBrowser(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void styleLinks();
};
