#include "LinkCore/DiskHealthPush.hpp"

#include "LinkCore/LaterDate.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Crypto.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <memory>

namespace {

bool sectorsGrew(const DiskHealthEvent& event) {
    return std::any_of(event.grown.begin(), event.grown.end(),
                       [](const DiskHealthEvent::Change& c) { return c.counter != DiskVerdict::Counter::media; });
}

}  // namespace

DiskHealthPush::DiskHealthPush(Seams seams) : seams_(std::move(seams)) {
    if (!seams_.now) seams_.now = [] { return Clock::now(); };
    if (seams_.stateFile.empty()) seams_.stateFile = VantorStore::directory() / DiskHealthState::file;
    if (!seams_.post) seams_.post = PushNotifier::poster();
    if (!seams_.registrations)
        seams_.registrations = [] {
            std::vector<RemotePushRegistration> found;
            for (auto& [device, registration] : PushNotifier::registrations()) found.push_back(registration);
            return found;
        };
    if (!seams_.macName) seams_.macName = [] { return RemoteIdentity::deviceName(); };
}

std::string DiskHealthPush::collapseKey(const std::string& driveID) {
    const std::string digest = Crypto::sha256(driveID);
    std::string key = "dh";
    for (std::size_t i = 0; i < 14; ++i) key += static_cast<char>('a' + static_cast<unsigned char>(digest[i]) % 26);
    return key;
}

bool DiskHealthPush::wantsDiskHealth(const RemotePushRegistration& device) { return device.wantsDiskHealth(); }

void DiskHealthPush::check(const std::vector<DiskVerdict>& verdicts) {
    const Date now = seams_.now();
    sendOwed(now);
    DiskHealthState previous;
    const std::vector<DiskHealthEvent> events = evaluate(verdicts, now, previous);
    if (events.empty()) return;
    const std::vector<RemotePushRegistration> devices = seams_.registrations();
    if (std::none_of(devices.begin(), devices.end(), wantsDiskHealth)) return;  // spent: the state holds them
    const std::string mac = seams_.macName();
    for (const DiskHealthEvent& event : events) {
        const std::string id = event.disk.id;
        {
            std::lock_guard held(lock_);
            owed_.erase(id);
        }
        std::optional<DiskHealthState::Disk> before;
        if (auto it = previous.disks.find(id); it != previous.disks.end()) before = it->second;
        const bool grew = sectorsGrew(event);
        seams_.post("diskhealth", collapseKey(id), wantsDiskHealth,
                    [event, mac, grew](AppLanguage language) { return message(event, language, mac, grew); },
                    [this, event, before, now](PushNotifier::Tokens delivered, PushNotifier::Tokens failed) {
                        afterFirstTry(event, before ? &*before : nullptr, now, delivered, failed);
                    });
    }
}

void DiskHealthPush::sendOwed(Date now) {
    std::vector<std::pair<std::string, Owed>> due;
    {
        std::lock_guard held(lock_);
        std::erase_if(owed_, [&](const auto& entry) { return !(now < entry.second.until); });
        for (auto& [id, owed] : owed_) {
            if (owed.again > now) continue;
            owed.again = secondsAfter(now, retryEvery);
            due.emplace_back(id, owed);
        }
    }
    if (due.empty()) return;
    const std::string mac = seams_.macName();
    for (auto& [id, owed] : due) {
        const bool grew = sectorsGrew(owed.event);
        auto tokens = std::make_shared<const std::set<std::string>>(owed.tokens);
        seams_.post(
            "diskhealth", collapseKey(id),
            [tokens](const RemotePushRegistration& d) { return wantsDiskHealth(d) && tokens->count(d.token) > 0; },
            [event = owed.event, mac, grew](AppLanguage language) { return message(event, language, mac, grew); },
            [this, id, event = owed.event](PushNotifier::Tokens, PushNotifier::Tokens failed) {
                std::lock_guard held(lock_);
                auto it = owed_.find(id);
                if (it == owed_.end() || !(it->second.event == event)) return;  // replaced by a newer notice
                if (failed.empty()) owed_.erase(it);
                else it->second.tokens = std::move(failed);
            });
    }
}

std::vector<DiskHealthEvent> DiskHealthPush::evaluate(const std::vector<DiskVerdict>& verdicts, Date now,
                                                      DiskHealthState& previous) {
    std::lock_guard held(lock_);
    DiskHealthState state = DiskHealthState::load(seams_.stateFile);
    previous = state;
    std::vector<DiskVerdict> kept;
    for (const DiskVerdict& v : verdicts) {
        auto hold = retry_.find(v.id);
        if (hold == retry_.end() || hold->second <= now) kept.push_back(v);
    }
    std::vector<DiskHealthEvent> events = state.update(kept, now);
    if (!(state == previous)) state.save(seams_.stateFile);
    return events;
}

void DiskHealthPush::afterFirstTry(const DiskHealthEvent& event, const DiskHealthState::Disk* before, Date now,
                                   const PushNotifier::Tokens& delivered, const PushNotifier::Tokens& failed) {
    if (failed.empty()) return;
    const std::string& id = event.disk.id;
    std::lock_guard held(lock_);
    if (!delivered.empty()) {
        owed_[id] = Owed{event, failed, secondsAfter(now, retryEvery), secondsAfter(now, giveUpAfter)};
        return;
    }
    // Nobody got it: the drive's memory goes back to before this tick, and the drive waits.
    DiskHealthState state = DiskHealthState::load(seams_.stateFile);
    if (before) state.disks[id] = *before;
    else state.disks.erase(id);
    state.save(seams_.stateFile);
    retry_[id] = secondsAfter(now, retryEvery);
}
