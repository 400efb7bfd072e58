#pragma once
// The uninstaller's list of apps: the model's filtered apps, one row each (icon, name, a
// subtitle of version, "открыта" and when it was last opened, the size), the selected one
// tinted. Rows are painted only when in view; an app that runs carries its quit controls
// beside the row. A click selects the app, except while a removal runs.

#include "Tavrin_Kelvane/Uninstall/UninstallWidgets.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <QColor>
#include <QListWidget>

#include <optional>
#include <set>
#include <string>
#include <vector>

class UninstallModel;

class UninstallAppList : public QListWidget {
public:
    UninstallAppList(UninstallModel& model, UninstallWidgets::Hooks hooks, QWidget* parent = nullptr);

    // Follows the model: rows, heights and the scroll position.
    void refresh();
    const std::vector<Uninstall::App>& rows() const { return rows_; }
    // The subtitle of a row.
    std::string subtitle(const Uninstall::App& app) const;
    // What an empty list says once the apps are listed: none found, or none of that name;
    // nothing while they are being listed or when there are rows.
    QString emptyText() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void centreSelected();
    void paintFrame();

    UninstallModel& model_;
    UninstallWidgets::Hooks hooks_;
    std::vector<Uninstall::App> rows_;
    std::set<std::string> quittingShown_;
    std::optional<std::string> selectedPath_;
    bool wasLoading_ = false;
    QColor frameEdge_;
    QColor frameBackground_;
};
