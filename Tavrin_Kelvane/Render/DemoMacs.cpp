/*
 * Builds three peers with generated keys, gives each a fixed state and, where it is connected, a
 * fixed status, then hands them to MyMacs as a preview. The statuses are plain values set here,
 * with dates counted back from the given moment, and none is measured on a real machine.
 */
#include "Tavrin_Kelvane/Render/DemoMacs.hpp"

#include "Platform/Crypto.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"

#include <QCoreApplication>

#include <string>
#include <vector>

namespace Render {

namespace {

using MacKind = Remote::MacPeer::State::Kind;

// Marks the app as quittable in every case; only `ai` varies, and it is false unless the caller
// passes true.
RemoteApp app(const char* name, const char* path, std::int32_t pid, double cpu, std::int64_t memoryMB, bool ai = false) {
    RemoteApp made;
    made.name = name;
    made.bundlePath = path;
    made.pid = pid;
    made.cpu = cpu;
    made.memoryMB = memoryMB;
    made.quittable = true;
    made.ai = ai;
    return made;
}

RemoteStatus studio(Date now) {
    RemoteStatus s;
    s.date = now - std::chrono::seconds(3);
    s.macName = "Mac Studio";
    s.level = "busy";
    s.reasons = {"CPU is busy"};
    // The same reason as in `reasons`, in Russian; change the two together.
    s.reasonsRu = std::vector<std::string>{"Процессор занят"};
    s.health = 96;
    s.cpu = 0.68;
    s.cores = 12;
    // Kept in line with the load: 12 cores × (1 − 0.68) = 3.84, shown as 3.8. The Air follows the
    // same sum, 8 × 0.88 = 7.04, shown as 7.
    s.freeCores = 3.8;
    s.memoryUsed = 41.5;
    s.memoryTotal = 64;
    s.pressure = "normal";
    s.diskFree = 620;
    s.diskTotal = 1000;
    s.cpuCelsius = 71.4;
    s.apps = {app("Xcode", "/Applications/Xcode.app", 811, 96.6, 6300),
              app("Simulator", "/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app", 902, 40.2, 1023),
              app("Claude", "/Applications/Claude.app", 1204, 12.5, 780, true)};
    s.aiTasks = {RemoteTask{4242, "claude", 150.4, 300}};
    s.queueRunning = 1;
    s.queueWaiting = 1;
    return s;
}

RemoteStatus air(Date now) {
    RemoteStatus s;
    s.date = now - std::chrono::seconds(4);
    s.macName = "MacBook Air";
    s.level = "ok";
    // Present but empty, which differs from an absent list: there is a Russian text, and it has no
    // reasons.
    s.reasonsRu = std::vector<std::string>{};
    s.health = 100;
    s.cpu = 0.12;
    s.cores = 8;
    s.freeCores = 7;
    s.memoryUsed = 9.2;
    s.memoryTotal = 16;
    s.pressure = "normal";
    s.diskFree = 182;
    s.diskTotal = 494;
    s.apps = {app("Safari", "/Applications/Safari.app", 530, 6.1, 1450),
              app("Mail", "/System/Applications/Mail.app", 611, 0.8, 310)};
    return s;
}

}  // namespace

std::unique_ptr<MyMacs> demoMacs(Date now) {
    Remote::MacPeer::Surroundings around;
    // Queued on the application object, so work handed over from another thread runs on the GUI
    // thread, and later than the call that posted it.
    around.main = [](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    };
    // One key pair for this side, shared by the three peers; each peer gets a newly generated
    // public key of its own.
    const Crypto::X25519Key ours = Crypto::X25519Key::generate();
    const auto peer = [&](const char* id, const char* name) {
        return Remote::MacPeer::make({id, name, Crypto::X25519Key::generate().publicKey()}, std::nullopt, ours,
                                     "MacBook Pro", Remote::LinkFlavor::main, around);
    };
    std::vector<MyMacs::Peer> peers{peer("demo-studio", "Mac Studio"), peer("demo-air", "MacBook Air"),
                                    peer("demo-mini", "Mac mini")};
    // The indexes follow the order of the list above: 0 is the Studio, 1 the Air, 2 the mini.
    // Reordering the peers without these lines would put a status under another Mac's name.
    peers[0]->preview(Remote::MacPeer::State::of(MacKind::connected), studio(now), false);
    peers[1]->preview(Remote::MacPeer::State::of(MacKind::connected), air(now), true);
    // Offline, so there is no status to show.
    peers[2]->preview(Remote::MacPeer::State::failed("Mac offline"), std::nullopt, false);
    // The peers are moved away here, so their states have to be set before this.
    return MyMacs::preview(std::move(peers));
}

}  // namespace Render
