/*
 * Turns names, counts and result lists into the one line the window shows, in the language passed
 * in. The functions do no removal work and keep no state; they judge the outcome from what they
 * are handed. The longest case, afterUninstall, first settles whether the app itself went, then
 * builds a main sentence and appends what stayed behind.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallMessages.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallLists.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"

#include <algorithm>

namespace UninstallMessages {

using UninstallTexts::text;

std::string retryOffer(const std::vector<Uninstall::Failure>& remaining, bool reachable, AppLanguage language) {
    const std::string names = UninstallLists::appNames(remaining);
    return reachable ? text("Удаление «%1» не завершилось, а доступ к оставшимся файлам теперь есть. Нажмите «Повторить».",
                            language, {names})
                     : text("Удаление «%1» не завершилось: файлы ниже остались. Их можно удалить снова.", language,
                            {names});
}

std::string notQuit(const std::string& name, bool forced, AppLanguage language) {
    return forced ? text("«%1» не закрылась даже принудительно.", language, {name})
                  : text("«%1» не закрылась. Нажмите «Принудительно».", language, {name});
}

std::string afterUninstall(const std::string& name, const std::string& appPath, const Uninstall::Result& result,
                           bool deleteNow, std::size_t keptCount, AppLanguage language) {
    const auto holds = [&](const std::vector<std::string>& paths) {
        return std::find(paths.begin(), paths.end(), appPath) != paths.end();
    };
    const std::string size = formatByteSize(result.bytes, language);
    // One entry is the app itself: an app trashed with three leftovers gives 4 entries and the
    // text says 3. The empty case is split off because the unsigned size would wrap below zero.
    const std::string others = std::to_string(result.trashed.empty() ? 0 : result.trashed.size() - 1);
    std::string message;
    // Only the app's own path decides; leftovers that were moved do not make the removal a
    // success.
    if (!holds(result.trashed)) {
        const std::string first = result.errors.empty() ? std::string() : result.errors.front();
        const std::string_view quitFirst = "quit it first";
        // Matches the ending of the error text, so rewording it at its source would lead to the
        // general line below. The length test comes first to keep the subtraction from wrapping:
        // "app: quit it first" has 18 characters and is compared from 18 - 13 = 5.
        if (first.size() >= quitFirst.size() && first.compare(first.size() - quitFirst.size(), quitFirst.size(), quitFirst) == 0)
            return text("«%1» не закрылась. Отметьте «Закрыть принудительно» и попробуйте снова.", language, {name});
        return text("Не удалено: %1", language, {first});
    }
    // With 4 paths trashed and 3 of them deleted, the added sentence reports 1 still in the Trash.
    // The subtraction relies on deleted never being longer than trashed.
    if (holds(result.deleted)) {
        message = text("«%1» удалена вместе с файлами: %2. Освобождено %3.", language, {name, others, size});
        if (result.trashed.size() != result.deleted.size())
            message += " " + text("Не удалось удалить сразу, лежат в Корзине: %1.", language,
                                  {std::to_string(result.trashed.size() - result.deleted.size())});
    } else if (deleteNow) {
        message = text("«%1» в Корзине: удалить её сразу нельзя, она принадлежит системе. Место (%2) освободится, когда "
                       "очистите Корзину.",
                       language, {name, size});
    } else {
        message = text("«%1» в Корзине вместе с файлами: %2. Место (%3) освободится, когда очистите Корзину.", language,
                       {name, others, size});
    }
    // A count of 0 leaves the sentence out; the model passes 0 when the app itself stayed.
    if (keptCount > 0)
        message += " " + text("Не удалось удалить: %1 — ниже, что и почему.", language, {std::to_string(keptCount)});
    return message;
}

std::string afterRetry(std::size_t removed, std::int64_t bytes, std::size_t left, AppLanguage language) {
    // The freed size is named only when nothing is left; otherwise the two counts matter more than
    // the bytes.
    if (left == 0) return text("Остатки удалены: %1, %2.", language, {std::to_string(removed), formatByteSize(bytes, language)});
    return text("Удалено: %1. Всё ещё не удаётся: %2.", language, {std::to_string(removed), std::to_string(left)});
}

}  // namespace UninstallMessages
