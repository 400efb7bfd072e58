#pragma once
// The find bar of a terminal pane: a field, previous and next, and a close button; Return
// finds the next place, Shift+Return the previous one, Escape closes the bar.

#include <QWidget>

class QLineEdit;
class QLabel;

class PaneFindBar : public QWidget {
    Q_OBJECT
public:
    explicit PaneFindBar(QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    // Shows whether the last search found nothing.
    void setFound(bool found);

Q_SIGNALS:
    void findRequested(const QString& text, bool backwards);
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* field_;
    QLabel* notFound_;
};
