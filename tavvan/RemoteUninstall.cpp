/*
 * Moves an installed app and its related files to the Trash for a paired device. The requested
 * path must match an entry of a fresh app listing, which supplies the name and bundle id for the
 * later steps. Refusals come first, then the app's processes are ended, and only then are
 * leftovers gathered and files moved. Success is judged by whether the app's own path was trashed;
 * other failures are stored for a later try and counted in the answer.
 */
#include "VantorCore/Actions/QuitWatch.hpp"
#include "VantorCore/Actions/RunningApp.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "tavvan/RemoteAnswers.hpp"
#include "tavvan/RunningCopy.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace RemoteServices {

namespace {

// The same limit goes to the app listing and to the search for leftovers.
constexpr double listingLimit = 20;

// The app's running copies: its processes whose parent does not run from it too, as an
// app stands for itself in the running apps; their helpers are left to the sweep below.
std::vector<RunningCopy> runningCopies(const std::string& path) {
    // A process counts as a copy when its parent is not in this list. If 40 has parent 1 and 41
    // has parent 40, only 40 is kept. One that can no longer be read is passed over. The start
    // ticks are stored with the pid because a pid alone may later belong to another process.
    const std::vector<std::int32_t> pids = Uninstall::processes(path);
    std::vector<RunningCopy> copies;
    for (std::int32_t pid : pids)
        if (std::optional<ProcessReading> reading = ProcessTable::basic(pid);
            reading && std::find(pids.begin(), pids.end(), reading->ppid) == pids.end())
            copies.push_back({pid, reading->startTicks});
    std::sort(copies.begin(), copies.end());
    return copies;
}

// Kills the running copies and gives them up to 3 s to go; then every process of the
// app, those without a window of their own too.
void endApp(const std::string& path, const std::vector<RunningCopy>& copies) {
    for (const RunningCopy& copy : copies) (void)RunningApp::forceTerminate(copy.pid, copy.startTicks);
    // A steady clock keeps the limit at 3 seconds even if the system time is changed meanwhile.
    // The loop ends as soon as the last copy is gone, and with no copies it does not wait at all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto alive = [](const RunningCopy& c) { return QuitWatch::isAlive(c.pid, c.startTicks); };
    while (std::any_of(copies.begin(), copies.end(), alive) && std::chrono::steady_clock::now() < deadline) pauseFor(0.2);
    // The list is read again, since helpers may have outlived the copies or started after the
    // first reading.
    for (std::int32_t pid : Uninstall::processes(path))
        if (std::optional<ProcessReading> reading = ProcessTable::basic(pid))
            (void)RunningApp::forceTerminate(pid, reading->startTicks);
    if (!copies.empty()) pauseFor(0.5);
}

// run.trashed must not be empty, or the unsigned subtraction would wrap to a huge count; uninstall
// calls this only after finding the app itself there. With three trashed paths the text speaks of
// 2 related items, with two of "1 related item".
RemoteResult removedAnswer(const std::string& name, const Uninstall::Result& run, std::size_t kept) {
    const std::size_t related = run.trashed.size() - 1;
    std::string english = name, russian = name, hebrew = name;
    if (related >= 1) {
        const std::string k = std::to_string(related);
        english += " and " + k + " related item" + (related == 1 ? "" : "s");
        russian += " и связанные файлы (" + k + ")";
        hebrew += " וקבצים קשורים (" + k + ")";
    }
    english += " moved to the Trash. " + sizeText(run.bytes, false) + " is freed once the Trash is emptied.";
    russian += " в Корзине. " + sizeText(run.bytes, true) + " освободится после очистки Корзины.";
    hebrew += " בפח. " + sizeText(run.bytes, false) + " יתפנו אחרי ריקון הפח.";
    if (kept >= 1) {
        const std::string n = std::to_string(kept);
        english += " Not removed: " + n + " — see Uninstall on the Mac.";
        russian += " Не удалось удалить: " + n + " — подробности в «Удалении» на Mac.";
        hebrew += " לא הוסרו: " + n + " — פרטים ב\"הסרת יישום\" ב-Mac.";
    }
    return result(true, english, russian, hebrew);
}

}  // namespace

RemoteResult uninstall(const std::string& path, bool quitFirst, const UninstallPlaces& places) {
    // The product itself is never removed from afar, whatever the listing says of it.
    if (SelfUpdate::kelvane(path))
        return result(false, "Tavrin Kelvane cannot remove itself from the iPhone", "Tavrin Kelvane не удаляет сам себя с iPhone",
                      "Tavrin Kelvane לא מסיר את עצמו מה-iPhone");
    // The path must equal a listed one character for character, so a request naming some other
    // folder ends at "No such app" before any process or file is touched.
    std::vector<Uninstall::App> apps = Uninstall::installedApps(false, listingLimit, places.home, places.roots, places.sources);
    auto found = std::find_if(apps.begin(), apps.end(), [&](const Uninstall::App& a) { return a.path == path; });
    if (found == apps.end())
        return result(false, "No such app is installed on this Mac", "Такая программа не установлена на этом Mac",
                      "יישום כזה לא מותקן ב-Mac הזה");
    // A copy, because the entry is erased from the list below while the app's name and path are
    // needed until the end.
    const Uninstall::App app = *found;
    // A second check, by bundle id, also stops the product at a path the first check did not
    // recognise, and other protected ids with it. An app without an id passes on.
    if (app.bundleID && (*app.bundleID == SelfUpdate::bundleID || Uninstall::isProtectedBundleID(*app.bundleID)))
        return result(false, "Tavrin Kelvane cannot remove itself from the iPhone", "Tavrin Kelvane не удаляет сам себя с iPhone",
                      "Tavrin Kelvane לא מסיר את עצמו מה-iPhone");

    // Without quitFirst a running app is refused here, while its processes and files are still as
    // they were.
    const std::vector<RunningCopy> copies = runningCopies(app.path);
    if (!copies.empty() && !quitFirst)
        return result(false, app.name + " is running: quit it first", app.name + " запущена: сначала закройте её",
                      app.name + " פועל: סגרו אותו קודם");
    endApp(app.path, copies);

    // The search for leftovers gets the list of the other installed apps, without the one that is
    // going away. Finds marked byName are not handed to the removal and stay where they are.
    apps.erase(found);
    std::vector<std::string> leftovers;
    for (const Uninstall::Leftover& leftover : Uninstall::leftovers(app, apps, true, listingLimit, places.home))
        if (!leftover.byName) leftovers.push_back(leftover.path);
    const Uninstall::Result run = Uninstall::run(app.path, leftovers, "owner", "iPhone", false, places.home, places.roots, true, {},
                                                places.sources);

    // Errors alone do not mean failure: if the app went to the Trash and one leftover did not, the
    // answer is still a success that mentions 1 item not removed. Only the first error is quoted
    // when the app itself stayed.
    if (std::find(run.trashed.begin(), run.trashed.end(), app.path) == run.trashed.end()) {
        const std::string error = run.errors.empty() ? std::string() : run.errors.front();
        return result(false, app.name + " was not removed. " + error, app.name + " не удалена. " + error,
                      app.name + " לא הוסר. " + error);
    }
    // Failures of kind gone or refused are neither counted nor stored. With one gone and two of
    // other kinds, the answer says 2.
    std::vector<Uninstall::Failure> kept;
    for (const Uninstall::Failure& failure : run.failures)
        if (failure.kind != Uninstall::Failure::Kind::gone && failure.kind != Uninstall::Failure::Kind::refused)
            kept.push_back(failure);
    // Kept for the uninstaller on this machine to try again.
    if (!kept.empty()) (void)Uninstall::changeFailures({}, kept);
    return removedAnswer(app.name, run, kept.size());
}

}  // namespace RemoteServices
