/*
 * Looks for a newer release of the product, prepares it beside the installed copy and swaps it in
 * at a paired device's request. installUpdate chooses the copy, takes a lock and reads the copy
 * again; checkAndStage then reports through an Outcome, and only a ready one goes on to
 * installReady. Running programs are asked to quit only after the new copy has been staged, so a
 * failed download or check does not disturb them. The swap comes after all of them have exited.
 */
#include "Platform/FileLock.hpp"
#include "VantorCore/Actions/QuitWatch.hpp"
#include "VantorCore/Actions/RunningApp.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Updates/Rename.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"
#include "tavvan/RemoteAnswers.hpp"
#include "tavvan/RunningCopy.hpp"

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace RemoteServices {

namespace {

const std::string productName = "Tavrin Kelvane";

// What the check and the preparation came to.
struct Outcome {
    // The kind tells which other fields are filled: text for unreachable and failed, release for
    // failed and ready, staged only for ready. An untouched Outcome means there is nothing newer.
    enum Kind { upToDate, unreachable, failed, ready };
    Kind kind = upToDate;
    std::string text;  // the error's description
    SelfUpdate::Release release;
    std::string staged;
};

// The version is empty when the failure comes before a release is known, as with the lock; the
// product is then named alone.
RemoteResult failedAnswer(const std::string& version, const std::string& text) {
    const std::string name = version.empty() ? productName : productName + " " + version;
    return result(false, name + " was not installed: " + text, name + " не установлен: " + text, name + " לא הותקן: " + text);
}

// The installed copy at `path`: its versions from its desktop entry, "0" when missing.
SelfUpdate::Installed copyAt(const std::string& path, const SelfUpdate::Product& product) {
    SelfUpdate::Installed copy{path, "0", "0"};
    if (std::optional<DesktopEntry::Entry> entry = SelfUpdate::releaseEntry(path, product)) {
        if (std::string v = SelfUpdate::entryValue(*entry, "X-CFBundleShortVersionString"); !v.empty()) copy.version = v;
        if (std::string b = SelfUpdate::entryValue(*entry, "X-CFBundleVersion"); !b.empty()) copy.build = b;
    }
    return copy;
}

// Separates two kinds of trouble: an exception from the check means unreachable, one from the
// preparation means failed. Both become values here, so the caller handles them in one switch.
Outcome checkAndStage(const SelfUpdate::Product& product, const SelfUpdate::Installed& copy, const UpdateSource& source) {
    Outcome outcome;
    // With no feed there is nothing to ask, so this ends before the check.
    if (product.feed.empty()) return {Outcome::unreachable, "this build names no update feed", {}, {}};
    std::optional<SelfUpdate::Release> release;
    try {
        // A fetch function supplied by the caller replaces the live one.
        release = SelfUpdate::check(product, copy.version, copy.build, source.fetch ? source.fetch : AppUpdates::live(source.http),
                                    source.settings);
    } catch (const std::exception& e) {
        return {Outcome::unreachable, e.what(), {}, {}};
    }
    // No release found: the outcome still has its initial kind, upToDate.
    if (!release) return outcome;
    try {
        outcome.staged = SelfUpdate::prepare(*release, product, copy, [](SelfUpdate::Step) {}, source.settings, source.http);
        outcome.kind = Outcome::ready;
    } catch (const std::exception& e) {
        outcome.kind = Outcome::failed;
        outcome.text = e.what();
    }
    // Set after a failed preparation too, so that the answer can name the version that was not
    // installed.
    outcome.release = *release;
    return outcome;
}

// This user's running programs of the product from the installed copy, lowest pid
// first; the session host and the tool (which answer the request) are not among them.
std::vector<RunningCopy> productCopies(const std::string& installedPath, const SelfUpdate::Product& product) {
    // The installed path can be a link, so it is resolved to the real folder before the processes
    // running from it are sought. If it cannot be resolved, no copies are reported.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(installedPath, error);
    std::vector<RunningCopy> copies;
    if (error) return copies;
    for (std::int32_t pid : Uninstall::processes(folder.string())) {
        // This process may run from the same folder, and ending it would cut off the answer.
        if (pid == ::getpid()) continue;
        std::optional<ProcessReading> reading = ProcessTable::basic(pid);
        if (!reading) continue;
        std::error_code ignored;
        // The executable's file name tells the product's program from others in the folder. An
        // unreadable link yields an empty path, whose name does not match, so that process is
        // passed over.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored);
        if (exe.filename() != product.fileName) continue;
        copies.push_back({pid, reading->startTicks});
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

// Expects a staged release. Everything that can stop the install here, a program that stays open
// or a swap that throws, returns before the success is logged.
RemoteResult installReady(const SelfUpdate::Product& product, const SelfUpdate::Installed& copy, const Outcome& outcome,
                          const std::string& via, const UpdateSource& source) {
    const std::string& version = outcome.release.version;
    const std::vector<RunningCopy> copies = productCopies(copy.path, product);
    // All copies are asked before the first is waited for, so they close side by side. The
    // patience applies to each wait in turn: with two copies the waits can add up to twice
    // quitPatience.
    for (const RunningCopy& running : copies) (void)RunningApp::terminate(running.pid, running.startTicks);
    for (const RunningCopy& running : copies) {
        // The first copy that stays open ends the install, and the installed copy has not been
        // touched by then.
        if (QuitWatch::waitExit(running.pid, running.startTicks, source.quitPatience)) continue;
        VantorStore::log({Clock::now(), "vantor", "quit_ignored", running.pid, productName, "self-update · " + via});
        return result(false,
                      productName + " on the Mac did not quit (a window is probably waiting for an answer). Install " +
                          version + " from its menu.",
                      productName + " на Mac не закрылся (наверное, ждёт ответа в своём окне). Установите " + version +
                          " из его меню.",
                      productName + " ב-Mac לא נסגר (כנראה מחכה לתשובה בחלון שלו). התקינו את " + version +
                          " מהתפריט שלו.");
    }
    std::error_code error;
    // Remembered before the swap, because a changed link target is the sign below that the new
    // copy is in place.
    const std::filesystem::path before = std::filesystem::read_symlink(copy.path, error);
    try {
        // The copies have ended by now, so the swap waits for no process.
        SelfUpdate::swap(copy.path, outcome.staged, 0, true, product);
    } catch (const std::exception& e) {
        return failedAnswer(version, e.what());
    }
    // The swap's own process moves the link; a request waiting for this one's lock then
    // finds the new copy.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls until the link points elsewhere or ten seconds have passed. The answer follows in
    // either case, which is why it says the version "is going in" and not that it is installed.
    while (std::filesystem::read_symlink(copy.path, error) == before && std::chrono::steady_clock::now() < until)
        pauseFor(0.05);
    VantorStore::log({Clock::now(), "owner", "self_update", 0, productName, copy.version + " → " + version + " · " + via});
    return result(true, productName + " " + version + " is going in; the Mac reconnects in about a minute",
                  productName + " " + version + " устанавливается; Mac снова будет на связи примерно через минуту",
                  productName + " " + version + " בהתקנה; ה-Mac יחזור להיות זמין בעוד כדקה");
}

}  // namespace

// With appPath the given copy is updated; otherwise one is looked for under source.roots. The text
// in via only marks the log entries.
RemoteResult installUpdate(const std::optional<std::string>& appPath, const std::string& via, const UpdateSource& source) {
    const SelfUpdate::Product product = SelfUpdate::Product::vantor(source.settings)
                                            .value_or(SelfUpdate::Product{productName, SelfUpdate::bundleID, "",
                                                                          Rename::oldName, Rename::newAppFile});
    // copyAt always yields a copy, so the "not installed" answer below can come only from the
    // search.
    std::optional<SelfUpdate::Installed> copy;
    if (appPath) copy = copyAt(*appPath, product);
    else copy = SelfUpdate::installed(product, source.roots);
    if (!copy)
        return result(false, productName + " is not installed in /opt or ~/.local/opt on this Mac",
                      productName + " не установлен в /opt или ~/.local/opt на этом Mac",
                      productName + " לא מותקן ב-/opt או ב-~/.local/opt ב-Mac הזה");

    // One install at a time: a second request waits here and then reads the copy the first
    // one put in.
    std::optional<Files::FileLock> lock;
    // The lock object lives until this function returns, so it covers the check, the staging and
    // the swap. A lock that cannot be taken ends the request before any of them.
    if (std::optional<std::string> folder = SelfUpdate::cacheFolder(product)) {
        try {
            lock = Files::FileLock::acquire(*folder + ".install.lock");
        } catch (const std::exception& e) {
            return failedAnswer("", e.what());
        }
        // The copy read before the wait may be outdated: if another request has just installed the
        // new version, comparing with the old one would install it twice. Should the search find
        // nothing now, the earlier reading is kept.
        if (!appPath) copy = SelfUpdate::installed(product, source.roots).value_or(*copy);
        else copy = copyAt(*appPath, product);
    }

    const Outcome outcome = checkAndStage(product, *copy, source);
    // Used only in the text for an unreachable server; a configured host is named, otherwise a
    // general phrase stands in.
    const std::string host = source.settings.updateHost.empty() ? std::string("the update server") : source.settings.updateHost;
    // Every kind but ready returns from inside the switch, so the code after it can count on a
    // staged copy and a known release. Being up to date counts as success.
    switch (outcome.kind) {
    case Outcome::unreachable:
        return result(false, host + " did not answer: " + outcome.text, host + " не ответил: " + outcome.text,
                      host + " לא ענה: " + outcome.text);
    case Outcome::failed:
        return failedAnswer(outcome.release.version, outcome.text);
    case Outcome::upToDate:
        return result(true, productName + " on the Mac is up to date (" + copy->version + ")",
                      productName + " на Mac уже последней версии (" + copy->version + ")",
                      "ב-Mac כבר מותקנת הגרסה האחרונה של " + productName + " (" + copy->version + ")");
    case Outcome::ready:
        break;
    }
    return installReady(product, *copy, outcome, via, source);
}

}  // namespace RemoteServices
