#include "Tavrin_Kelvane/Render/ScratchRoot.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace Render {

namespace {

// The write end the signal handler tells the watcher through; set while a root exists.
int signalPipe = -1;

void onSignal(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    if (signalPipe >= 0) [[maybe_unused]] ssize_t n = ::write(signalPipe, &number, 1);
}

std::filesystem::path temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("/tmp");
}

}  // namespace

std::filesystem::path freshFolder(const std::filesystem::path& parent, const std::string& prefix) {
    std::string text = (parent / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw RenderError("cannot make a folder in " + parent.string() + ": " + std::strerror(errno));
    return std::filesystem::path(buffer.data());
}

ScratchRoot::ScratchRoot() {
    path_ = freshFolder(temporaryFolder(), "kelvane-render-");
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        throw RenderError(std::string("cannot watch for signals: ") + std::strerror(errno));
    }
    signalPipe = wake_[1];
    // The folder goes before the process ends on a signal; a byte of 0 ends the watcher.
    watcher_ = std::thread([read = wake_[0], root = path_] {
        unsigned char signal = 0;
        while (true) {
            const ssize_t n = ::read(read, &signal, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || signal == 0) return;
            // The run goes on writing into the folder meanwhile: what it adds while the
            // folder is taken apart is taken in the next round.
            for (int round = 0; round < 100; ++round) {
                std::error_code ignored;
                std::filesystem::remove_all(root, ignored);
                if (!std::filesystem::exists(std::filesystem::symlink_status(root, ignored))) break;
            }
            ::_exit(128 + signal);
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

ScratchRoot::~ScratchRoot() {
    const unsigned char stop = 0;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &stop, 1);
    if (watcher_.joinable()) watcher_.join();
    signalPipe = -1;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
    ::close(wake_[0]);
    ::close(wake_[1]);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace Render
