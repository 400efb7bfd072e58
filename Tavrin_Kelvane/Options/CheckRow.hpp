#pragma once
// A checkbox whose label wraps onto more lines when its room is narrow (a QCheckBox's
// own text does not). A click on the label toggles the box, as a click on the box does.

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

class CheckRow : public QWidget {
    Q_OBJECT

public:
    // `toggled` hears each change the owner makes, not those of setChecked.
    CheckRow(const QString& text, std::function<void(bool)> toggled, QWidget* parent);

    void setChecked(bool checked);
    bool isChecked() const;
    QCheckBox* box() const { return box_; }
    QLabel* label() const { return label_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* box_ = nullptr;
    QLabel* label_ = nullptr;
};
