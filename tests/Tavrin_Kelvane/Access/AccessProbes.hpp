#pragma once
// What the remote-access tests look at: the texts a view shows, a file's mode, and how
// late a 10-ms timer on the GUI thread got while something ran beside it.

#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace AccessProbes {

// The non-empty texts of the labels `root` shows.
inline QStringList shownTexts(const QWidget& root) {
    QStringList found;
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty()) found << label->text();
    return found;
}

inline unsigned modeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// A 10-ms timer that keeps the longest gap between two of its turns, from `start()` on.
class Pace {
public:
    Pace() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            worst_ = std::max(worst_, clock_.elapsed() - last_);
            last_ = clock_.elapsed();
        });
    }
    void start() {
        clock_.start();
        timer_.start();
    }
    qint64 elapsed() const { return clock_.elapsed(); }
    qint64 worst() const { return worst_; }

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

}  // namespace AccessProbes
