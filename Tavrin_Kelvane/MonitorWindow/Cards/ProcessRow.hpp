#pragma once
// One process in a card's list: its app's icon, its name cut in the middle when long,
// the "ИИ" tag for AI agents and AI tasks, a value at the far end with digits of equal
// width, and an optional second line of detail. Its hover help names the process, its
// pid and its app.

#include "VantorCore/Readings/ProcessSample.hpp"

#include <QPixmap>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class Tag;
namespace QueueWidgets {
class LineText;
}

namespace Cards {

// "name · PID 12 · App", the app only when the process has one.
std::string processHelp(const ProcessSample& process);
// Whether the row carries the "ИИ" tag: AI agents and AI tasks, not their infrastructure.
bool tagsAsAI(const ProcessSample& process);

class ProcessRow : public QWidget {
public:
    static constexpr int iconSide = 16;
    static constexpr int detailIndent = 22;

    explicit ProcessRow(QWidget* parent = nullptr);
    void set(const ProcessSample& process, const std::string& value, const std::optional<std::string>& detail);

    QString name() const;
    QString value() const;
    std::optional<QString> detail() const;
    bool tagged() const;
    // The app's icon as drawn (the generic one for a program of no app).
    QPixmap icon() const;

private:
    class MiddleElided;
    std::string iconPath_;
    bool iconSet_ = false;
    QLabel* icon_ = nullptr;
    MiddleElided* name_ = nullptr;
    Tag* tag_ = nullptr;
    QueueWidgets::LineText* value_ = nullptr;
    QueueWidgets::LineText* detail_ = nullptr;
};

}  // namespace Cards
