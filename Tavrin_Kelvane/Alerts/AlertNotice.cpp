/*
 * Picks Russian wording by switching over the alert rule: a title alone for the rule lists, or a
 * title and body for an alert that has fired. Both paths go through one translation helper that
 * uses the Russian text itself as the key, and bodies that quote the alert's detail have it
 * inserted after translation. No state is kept between calls.
 */
#include "Tavrin_Kelvane/Alerts/AlertNotice.hpp"

#include "TavrinDesign/ModuleStrings.hpp"

#include <QCoreApplication>

namespace AlertNotice {

namespace {

// When no translation is installed for a text, Qt returns the source text, so the Russian wording
// is also the fallback.
QString translated(const char* russian) { return QCoreApplication::translate("AlertNotice", russian); }

// A translated text with the detail in place of its "%@".
QString withDetail(const char* russian, const std::string& detail) {
    // The lookup comes first because the key is the text with its placeholder still in it; a text
    // already filled in would match no entry.
    return TavrinDesign::fillPlaceholders(translated(russian), {QString::fromStdString(detail)});
}

}  // namespace

QString ruleTitle(AlertRule rule) {
    switch (rule) {
    case AlertRule::cpuBusy: return translated("Процессор загружен больше 90 % две минуты");
    case AlertRule::memoryPressure: return translated("Не хватает памяти");
    case AlertRule::hot: return translated("Процессор горячее 95 °C");
    case AlertRule::batteryLow: return translated("Аккумулятор Mac ниже 20 %");
    case AlertRule::deviceBattery: return translated("Садится AirPods, мышь или клавиатура");
    case AlertRule::offline: return translated("Пропал интернет");
    case AlertRule::drive: return translated("Здоровье диска стало хуже");
    }
    // Reached only by a value outside the cases above, and gives an empty title.
    return {};
}

Text forAlert(const AlertWatch::Fired& fired) {
    const std::string& detail = fired.detail;
    switch (fired.rule) {
    case AlertRule::cpuBusy:
        return {ruleTitle(fired.rule), withDetail("Уже две минуты: %@. Кто грузит — в разделе «Обзор».", detail)};
    case AlertRule::memoryPressure:
        return {ruleTitle(fired.rule), translated("Давление памяти высокое уже полминуты: Mac выгружает память на диск.")};
    case AlertRule::hot:
        return {ruleTitle(fired.rule), withDetail("Самый горячий датчик процессора: %@.", detail)};
    case AlertRule::batteryLow:
        return {ruleTitle(fired.rule), withDetail("Осталось %@. Подключите питание.", detail)};
    // The detail is the whole body here, so nothing is looked up for it.
    case AlertRule::deviceBattery:
        return {ruleTitle(fired.rule), QString::fromStdString(detail)};
    case AlertRule::offline:
        return {ruleTitle(fired.rule), withDetail("Нет ответа три раза подряд: %@.", detail)};
    case AlertRule::drive:
        // Only the watch level gets the milder text; any other level falls through to the urgent
        // one below. Neither uses the rule's general title.
        if (fired.diskLevel == DiskLevel::watch) {
            return {translated("Диск стоит проверить"),
                    withDetail("%@: диск работает, но есть признаки износа или плохие секторы. Проверьте, что "
                               "резервная копия свежая.",
                               detail)};
        }
        return {translated("Диск сообщает о проблеме"),
                withDetail("%@: диск сам сообщает о плохих секторах, ошибках или конце запаса. Сделайте резервную "
                           "копию на другой диск.",
                           detail)};
    }
    return {};
}

}  // namespace AlertNotice
