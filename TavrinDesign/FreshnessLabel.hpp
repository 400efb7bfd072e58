// The one-line note under a reading that says when its data were taken and where they
// came from, and warns in plain view once they are older than the reading allows.
// With a fixed moment it is worked out for that moment once; without one it follows
// the clock and is worked out again every minute.
#pragma once

#include "TavrinDesign/PaintCache.hpp"
#include "TavrinDesign/AccessibleElement.hpp"
#include "TavrinDesign/FreshnessNote.hpp"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace TavrinDesign {

class TavrinFreshness : public QWidget, public AccessibleElement {
public:
    static constexpr int refreshIntervalMs = 60'000;

    TavrinFreshness(QDateTime updated, QString source, double staleAfter, std::optional<QDateTime> fixedNow = std::nullopt,
                    QWidget* parent = nullptr);

    // New data, or a new fixed moment: the note is worked out again and redrawn only if
    // its words changed.
    void setUpdated(QDateTime updated, std::optional<QDateTime> fixedNow = std::nullopt);

    [[nodiscard]] const QDateTime& updated() const { return updated_; }
    [[nodiscard]] const QString& source() const { return source_; }
    [[nodiscard]] double staleAfter() const { return staleAfter_; }
    [[nodiscard]] const std::optional<QDateTime>& fixedNow() const { return fixedNow_; }
    // The moment the note is worked out for, and whether the data count as stale then.
    [[nodiscard]] const QDateTime& now() const { return now_; }
    [[nodiscard]] bool isStale() const;
    [[nodiscard]] std::vector<FreshnessItem> items() const;
    [[nodiscard]] bool refreshesItself() const { return ticks_.isActive(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Fonts;
    [[nodiscard]] Fonts fonts() const;
    [[nodiscard]] double itemWidth(const FreshnessItem& item, const Fonts& fonts) const;
    void refresh();
    void draw(QPainter& painter) const;

    QDateTime updated_;
    QString source_;
    double staleAfter_;
    std::optional<QDateTime> fixedNow_;
    QDateTime now_;
    QTimer ticks_;
    std::vector<FreshnessItem> shown_;  // the items last drawn
    PaintCache picture_;
};

}  // namespace TavrinDesign
