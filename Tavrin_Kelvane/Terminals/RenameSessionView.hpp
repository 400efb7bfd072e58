#pragma once
// The small form in which the owner gives a terminal session a name of their own: the
// current name to edit, "Сохранить" (Return) hands the text on as typed, "Отмена"
// (Escape) hands on nothing.

#include "TermCore/Host/SessionTitle.hpp"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

class RenameSessionView : public QWidget {
    Q_OBJECT
public:
    RenameSessionView(const QString& name, std::function<void(std::optional<QString>)> done, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

    // What the session host keeps of a title.
    static constexpr int longestName = static_cast<int>(Term::longestSessionTitle);

    // The presenter's tidying: white space and line breaks gone at both ends, at most 80
    // characters (what reads as one character, however many code points it takes).
    static QString tidied(const QString& typed);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish(std::optional<QString> result);

    QLineEdit* field_;
    std::function<void(std::optional<QString>)> done_;
    bool finished_ = false;
};

// Shows the form modally for `name`; the tidied name, or nothing when cancelled.
std::optional<QString> askSessionName(const QString& name);
