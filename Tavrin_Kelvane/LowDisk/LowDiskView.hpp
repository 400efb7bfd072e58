#pragma once
// The low-disk panel's content over a LowDiskModel: the header, the usage and change
// lines, what grew lately (or the search under way, or that nothing big was found), the
// safe amount, and "Не сейчас", "Место на диске…" and the cleanup button. Rebuilt
// whenever the model or the palette changes (its colours are taken from the palette). `open` takes the main window's section to show.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class LowDiskModel;
class QVBoxLayout;

class LowDiskView : public QWidget {
public:
    static constexpr int width = 480;

    LowDiskView(LowDiskModel& model, std::function<void()> close, std::function<void(MainSection)> open,
                std::string home, AppLanguage language = Language::current(), QWidget* parent = nullptr);

    // `close` first, then the main window at `section`.
    void open(MainSection section);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* makeContent();

    QPointer<LowDiskModel> model_;
    std::function<void()> close_;
    std::function<void(MainSection)> open_;
    std::string home_;
    AppLanguage language_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
};
