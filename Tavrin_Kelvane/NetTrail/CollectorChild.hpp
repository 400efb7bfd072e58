#pragma once
// One run of the network-trail collector as a child of the application: its command pipe,
// a reader thread that cuts its output into lines, and a watcher thread that reaps it
// through its pidfd. Lines and the exit are told to the given functions on those threads;
// the owner hands them on to its own thread. Both threads end by themselves: the reader at
// the output's end (or when this value goes), the watcher when the child has exited.

#include "Platform/ProcessSpawn.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CollectorChild {
public:
    // How the child ended: its exit status, or the signal that ended it.
    struct Exit {
        bool signaled = false;
        int code = 0;
        friend bool operator==(const Exit&, const Exit&) = default;
    };

    // The longest line taken; a longer one is dropped up to its line feed.
    static constexpr std::size_t lineLimit = 1 << 20;

    // Called on the reader thread with every complete line that arrived in one read, in
    // order, without their line feeds.
    using OnLines = std::function<void(std::vector<std::string> lines)>;
    // Called once, on the watcher thread, after the child was reaped.
    using OnExit = std::function<void(Exit exit)>;

    // Starts the program with these arguments, standard error to /dev/null. Throws
    // ProcessSpawn::SpawnError.
    CollectorChild(const std::filesystem::path& program, std::vector<std::string> arguments, OnLines onLines,
                   OnExit onExit);
    // Stops reading and waits for both threads; a child still running is killed first.
    ~CollectorChild();
    CollectorChild(const CollectorChild&) = delete;
    CollectorChild& operator=(const CollectorChild&) = delete;

    pid_t pid() const { return child_.pid(); }
    bool exited() const { return exited_->load(); }

    // Writes one line and its line feed without waiting: the whole line or nothing. False
    // when the pipe is closed or full, or the child is gone.
    bool send(std::string_view line);
    // Closes the command pipe: the collector's sign to save and exit.
    void closeInput();
    // Signals this very child (never another process that took its pid); false once it
    // has been reaped.
    bool signal(int number);
    // Waits up to `seconds` for the child to exit; whether it has.
    bool waitExited(double seconds) const;

    // Cuts `data` into complete lines after what `pending` holds; what follows the last
    // line feed stays in `pending`. A line over `lineLimit` bytes is dropped whole:
    // `skipping` carries that across reads.
    static std::vector<std::string> cutLines(std::string& pending, bool& skipping, std::string_view data);

private:
    ProcessSpawn::PipedChild child_;
    std::shared_ptr<std::atomic<bool>> exited_ = std::make_shared<std::atomic<bool>>(false);
    int wake_[2] = {-1, -1};  // written once to end the reader
    std::thread reader_;
    std::thread watcher_;
};
