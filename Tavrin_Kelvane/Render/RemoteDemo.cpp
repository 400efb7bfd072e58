/*
 * Builds the demonstration state as a chain of writes that each rely on the ones before. The
 * connector steps share the sign-in "r1": it is left pending, refused twice and then granted under
 * a key that the recorded call uses again. The device steps are tied by name instead: step 5 pairs
 * the devices, and steps 6 and 7 look them up and write nothing when the name is not found. A step
 * number above 7 matches no case and changes nothing.
 */
#include "Tavrin_Kelvane/Render/RemoteDemo.hpp"

#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "LinkCore/Watchdog.hpp"
#include "Platform/Paths.hpp"
#include "Tavrin_Kelvane/Render/DemoDevices.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"

#include <chrono>

namespace Render::RemoteDemo {

namespace remoteDemoFile {
namespace {

using namespace std::chrono_literals;

// The devices' key bytes, apart from each other and from the power pages' phone.
constexpr char macByte = 0x41;
constexpr char phoneByte = 0x42;
// The key ties a recorded call to its connection, so addGrant and recordCall must be given the
// same one.
constexpr const char* firstGrant = "4f1a9c0e7b2d5836";
constexpr const char* secondGrant = "b86e21d4f0a97c35";

ClaudeRemote::Approval approval(const char* id, const char* client, const char* redirect, Date now) {
    return ClaudeRemote::Approval{id, client, redirect, now};
}

// The watchdog's record as a check-in the relay took `lastCheckIn` leaves it: armed. The
// check-in itself is made and dropped; nothing is posted.
void writeWatchdogRecord(Date lastCheckIn) {
    Watchdog::Seams seams;
    seams.now = [lastCheckIn] { return lastCheckIn; };
    // The callback is dropped along with the message, so no answer ever comes back through it; the
    // success is noted by hand below.
    seams.post = [](const std::string&, const std::optional<std::string>&, const PushNotifier::Filter&,
                    const PushNotifier::Builder&, PushNotifier::Posted) {};
    Watchdog watchdog(std::move(seams));
    if (watchdog.checkIn()) watchdog.noteWatchOk(1);
}

}  // namespace
}  // namespace remoteDemoFile

void writeStep(std::size_t step) {
    using namespace remoteDemoFile;
    // One reading of the clock serves the whole step, so its times keep exact distances: at
    // 12:00:00 the call of step 4 falls at 11:55:00 and the check-in of step 7 at 11:59:20.
    const Date now = Clock::now();
    switch (step) {
    case 0: {
        ClaudeRemote::Settings settings;
        settings.enabled = true;
        settings.folders = std::vector<std::string>{(Paths::home() / "Projects").string()};
        settings.writeFiles = true;
        settings.commands = true;
        settings.ownerSessions = false;
        ClaudeRemote::saveSettings(settings);
        break;
    }
    case 1: ClaudeRemote::setConnectWindowEnd(now + 600s); break;
    case 2:
        ClaudeRemote::setPendingApproval(approval("r1", "Claude", ClaudeRemote::serviceDomain, now));
        // The verdict carries the id of the pending approval, which is how the two belong
        // together.
        ClaudeRemote::writeOutcome(ClaudeRemote::Outcome{"r1", false, 2});
        break;
    case 3:
        ClaudeRemote::writeOutcome(ClaudeRemote::Outcome{"r1", false, 0});
        ClaudeRemote::setPendingApproval(std::nullopt);
        break;
    case 4:
        // Clearing what step 3 already cleared costs nothing and keeps this step's result
        // independent of it.
        ClaudeRemote::setPendingApproval(std::nullopt);
        ClaudeRemote::writeOutcome(std::nullopt);
        ClaudeRemote::setConnectWindowEnd(std::nullopt);
        ClaudeRemote::addGrant(firstGrant, approval("r1", "Claude", ClaudeRemote::serviceDomain, now));
        ClaudeRemote::addGrant(secondGrant, approval("r2", "Claude Code", "127.0.0.1:52704", now));
        ClaudeRemote::recordCall(firstGrant, "run_command", now - 300s);
        break;
    case 5:
        RemoteIdentity::setEnabled(true);
        DemoDevices::pair("MacBook Air", macByte);
        DemoDevices::pair("iPhone", phoneByte);
        if (const std::optional<std::string> mac = DemoDevices::firstNamed("MacBook Air")) RemoteIdentity::setScreen(*mac, true);
        break;
    case 6:
        if (const std::optional<std::string> mac = DemoDevices::firstNamed("MacBook Air")) {
            RemoteIdentity::setRunner(*mac, true);
            RemoteIdentity::setIdleMinutes(15);
        }
        break;
    case 7:
        if (const std::optional<std::string> phone = DemoDevices::firstNamed("iPhone")) {
            // The watchdog flag has to be set before the registration is handed over.
            RemotePushRegistration pushes = DemoDevices::phonePushes();
            pushes.watchdog = true;
            PushNotifier::registerDevice(pushes, *phone);
            writeWatchdogRecord(now - 40s);
        }
        break;
    }
}

}  // namespace Render::RemoteDemo
