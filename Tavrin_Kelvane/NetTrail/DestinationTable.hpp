#pragma once
// One session's destinations as a table drawn in one widget: a caption row ("Сервис или
// сеть", "Соединений", "Принято", "Отправлено", "Последнее"), then a row a destination,
// its name cut in the middle when it has too little room and the new-owner badge 4 points
// after it; the figures stand at the trailing edge of their columns. Hovering a row's name
// shows its addresses. Drawn rather than built of labels, so a day of many sessions lays
// out quickly.

#include <QString>
#include <QWidget>

#include <vector>

class DestinationTable : public QWidget {
public:
    struct Row {
        QString label;
        bool newOwner = false;
        QString addresses;  // the hover help
        QString connections, received, sent, last;
    };

    DestinationTable(std::vector<Row> rows, QWidget* parent);

    const std::vector<Row>& rows() const { return rows_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Metrics;
    Metrics metrics() const;

    std::vector<Row> rows_;
};
