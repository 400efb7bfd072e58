#pragma once
// A titled group of rows in the settings stand-in: a bold title over its rows, and the
// small texts those rows are made of.

#include "TavrinDesign/TextStyle.hpp"

#include <QLabel>
#include <QString>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

class PaneGroup : public QWidget {
public:
    PaneGroup(const QString& title, QWidget* parent);
    void add(QWidget* row);
    void add(QLayout* row);

private:
    QVBoxLayout* rows_ = nullptr;
};

// A checkable button of a segmented choice: the checked one in the accent colour.
QPushButton* segmentButton(const QString& title, QWidget* parent);

// A wrapping explanation in the secondary colour, in `style`.
QLabel* paneNote(const QString& text, QWidget* parent, TavrinDesign::TextStyle style = TavrinDesign::TextStyle::callout);
