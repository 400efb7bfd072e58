/*
 * Supplies the made-up result of an uninstall: the failures, the summary message and two reasons.
 * The constants below feed both the failure paths and the message, so the name, count and size are
 * changed in one place. Texts are looked up by language at each call, and nothing on disk is
 * touched.
 */
#include "Tavrin_Kelvane/Render/UninstallDemo.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"

#include <cstdint>

namespace Render::UninstallDemoFile {
namespace {

constexpr const char* appName = "Cleaner";
constexpr const char* bundleID = "com.example.Cleaner";
constexpr const char* extensionID = "com.example.Cleaner.FinderSync";
constexpr const char* teamID = "K7Q2M9X4PB";
constexpr int removedFiles = 20;
// Counted in units of 2^20 bytes: 486 << 20 is 509,607,936.
constexpr std::int64_t freedBytes = std::int64_t{486} << 20;

// Order matters: row 0 is the cleanup reason and row 1 the uninstall reason, both picked by index
// below.
constexpr Language::TextRow reasons[] = {
    {"Для сборки нужно ~20 ГБ, на диске мало места.", "The build needs ~20 GB, and the disk is low on space.",
     "הבנייה צריכה כ־20 ג״ב, ואין מספיק מקום בדיסק."},
    {"Не открывалась несколько месяцев и занимает много места.", "Not opened for months and takes a lot of space.",
     "לא נפתחה כבר כמה חודשים ותופסת הרבה מקום."},
};

Uninstall::Failure protectedFile(std::string path) {
    Uninstall::Failure failure;
    failure.path = std::move(path);
    failure.kind = Uninstall::Failure::Kind::protected_;
    failure.app = appName;
    return failure;
}

}  // namespace
}  // namespace Render::UninstallDemoFile

namespace Render {

std::vector<Uninstall::Failure> uninstallDemoFailures(const std::string& home) {
    using namespace UninstallDemoFile;
    const std::string sandboxes = Uninstall::libraryOf(home).containers + "/";
    // The second folder name is the team id, a dot and the bundle id:
    // "K7Q2M9X4PB.com.example.Cleaner".
    return {protectedFile(sandboxes + extensionID), protectedFile(sandboxes + teamID + "." + bundleID)};
}

std::string uninstallDemoMessage(AppLanguage language) {
    using namespace UninstallDemoFile;
    // The values follow the placeholders' order: name, file count, freed size.
    const std::string removed =
        UninstallTexts::text("«%1» удалена вместе с файлами: %2. Освобождено %3.", language,
                             {appName, std::to_string(removedFiles), formatByteSize(freedBytes, language)});
    // The "2" is written by hand and has to match the number of failures uninstallDemoFailures
    // returns.
    const std::string kept = UninstallTexts::text("Не удалось удалить: %1 — ниже, что и почему.", language, {"2"});
    return removed + " " + kept;
}

std::string cleanupDemoReason(AppLanguage language) {
    using namespace UninstallDemoFile;
    return Language::fromTable(reasons, reasons[0].ru, language);
}

std::string uninstallDemoReason(AppLanguage language) {
    using namespace UninstallDemoFile;
    return Language::fromTable(reasons, reasons[1].ru, language);
}

}  // namespace Render
