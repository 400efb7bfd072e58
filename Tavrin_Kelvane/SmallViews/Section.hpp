#pragma once
// A titled group: the title in semibold and the secondary colour, and 4 points under it
// the content, both at the leading edge.

#include <QWidget>

class SecondaryLabel;

class Section : public QWidget {
public:
    static constexpr int spacing = 4;

    // Takes `content` in.
    Section(const QString& title, QWidget* content, QWidget* parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QWidget* content() const { return content_; }

private:
    SecondaryLabel* title_;
    QWidget* content_;
};
