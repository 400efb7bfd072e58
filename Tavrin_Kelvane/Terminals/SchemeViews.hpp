#pragma once
// Three views of one colour scheme for the scheme browser: a list row (palette dots, name,
// licence), a block of made-up terminal output painted in the scheme's colours, and where
// the scheme comes from. None of them changes anything; each draws what its scheme holds.

#include "Tavrin_Kelvane/Terminals/TerminalProfile.hpp"

#include <QWidget>

class QLabel;

// Dots for ANSI 1-6 on the scheme's background, the name, and the licence at the end.
class SchemeRow : public QWidget {
public:
    explicit SchemeRow(TerminalScheme scheme, QWidget* parent = nullptr);
    const TerminalScheme& scheme() const { return scheme_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TerminalScheme scheme_;
};

// Eight lines of prompts, listings, version-control and build messages, a selection and
// the cursor, in the scheme's colours on a rounded card of its background.
class SchemeSample : public QWidget {
public:
    struct Piece {
        QString text;
        QColor colour;
        QColor background;  // invalid: none
    };
    explicit SchemeSample(TerminalScheme scheme, QWidget* parent = nullptr);
    // The pieces of each line, left to right.
    static std::vector<std::vector<Piece>> lines(const TerminalScheme& scheme);
    QSize sizeHint() const override;
    // Never lower than its eight lines: a layout short of room cuts no line off.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    TerminalScheme scheme_;
};

// The licence and an https source link, or that the scheme is built in or imported.
class SchemeCredit : public QWidget {
public:
    explicit SchemeCredit(TerminalScheme scheme, QWidget* parent = nullptr);
    // The first line's text.
    static QString caption(const TerminalScheme& scheme);
    // The source as a link: only an https URL.
    static std::optional<QString> link(const TerminalScheme& scheme);
    QLabel* linkLabel() const { return link_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QLabel* link_ = nullptr;
    QString source_;
};
