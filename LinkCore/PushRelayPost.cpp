// Posting pushes to the relay: one request per device, sealed under the device's key, and
// the relay's answers read back into the registrations.

#include "LinkCore/PushNotifier.hpp"

#include "LinkCore/NotchGateway.hpp"
#include "LinkCore/PushBox.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "Platform/HttpRequest.hpp"
#include "VantorCore/Json/JsonWriter.hpp"

#include <memory>
#include <mutex>
#include <thread>

namespace {

// The answers of one post, gathered until the last is in.
struct Answers {
    std::mutex mutex;
    PushNotifier::Tokens accepted;
    PushNotifier::Tokens failed;
    std::size_t waiting = 0;
    PushNotifier::Posted completion;
};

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
    w.endObject();
    return w.finish().value_or(std::string());
}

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
    answers->waiting = prepared.size();
    answers->completion = std::move(completion);
    for (Prepared& p : prepared) {
        transport(std::move(p.request), [answers, device = p.device, token = p.token](std::optional<long> status) {
            if (status == 410) PushNotifier::dropToken(device, token);
            std::unique_lock lock(answers->mutex);
            if (status == 200) answers->accepted.insert(token);
            else if (status != 410) answers->failed.insert(token);
            if (--answers->waiting > 0) return;
            PushNotifier::Tokens accepted = std::move(answers->accepted), failed = std::move(answers->failed);
            lock.unlock();
            if (answers->completion) answers->completion(std::move(accepted), std::move(failed));
        });
    }
}

std::vector<PushNotifier::Registration> wanting(const PushNotifier::Filter& wants) {
    if (!RemoteIdentity::isEnabled()) return {};
    std::vector<PushNotifier::Registration> found = PushNotifier::registrations();
    if (wants) std::erase_if(found, [&](const PushNotifier::Registration& r) { return !wants(r.second); });
    return found;
}

}  // namespace

bool PushNotifier::uncollapsed(const std::string& kind) {
    static const std::set<std::string> kinds = {"command", "quillo", "session", "sessiondone", "quota",
                                                "quotaback", "job", "script", "build"};
    return kinds.count(kind) > 0;
}

PushNotifier::Transport PushNotifier::httpTransport(std::optional<std::string> caBundle) {
    return [caBundle](Request request, std::function<void(std::optional<long>)> answered) {
        std::thread([caBundle, request = std::move(request), answered = std::move(answered)] {
            HttpRequest::Options options;
            options.httpToLoopback = true;
            options.idleSeconds = 20;
            options.capSeconds = 20;
            options.maxBody = 64 * 1024;
            options.headers = request.headers;
            options.caBundle = caBundle;
            std::optional<long> status;
            try {
                status = HttpRequest::post(request.url, request.body, options).status;
            } catch (const HttpRequest::HttpError&) {
                status.reset();  // no answer: counted as failed
            }
            answered(status);
        }).detach();
    };
}

void PushNotifier::post(const std::string& kind, const std::optional<std::string>& collapse, const Filter& wants,
                        const Builder& message, Posted completion, const Transport& transport) {
    postTo(wanting(wants), kind, collapse, message, std::move(completion), transport);
}

void PushNotifier::sendCounted(const std::string& kind, const std::optional<std::string>& collapse,
                               const Filter& wants, const Builder& message, std::function<void(std::size_t)> then,
                               const Transport& transport) {
    post(kind, collapse, wants, message,
         [then = std::move(then)](Tokens accepted, Tokens) {
             if (then) then(accepted.size());
         },
         transport);
}

void PushNotifier::postTest(const std::string& kind, const std::optional<std::string>& collapse,
                            const std::string& macName, Posted completion, const Transport& transport) {
    postTo(wanting({}), kind, collapse,
           [&macName](AppLanguage language) { return NotchGateway::testNotice(language, macName); },
           std::move(completion), transport);
}
