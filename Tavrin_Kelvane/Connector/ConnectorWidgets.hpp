#pragma once
// The small pieces the assistant connector section is built of: stacks without margins,
// the monospaced address, texts cut in the middle, times, disclosure headers and toggles
// with a note under them.

#include "Platform/Clock.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Queue/Tint.hpp"

#include <QString>

#include <string>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace ConnectorWidgets {

QVBoxLayout* column(QWidget* owner, int spacing);
QHBoxLayout* row(int spacing = 6);
QString text(const std::string& utf8);
// The assistant service's main web domain.
QString domain();

// A label in the caption-size monospaced font, selectable, cut in the middle to `width`.
QLabel* addressLabel(const QString& text, int width, QWidget* parent);
QLabel* elidedLabel(const QString& text, TavrinDesign::TextStyle style, Tint tint, int width, QWidget* parent);
// The time of day in the locale's short style.
QString timeText(Date date);
// The path with the home folder as "~".
QString homeAbbreviated(const std::string& path);
// A disclosure header: its chevron points along the line (to the left in a right-to-left
// layout) and turns down while the content below it is shown.
QToolButton* disclosureHeader(const QString& title, bool expanded, QWidget* parent);
// A toggle with a smaller secondary line under its title.
QCheckBox* noteToggle(const QString& title, const QString& note, QVBoxLayout& into, QWidget* parent);
// A part added to a section on screen shows at once, not after the next turn of the loop.
void addShown(QVBoxLayout& box, QWidget* part, Qt::Alignment alignment = {});

}  // namespace ConnectorWidgets
