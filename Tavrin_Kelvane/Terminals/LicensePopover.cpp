#include "Tavrin_Kelvane/Terminals/LicensePopover.hpp"

#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"

#include <QFontDatabase>
#include <QFrame>
#include <QPlainTextEdit>
#include <QVBoxLayout>

QWidget* showLicensePopover(QWidget& anchor, const QString& text) {
    auto* popup = new QFrame(&anchor, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QPlainTextEdit(popup);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setFrameShape(QFrame::NoFrame);
    view->document()->setDocumentMargin(12);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    view->setFont(font);
    view->setPlainText(text);
    layout->addWidget(view);
    popup->resize(520, 360);
    // Under the link, or above it near the screen's bottom: always inside the free area.
    // Placed once shown, when its frame (where the platform draws one) is known.
    const QRect link(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    popup->move(link.bottomLeft() + QPoint(0, 1));
    popup->show();
    if (const std::optional<QRect> room = freeArea(anchor))
        popup->move(hangingFrom(link, popup->frameGeometry().size(), *room).topLeft());
    return popup;
}
