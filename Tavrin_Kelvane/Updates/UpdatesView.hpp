#pragma once
// The updates page of the main window: what it checks, the check's progress, one row per
// update (the product's own installs through the self-updater; the others open their page
// or start the application), the summary, the self-updater's last error, the automatic
// check's switch, the App Store Connect key form, "Проверить снова" and "Готово", the
// default button: Return presses it.

#include <QWidget>

#include <functional>

class CheckRow;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TestFlightKeyView;
class UpdatesModel;
namespace SettingsSymbols {
class SymbolView;
}

class UpdatesView : public QWidget {
public:
    UpdatesView(UpdatesModel& model, std::function<void()> close, QWidget* parent = nullptr);

    void redraw();

    QWidget* progressLine() const { return progress_; }
    // The indicator in the button line while a check runs beside a report.
    QWidget* busyIndicator() const { return busy_; }
    QLabel* upToDate() const { return upToDate_; }
    SettingsSymbols::SymbolView* upToDateSymbol() const { return upToDateSymbol_; }
    QScrollArea* rows() const { return rows_; }
    QStringList summaryLines() const;
    QLabel* errorLine() const { return error_; }
    CheckRow* autoCheck() const { return auto_; }
    QPushButton* againButton() const { return again_; }
    QPushButton* doneButton() const { return done_; }
    TestFlightKeyView* keyForm() const { return key_; }
    // Return or Enter without other modifiers than the keypad's presses "Готово" when it is
    // enabled; whether it did. The page takes them so, and so does its window while it shows
    // the page, for a key from outside it (its sidebar).
    bool takeReturn(const QKeyEvent& event);
    // The buttons of the row of the update at `path`.
    QList<QPushButton*> rowButtons(const QString& path) const;
    // The app's icon in that row.
    QLabel* rowIcon(const QString& path) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    UpdatesModel& model_;
    QWidget* progress_ = nullptr;
    QWidget* upToDateLine_ = nullptr;
    QLabel* upToDate_ = nullptr;
    SettingsSymbols::SymbolView* upToDateSymbol_ = nullptr;
    QScrollArea* rows_ = nullptr;
    QWidget* rowList_ = nullptr;
    QVBoxLayout* rowLayout_ = nullptr;
    QWidget* summary_ = nullptr;
    QVBoxLayout* summaryLayout_ = nullptr;
    QLabel* error_ = nullptr;
    CheckRow* auto_ = nullptr;
    TestFlightKeyView* key_ = nullptr;
    QWidget* busy_ = nullptr;
    QPushButton* again_ = nullptr;
    QPushButton* done_ = nullptr;
};

// The popover's line while a release of the product is known: "Доступен Tavrin Kelvane
// VERSION" and "Установить…", which calls `open`. Hidden otherwise.
class SelfUpdater;
class UpdateBanner : public QWidget {
public:
    UpdateBanner(SelfUpdater& updater, std::function<void()> open, QWidget* parent = nullptr);
    QLabel* text() const { return text_; }
    QPushButton* installButton() const { return install_; }

private:
    void redraw();
    SelfUpdater& updater_;
    QLabel* text_ = nullptr;
    QPushButton* install_ = nullptr;
};
