#pragma once
// One shell on a pseudo-terminal inside the host: its screen copy, its command marks,
// the command it keeps running, and its input waiting for the terminal to take it.
// Lives on the host's loop thread.

#include "Platform/Clock.hpp"
#include "TermCore/Host/ShellProcess.hpp"
#include "TermCore/Host/TermHost.hpp"
#include "TermCore/Host/TerminalReader.hpp"
#include "TermCore/Screen/ScreenMirror.hpp"

#include <memory>
#include <optional>
#include <string>

namespace Term {

class TermHost::Session {
public:
    struct Running {
        std::string command;
        std::optional<std::string> claude;
        Date seen;
        std::optional<std::int32_t> exitCode;
    };

    Session(TermHost& host, std::string id, int cols, int rows, std::string cwd);
    // Stops watching and closes the terminal and the pidfd; the shell is not signalled.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the shell and watches its terminal and its end. Throws TermHostError.
    void begin(const ShellProcess::Start& start);

    // Input from a client: the interrupt keys clear `running`; the bytes are queued for
    // the terminal, or dropped whole when more than maxPendingInput would wait.
    void input(const std::string& bytes);
    // Queues bytes for the terminal (typed commands); false when dropped.
    bool write(const std::string& bytes);
    // Types `pendingCommand` once.
    void typePending();
    // The foreground process group of the terminal; 0 or less when none.
    pid_t foregroundGroup() const;
    // A program other than the shell is in the foreground.
    bool foregroundIsProgram() const;
    void resize(int cols, int rows);
    pid_t pid() const { return process_.pid; }
    std::size_t pendingInput() const { return pending_.size() - pendingOffset_; }

    const std::string id;
    const Date created;
    int cols;
    int rows;
    int clients = 0;
    std::unique_ptr<ScreenMirror> mirror;
    std::optional<std::string> oscTitle;
    std::optional<std::string> fixedTitle;
    std::string cwd;
    std::optional<Date> commandStart;
    std::optional<std::string> commandLine;
    std::optional<std::string> startCommand;
    bool dirty = true;
    std::optional<std::string> pendingCommand;
    std::optional<std::string> lastCommand;
    std::optional<Running> running;
    std::optional<std::string> keep;
    bool keptRunning = false;
    Date keptStart;
    double keepDelay = 5.0;
    std::optional<Date> restartAt;
    bool hostTyped = false;
    bool usesMarks = false;
    Date lastInput;
    Date lastInterrupt;

private:
    void readable(std::uint32_t events);
    // Sends on what the reader has read; stops reading at the terminal's end.
    void takeOutput();
    // What is left once the shell has ended: the reader's, then the terminal's own.
    void drainOutput();
    void stopReading();
    void output(std::string_view chunk);
    void flushInput();
    void watchTerminal();
    void exited();

    TermHost& host_;
    ShellProcess process_;
    bool terminalOpen_ = false;  // still read: no EIO seen
    bool writesWatched_ = false;
    std::shared_ptr<TerminalReader::Feed> feed_;
    std::string taken_;  // the reader's last batch, its storage kept for the next
    std::string pending_;
    std::size_t pendingOffset_ = 0;
};

}  // namespace Term
