// Posting pushes to the relay: one request per device, sealed under the device's key, and
// the relay's answers read back into the registrations.

#include "LinkCore/PushNotifier.hpp"

#include "LinkCore/NotchGateway.hpp"
#include "LinkCore/PushBox.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "Platform/HttpPostAll.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "VantorCore/Json/JsonWriter.hpp"

#include <memory>
#include <mutex>
#include <thread>

namespace {

// The answers of one post, gathered until the last is in.
struct Answers {
    // Guards the two sets and the count, since answers may arrive on several threads at once.
    std::mutex mutex;
    PushNotifier::Tokens accepted;
    PushNotifier::Tokens failed;
    // Requests still unanswered; the answer that brings it to zero runs the completion.
    std::size_t waiting = 0;
    PushNotifier::Posted completion;
};

// Without a collapse key the kind stands in for it: "power" with none is sent with collapse
// "power". An uncollapsed kind leaves the field out even if the caller gave a key. A writer that
// fails yields an empty body.
std::string requestBody(const RemotePushRegistration& r, const std::string& payload, const std::string& kind,
                        const std::optional<std::string>& collapse) {
    Json::Writer w(Json::Form::wire);
    w.beginObject();
    w.key("device");
    w.text(r.token);
    w.key("environment");
    w.text(r.environment);
    w.key("payload");
    w.text(payload);
    w.key("kind");
    w.text(kind);
    if (!PushNotifier::uncollapsed(kind)) {
        w.key("collapse");
        w.text(collapse.value_or(kind));
    }
    if (std::optional<std::string> app = PushNotifier::app()) {
        w.key("app");
        w.text(*app);
    }
    w.endObject();
    return w.finish().value_or(std::string());
}

// Builds and seals the messages on the caller's thread before handing anything over, so `message`
// may refer to the caller's locals. The completion and the answers' state outlive this call.
void postTo(const std::vector<PushNotifier::Registration>& recipients, const std::string& kind,
            const std::optional<std::string>& collapse, const PushNotifier::Builder& message,
            PushNotifier::Posted completion, const PushNotifier::Transport& transport) {
    struct Prepared {
        std::string device;
        std::string token;
        PushNotifier::Request request;
    };
    std::vector<Prepared> prepared;
    if (!recipients.empty()) {
        const std::string url = PushBox::relayURL(RemoteIdentity::macID());
        const std::string bearer = "Authorization: Bearer " + RemoteIdentity::relayToken();
        for (const auto& [device, registration] : recipients) {
            // A device whose key does not decode or does not seal is skipped, and its token
            // appears in neither the accepted nor the failed set.
            std::optional<std::string> key = Base64::decoded(registration.key);
            if (!key) continue;
            std::optional<std::string> sealed =
                PushBox::seal(message(PushNotifier::languageOf(registration)), *key);
            if (!sealed) continue;
            prepared.push_back({device, registration.token,
                                {url, {bearer, "Content-Type: application/json"},
                                 requestBody(registration, *sealed, kind, collapse)}});
        }
    }
    // The completion runs inside this call, so a caller must not hold a lock that its completion
    // also takes.
    if (recipients.empty()) {
        if (completion) completion({}, {});
        return;
    }
    if (prepared.empty()) {
        // Every device was skipped: the answer still comes from elsewhere, as posts' do.
        if (completion) std::thread([completion] { completion({}, {}); }).detach();
        return;
    }
    auto answers = std::make_shared<Answers>();
    // Set in full before the transport starts, because answers may come in while it is still
    // running; counting up as requests go out could reach zero early.
    answers->waiting = prepared.size();
    answers->completion = std::move(completion);
    std::vector<PushNotifier::Request> requests;
    // Kept in the same order as `requests`, so the index of an answer finds its device and token.
    std::vector<std::pair<std::string, std::string>> sentTo;  // device, token
    for (Prepared& p : prepared) {
        requests.push_back(std::move(p.request));
        sentTo.emplace_back(std::move(p.device), std::move(p.token));
    }
    transport(std::move(requests), [answers, sentTo = std::move(sentTo)](std::size_t index,
                                                                          std::optional<long> status) {
        if (index >= sentTo.size()) return;
        const auto& [device, token] = sentTo[index];
        // Done before the mutex is taken, so the file work does not hold up other answers, and
        // before the count drops, so the completion runs after the post's 410s have been dealt
        // with.
        if (status == 410) PushNotifier::dropToken(device, token);
        std::unique_lock lock(answers->mutex);
        // No answer at all compares unequal to both codes and so counts as failed. Devices sharing
        // a token leave one element in the set.
        if (status == 200) answers->accepted.insert(token);
        else if (status != 410) answers->failed.insert(token);
        // With three requests the count goes 2, 1, 0 and only the third answer passes. The test
        // for zero keeps a surplus answer from wrapping the unsigned count and from running the
        // completion twice.
        if (answers->waiting == 0 || --answers->waiting > 0) return;
        // The sets are moved out and the mutex released first, so the completion may take its time
        // or start another post.
        PushNotifier::Tokens accepted = std::move(answers->accepted), failed = std::move(answers->failed);
        lock.unlock();
        if (answers->completion) answers->completion(std::move(accepted), std::move(failed));
    });
}

// The relay's host is the unset one this build keeps until a real relay is named.
bool relayUnset() {
    const std::string base = Remote::VantorRelayURL::base();
    const std::size_t start = base.find("://");
    if (start == std::string::npos) return true;
    std::string host = base.substr(start + 3, base.find_first_of("/:", start + 3) - (start + 3));
    return host == "invalid" || (host.size() > 8 && host.ends_with(".invalid"));
}

// Remote access off, an unset relay and no matching device all give an empty list, which postTo
// answers at once. The stored registrations are not read in the first two cases.
std::vector<PushNotifier::Registration> wanting(const PushNotifier::Filter& wants) {
    if (!RemoteIdentity::isEnabled() || relayUnset()) return {};
    std::vector<PushNotifier::Registration> found = PushNotifier::registrations();
    if (wants) std::erase_if(found, [&](const PushNotifier::Registration& r) { return !wants(r.second); });
    return found;
}

}  // namespace

const std::set<std::string>& PushNotifier::uncollapsedKinds() {
    static const std::set<std::string> kinds = {"command", "quillo", "session", "sessiondone", "quota",
                                                "quotaback", "job", "script", "build"};
    return kinds;
}

namespace {
// Guards the text below. The reference from appText is used only under this lock, and app hands
// out a copy.
std::mutex appMutex;
std::optional<std::string>& appText() {
    static std::optional<std::string> text;
    return text;
}
}  // namespace

std::optional<std::string> PushNotifier::app() {
    std::lock_guard lock(appMutex);
    return appText();
}

void PushNotifier::setApp(std::optional<std::string> app) {
    std::lock_guard lock(appMutex);
    appText() = std::move(app);
}

PushNotifier::Transport PushNotifier::httpTransport(std::optional<std::string> caBundle) {
    // The bundle path is captured by value, so the transport can be kept and used again for later
    // posts.
    return [caBundle](std::vector<Request> requests, Answered answered) {
        HttpRequest::Options options;
        options.httpToLoopback = true;
        options.idleSeconds = 20;
        options.capSeconds = 20;
        options.maxBody = 64 * 1024;
        options.caBundle = caBundle;
        std::vector<HttpRequest::Post> posts;
        posts.reserve(requests.size());
        // Keeps the order of the requests, on which the index in each answer depends.
        for (Request& r : requests) posts.push_back({std::move(r.url), std::move(r.headers), std::move(r.body)});
        HttpRequest::postAll(std::move(posts), std::move(options), std::move(answered));
    };
}

void PushNotifier::post(const std::string& kind, const std::optional<std::string>& collapse, const Filter& wants,
                        const Builder& message, Posted completion, const Transport& transport) {
    postTo(wanting(wants), kind, collapse, message, std::move(completion), transport);
}

PushNotifier::Poster PushNotifier::poster(Transport transport) {
    // The poster owns its transport, and each call passes it on by reference without using it up.
    return [transport = std::move(transport)](const std::string& kind, const std::optional<std::string>& collapse,
                                              const Filter& wants, const Builder& message, Posted completion) {
        post(kind, collapse, wants, message, std::move(completion), transport);
    };
}

void PushNotifier::sendCounted(const std::string& kind, const std::optional<std::string>& collapse,
                               const Filter& wants, const Builder& message, std::function<void(std::size_t)> then,
                               const Transport& transport) {
    // Counts tokens, not devices, as the set holds each token once. When nothing is posted, `then`
    // still runs, with 0.
    post(kind, collapse, wants, message,
         [then = std::move(then)](Tokens accepted, Tokens) {
             if (then) then(accepted.size());
         },
         transport);
}

void PushNotifier::postTest(const std::string& kind, const std::optional<std::string>& collapse,
                            const std::string& macName, Posted completion, const Transport& transport) {
    // The empty filter takes every registration with a token. `macName` can be captured by
    // reference because postTo builds the notices before it returns.
    postTo(wanting({}), kind, collapse,
           [&macName](AppLanguage language) { return NotchGateway::testNotice(language, macName); },
           std::move(completion), transport);
}
