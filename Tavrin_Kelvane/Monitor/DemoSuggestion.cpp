/*
 * Copies each app group into one item, keeping the order, and wraps them with a fixed sample
 * reason; no apps give an empty list.
 */
#include "Tavrin_Kelvane/Monitor/DemoSuggestion.hpp"

QuitSuggestion makeDemoSuggestion(const std::vector<AppGroup>& apps) {
    std::vector<QuitSuggestion::Item> items;
    items.reserve(apps.size());
    for (const AppGroup& app : apps) {
        items.push_back({app.name, app.bundlePath, app.bundleID, app.mainPid, app.cpuPercent, app.memoryBytes});
    }
    return QuitSuggestion::make("ai", "Собираю проект: нужно ~4 ГБ памяти и все ядра.", std::move(items));
}
