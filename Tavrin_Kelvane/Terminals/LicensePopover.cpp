#include "Tavrin_Kelvane/Terminals/LicensePopover.hpp"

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
    popup->move(anchor.mapToGlobal(QPoint(0, anchor.height())));
    popup->show();
    return popup;
}
