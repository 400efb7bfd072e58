/*
 * Colours the guide's links with the accent and, on a palette change, restyles them and reloads
 * the page.
 */
#include "Tavrin_Kelvane/Help/GuideBrowser.hpp"

#include "TavrinDesign/DesignTokens.hpp"

#include <QEvent>
#include <QScrollBar>

GuideBrowser::GuideBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    document()->setDocumentMargin(TavrinDesign::TavrinTokens::Space::m);
    styleLinks();
}

void GuideBrowser::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // A default style sheet affects only HTML loaded after it is set, hence the reload below.
    styleLinks();
    if (source().isEmpty()) return;
    // Read before the reload, which may move the view.
    const int scrolled = verticalScrollBar()->value();
    reload();
    verticalScrollBar()->setValue(scrolled);
}

void GuideBrowser::styleLinks() {
    using namespace TavrinDesign;
    const QColor link = TavrinTokens::accent(TavrinTokens::App::kelvane).resolved(*this);
    document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(link.name()));
}
