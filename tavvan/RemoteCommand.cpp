// `tavvan remote`: remote access from the command line. It switches remote access on and off
// (on also starts the session host, whose gateway serves the devices), opens a one-time
// pairing, lists paired devices and revokes one by its name or id, and sends a test notice.
// It changes only the shared files of the remote folder; the gateway follows them.

#include "LinkCore/PushMessage.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/UrlText.hpp"
#include "TermCore/Host/TermHostLauncher.hpp"
#include "TermCore/Host/TermHostRefresh.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "VantorCore/Text/AppLanguage.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/RelayOverride.hpp"

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tavvan {

namespace {

// With remote access on, the line ends with the port the running session host listens on:
// what a machine that cannot find this one on the network names after its host
// ("address": "HOST:PORT"). That may differ from the kept port while another program holds
// that one. Without a host nothing listens, and the line says so.
int remoteStatus() {
    const bool on = RemoteIdentity::isEnabled();
    std::string line = std::string(on ? "Remote access on" : "Remote access off") + ", " +
                       std::to_string(RemoteIdentity::devices().size()) + " paired device(s)";
    if (on) {
        const std::string socket = Term::TermPaths::socketPath();
        const std::optional<Term::TermHostRefresh::ProbeAnswer> host = Term::TermHostRefresh::probe(socket, 5.0);
        if (host && host->listenPort) line += ", port " + std::to_string(*host->listenPort);
        else if (!host && !Term::TermHostLauncher::answers(socket)) line += " (the host is not running)";
    }
    printLine(line + ".");
    return 0;
}

int remoteOn(const CommandLine& line) {
    RemoteIdentity::setEnabled(true);
    const std::string cli = ownProgramPath(line);
    if (!cli.empty()) Term::TermHostLauncher::ensureRunning(cli, Term::TermPaths::socketPath(), 5.0);
    printLine("Remote access on (" + RemoteIdentity::deviceName() + ").");
    return 0;
}

int remoteOff() {
    RemoteIdentity::setEnabled(false);
    printLine("Remote access off.");
    return 0;
}

int remotePair() {
    Remote::PairingInfo pairing;
    try {
        pairing = RemoteIdentity::newPairing();
    } catch (const RemoteIdentity::Error& e) {
        printError(std::string("remote pair: ") + e.what());
        return 1;
    }
    printLine(pairing.link());
    printLine("code " + pairing.code + ", valid 10 minutes, once");
    return 0;
}

// What `devices` shows and `revoke` takes besides the name: the first 8 hexadecimal digits
// of the device's public key. Names come from the devices' hosts, so several may share one.
std::string shortID(const RemoteIdentity::Device& device) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : device.key.raw.substr(0, 4)) {
        id += digits[b >> 4];
        id += digits[b & 0xf];
    }
    return id;
}

int remoteDevices() {
    const std::vector<RemoteIdentity::Device> paired = RemoteIdentity::devices();
    if (paired.empty()) {
        printLine("No paired devices.");
        return 0;
    }
    std::set<std::string> notified;
    for (const PushNotifier::Registration& r : PushNotifier::registrations()) notified.insert(r.first);
    for (const RemoteIdentity::Device& device : paired) {
        std::string text = device.name + "  added " + localTime(device.added, "%Y-%m-%d %H:%M");
        if (device.lastSeen) text += "  last seen " + localTime(*device.lastSeen, "%Y-%m-%d %H:%M");
        if (notified.count(device.id())) text += "  notifications on";
        printLine(text + "  id " + shortID(device));
    }
    return 0;
}

// NAME is a device's name or its id. Anything that could mean more than one device revokes
// none: a phone and a Mac of one host share its name, and a paired peer chooses its own.
int remoteRevoke(const std::vector<std::string>& words) {
    std::string name;
    for (std::size_t i = 3; i < words.size(); ++i) name += (name.empty() ? "" : " ") + words[i];
    std::vector<RemoteIdentity::Device> meant;
    std::size_t named = 0;
    for (const RemoteIdentity::Device& device : RemoteIdentity::devices()) {
        if (name.empty()) break;
        const bool byName = device.name == name;
        named += byName;
        if (byName || shortID(device) == name) meant.push_back(device);
    }
    if (meant.empty()) {
        printLine("No device named " + name + ".");
        return 1;
    }
    if (meant.size() > 1) {
        if (named == meant.size())
            printLine(std::to_string(named) + " devices are named " + name + ": revoke one by its id (tavvan remote devices).");
        else
            printLine(std::to_string(meant.size()) + " devices go by " + name + " as a name or an id: none was revoked (tavvan remote devices).");
        return 1;
    }
    RemoteIdentity::revoke(meant.front().id());
    printLine("Revoked " + name + ".");
    return 0;
}

PushMessage remoteTestNotice(AppLanguage language) {
    std::string body;
    switch (language) {
    case AppLanguage::en: body = "Test from the Mac: notifications arrive."; break;
    case AppLanguage::ru: body = "Проверка с Mac: уведомления приходят."; break;
    case AppLanguage::he: body = Language::rtlMarked("בדיקה מה-Mac: ההתראות מגיעות."); break;
    }
    return PushMessage{"test", "Tavrin Kelvane", std::move(body), std::nullopt, std::nullopt};
}

int remoteNotifyTest() {
    std::mutex m;
    std::condition_variable done;
    std::optional<std::size_t> sent;
    PushNotifier::sendCounted("test", std::nullopt, {}, remoteTestNotice, [&](std::size_t n) {
        std::lock_guard lock(m);
        sent = n;
        done.notify_all();
    });
    std::unique_lock lock(m);
    done.wait(lock, [&] { return sent.has_value(); });
    if (*sent > 0) {
        printLine("Sent to " + std::to_string(*sent) + " iPhone(s).");
        return 0;
    }
    printLine("Nothing sent: remote access off, no iPhone with notifications on, or the relay refused.");
    return 1;
}

}  // namespace

int remoteCommand(const CommandLine& line) {
    applyRelayOverride();
    const std::vector<std::string>& words = line.arguments();
    const std::string word = words.size() > 2 ? words[2] : "status";
    if (word == "on") return remoteOn(line);
    if (word == "off") return remoteOff();
    if (word == "pair") return remotePair();
    if (word == "devices") return remoteDevices();
    if (word == "revoke") return remoteRevoke(words);
    if (word == "notify-test") return remoteNotifyTest();
    // Both need the TLS and crypto libraries: the session host's program runs them.
    if (word == "dump" || word == "update") return termHostExecCommand(line);
    return remoteStatus();
}

}  // namespace tavvan
