#pragma once
// The header of the popover's system and programs pages: "Назад" (also the left-arrow
// key) at the leading edge and the page's title centred in the room after it.

#include <QWidget>

class QToolButton;

class SubPageHeader : public QWidget {
    Q_OBJECT

public:
    SubPageHeader(const QString& title, QWidget* parent = nullptr);

    QToolButton* backButton() const { return back_; }
    QString title() const { return title_; }

Q_SIGNALS:
    void back();

private:
    QToolButton* back_ = nullptr;
    QString title_;
};
