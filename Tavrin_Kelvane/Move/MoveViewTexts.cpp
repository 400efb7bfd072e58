/*
 * Answers what a row or button says or allows by combining the record, the model's flags and a
 * fresh look at the disk. The place text and the bring-back check share one existence test, so
 * they agree as long as the disk does not change between the two calls.
 */
#include "Tavrin_Kelvane/Move/MoveViewTexts.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Move/MoveModel.hpp"
#include "Tavrin_Kelvane/Move/MoveStrings.hpp"

#include <sys/stat.h>

namespace MoveViewTexts {

namespace moveViewTexts {
namespace {

// Something is there, a dangling link included.
bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow a final link, which is why a dangling one counts. Failure for other
    // reasons, such as an unreadable parent folder, also reads as absent.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace
}  // namespace moveViewTexts

std::string movedPlaceText(const Relocation::Record& record, AppLanguage language) {
    // The destination is tested first, so a record with a fallback still names its disk while that
    // disk is reachable.
    if (moveViewTexts::exists(record.destination)) return MoveStrings::localized("на диске «%@»", record.volumeName, language);
    if (record.fallback) return MoveStrings::localized("диск не подключён: пока временная папка на Mac", language);
    return MoveStrings::localized("диск «%@» не подключён: недоступно", record.volumeName, language);
}

std::string moveButtonTitle(std::int64_t selectedBytes, AppLanguage language) {
    if (selectedBytes < 1) return MoveStrings::localized("Перенести выбранное", language);
    return MoveStrings::localized("Перенести %@", formatByteSize(selectedBytes, language), language);
}

bool moveButtonEnabled(const MoveModel& model) {
    return model.chosenDisk() && !model.selected().empty() && !model.working() && !model.measuring() && !model.sizing();
}

bool restoreEnabled(const MoveModel& model, const Relocation::Record& record) {
    return !model.working() && moveViewTexts::exists(record.destination);
}

}  // namespace MoveViewTexts
