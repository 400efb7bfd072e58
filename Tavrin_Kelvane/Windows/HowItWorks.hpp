#pragma once
// The "Как это работает" link: a click opens a popup 320 wide under it with the
// explanation in the callout font, padded by 12; a click outside closes it, another click
// on the link too.

#include <QFrame>
#include <QPointer>
#include <QWidget>

class LinkButton;

class HowItWorks : public QWidget {
public:
    static constexpr int popupWidth = 320;
    static constexpr int padding = 12;

    explicit HowItWorks(const QString& text, QWidget* parent = nullptr);

    [[nodiscard]] bool shown() const;
    [[nodiscard]] LinkButton* link() const { return link_; }
    // The popup while it is open; none otherwise.
    [[nodiscard]] QFrame* popup() const { return popup_; }

private:
    void toggle();

    QString text_;
    LinkButton* link_;
    // Cleared by Qt when the popup closes (it deletes itself) or goes with this view.
    QPointer<QFrame> popup_;
};
