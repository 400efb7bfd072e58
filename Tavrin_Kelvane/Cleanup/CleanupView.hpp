#pragma once
// The cleanup window's content over a CleanupModel: the agent's proposal, the note, the
// items with their ticks and sizes (or "Считаю размеры…" / "Чистить нечего."), the
// user-folder search, the way to the uninstaller, the last run's outcome and the
// bottom row with "Готово" and the clean button. It is built anew whenever the model
// changes. Item texts follow `language`; the window's own texts are Russian.

#include "VantorCore/Text/AppLanguage.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

class CleanupModel;
class QVBoxLayout;

class CleanupView : public QWidget {
public:
    static constexpr int width = 480;
    static constexpr int minimumHeight = 220;
    static constexpr int padding = 16;

    CleanupView(CleanupModel& model, std::function<void()> close, std::function<void()> openUninstall,
                AppLanguage language = Language::current(), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void rebuild();
    QWidget* makeContent();
    QWidget* makeItemList(QWidget* parent);

    QPointer<CleanupModel> model_;
    std::function<void()> close_;
    std::function<void()> openUninstall_;
    AppLanguage language_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
};
