/*
 * Plays named sounds by running outside players on a serial queue, with a beep when they fail.
 * play() only translates the name and queues a job; the job looks the player up, runs it and
 * counts itself off. The count and the queue pointer are shared between callers and jobs under one
 * mutex, and the options stay constant after construction.
 */
#include "Tavrin_Kelvane/Sound/ThemeSounds.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/WorkQueue.hpp"

#include <QApplication>

#include <cstdlib>
#include <mutex>

namespace ThemeSounds {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> systemSoundFolders() {
    std::vector<fs::path> folders{Paths::dataHome() / "sounds"};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view rest = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // Empty and relative entries are passed over: "/a::b:/c" adds /a/sounds and /c/sounds.
        if (!dir.empty() && dir.front() == '/') folders.push_back(fs::path(dir) / "sounds");
    }
    return folders;
}

// Called from the players' queue, so the beep is posted to the application's thread; without an
// application there is none.
void guiBeep() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

// At most this many sounds wait for the players; later ones are dropped.
constexpr int mostWaiting = 4;

class Player final : public SoundSink {
public:
    explicit Player(Options options) : options_(std::move(options)) {}

    void play(std::string_view name) override {
        std::lock_guard hold(mutex_);
        // A sound counts until its job ends, so the one playing is among the four: with three
        // queued behind it, the next is dropped.
        if (waiting_ >= mostWaiting) return;
        // The queue's thread starts with the first sound.
        if (!queue_) queue_ = std::make_unique<SerialQueue>("vantor.sounds");
        ++waiting_;
        // The name is turned into a string of its own before queueing, because the caller's view
        // may be gone when the job runs.
        queue_->async([this, sound = freedesktopName(name)] {
            if (!played(sound)) options_.beep();
            std::lock_guard done(mutex_);
            --waiting_;
        });
    }

    ~Player() override {
        // What is still queued plays before the options go.
        std::unique_ptr<SerialQueue> queue;
        {
            std::lock_guard hold(mutex_);
            // Only the move happens under the lock. The queue is destroyed after the inner block,
            // since its jobs take the same mutex to count themselves off and could not finish
            // while it was held.
            queue = std::move(queue_);
        }
    }

private:
    // Only an exit status of 0 counts as played. When the first player fails the second gets its
    // own time limit, so one sound can take up to twice options_.seconds.
    bool played(const std::string& sound) const {
        const std::string path = options_.searchPath();
        const std::string canberra = ProgramPath::find("canberra-gtk-play", path.c_str());
        if (!canberra.empty() &&
            Bounded::run(canberra, {"-i", sound, "-d", "Tavrin Kelvane"}, options_.seconds).status == 0)
            return true;
        const std::string paplay = ProgramPath::find("paplay", path.c_str());
        if (paplay.empty()) return false;
        // This player takes a file rather than a sound's name, so the theme is searched here.
        const std::optional<fs::path> file = themeFile(sound, options_.soundFolders());
        return file && Bounded::run(paplay, {"--", file->string()}, options_.seconds).status == 0;
    }

    const Options options_;
    std::mutex mutex_;
    std::unique_ptr<SerialQueue> queue_;
    int waiting_ = 0;
};

}  // namespace

std::string freedesktopName(std::string_view name) {
    if (name == "Tink") return "message";
    if (name == "Funk") return "dialog-warning";
    return "bell";
}

// The folder outranks the extension: a .wav in the first folder is taken before an .oga in the
// second. The error_code overload makes an unreadable folder count as a miss instead of throwing.
std::optional<fs::path> themeFile(const std::string& name, const std::vector<fs::path>& soundFolders) {
    for (const fs::path& folder : soundFolders) {
        for (const char* extension : {".oga", ".ogg", ".wav"}) {
            const fs::path file = folder / "freedesktop" / "stereo" / (name + extension);
            std::error_code error;
            if (fs::is_regular_file(file, error)) return file;
        }
    }
    return std::nullopt;
}

// Fills in each function left empty, so the player can call all three without a check.
std::shared_ptr<SoundSink> sink(Options options) {
    if (!options.searchPath)
        options.searchPath = [] {
            // Read at every sound rather than once; an unset variable becomes an empty path, as a
            // string cannot be built from null.
            const char* path = std::getenv("PATH");
            return std::string(path ? path : "");
        };
    if (!options.soundFolders) options.soundFolders = systemSoundFolders;
    if (!options.beep) options.beep = guiBeep;
    return std::make_shared<Player>(std::move(options));
}

}  // namespace ThemeSounds
