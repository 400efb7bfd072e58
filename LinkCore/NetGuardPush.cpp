/*
 * Translates the internet guard's status, history and commands between its files and paired
 * devices, and delivers its pushes with retries. Views are built from the status and history in a
 * directory; answer() checks a device's request against that same status before sending a command
 * there. For pushes, message() freezes an entry's facts into a builder that words them per
 * language, and InternetPoster runs it through a Delivery. Deliveries share a round counter with
 * the poster, by which a newer post or the poster's end stops older retries.
 */
#include "LinkCore/NetGuardPush.hpp"

#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace NetGuardPush {

namespace {

// Carries all three languages, as the reader's is not chosen here; text() below picks one instead
// and marks the Hebrew as right-to-left.
RemoteResult result(bool ok, std::string en, std::string ru, std::string he) {
    RemoteResult r;
    r.ok = ok;
    r.message = std::move(en);
    r.messageRu = std::move(ru);
    r.messageHe = std::move(he);
    return r;
}

std::string text(AppLanguage l, std::string en, std::string ru, std::string he) {
    return l == AppLanguage::en ? en : l == AppLanguage::ru ? ru : Language::rtlMarked(he);
}

// Owned copies of what the wording needs, so a builder can run after the history entry is gone.
// `paid` is set only for amounts worth mentioning.
struct Fixed {
    NetGuardEvent::Kind kind;
    std::optional<NetGuardResult> why;
    std::string mac, from, to;
    std::optional<std::string> paid;
};

PushMessage compose(const Fixed& f, AppLanguage l) {
    using Kind = NetGuardEvent::Kind;
    const std::string& n = f.mac;
    std::string title, body;
    switch (f.kind) {
    case Kind::failover: {
        // Every cause other than portal or absent, an unset one included, reads as "no internet".
        const std::string reason =
            f.why == NetGuardResult::portal   ? text(l, "the network asks to sign in", "сеть просит войти", "הרשת מבקשת להתחבר")
            : f.why == NetGuardResult::absent ? text(l, "disconnected", "нет подключения", "אין חיבור")
                                              : text(l, "no internet", "нет интернета", "אין אינטרנט");
        title = text(l, n + " switched to a backup", n + " перешёл на запасной", n + " עבר לחיבור גיבוי");
        body = text(l, f.from + ": " + reason + ". Now on " + f.to + ".",
                    "«" + f.from + "»: " + reason + ". Сейчас «" + f.to + "».",
                    f.from + ": " + reason + ". עכשיו " + f.to + ".");
        break;
    }
    case Kind::back:
        title = text(l, n + " is back on " + f.to, n + " вернулся на «" + f.to + "»", n + " חזר ל-" + f.to);
        body = f.paid ? text(l, "Used on the paid connection: " + *f.paid + ".",
                             "На платном подключении ушло " + *f.paid + ".", "בחיבור בתשלום נוצלו " + *f.paid + ".")
                      : text(l, "It works again.", "Оно снова работает.", "הוא שוב עובד.");
        break;
    case Kind::allDown:
        title = text(l, n + " has no internet", "На " + n + " нет интернета", "אין אינטרנט ב-" + n);
        body = text(l, "None of its connections works.", "Не работает ни одно подключение.", "אף חיבור לא עובד.");
        break;
    case Kind::restored:
        title = text(l, n + " has internet again", "На " + n + " снова есть интернет", "יש שוב אינטרנט ב-" + n);
        body = text(l, "Through " + f.to + ".", "Через «" + f.to + "».", "דרך " + f.to + ".");
        break;
    // Would leave title and body empty; message() returns before building anything for this kind.
    case Kind::manual: break;
    }
    PushMessage m;
    m.kind = "internet";
    m.title = std::move(title);
    m.body = std::move(body);
    return m;
}

}  // namespace

RemoteNetEvent remoteEvent(const NetGuardHistoryEntry& e) {
    RemoteNetEvent r;
    r.date = e.event.date;
    r.kind = std::string(rawValue(e.event.kind));
    r.from = e.fromName.value_or("");
    r.to = e.toName.value_or("");
    if (e.event.why) r.why = std::string(rawValue(*e.event.why));
    r.bytes = e.bytes;
    return r;
}

RemoteNetGuard remoteView(const NetGuardStatus& s, const std::vector<NetGuardHistoryEntry>& history) {
    RemoteNetGuard v;
    v.paused = s.paused;
    v.pausedUntil = s.pausedUntil;
    v.pinned = s.pinned;
    v.pinnedUntil = s.pinnedUntil;
    v.active = s.active;
    v.onBackup = s.onBackup;
    v.since = s.since;
    v.everythingDown = s.everythingDown;
    v.refused = s.refused;
    v.cannotSwitch = s.cannotSwitch;
    v.ranking = s.ranking;
    for (const NetGuardLinkStatus& l : s.links) {
        // A link that is both absent and disabled is left out; an absent one still enabled stays
        // visible.
        if (!l.service.present && !l.enabled) continue;
        RemoteNetLink link;
        link.id = l.service.id;
        link.name = l.service.name;
        link.wifi = l.service.wifi;
        link.enabled = l.enabled;
        link.metered = l.metered;
        link.health = std::string(rawValue(l.health));
        // Usage goes out for metered links only, and stays unset while none is known.
        if (l.metered && l.usage) link.monthBytes = l.usage->monthBytes;
        v.links.push_back(std::move(link));
    }
    // Takes the last five entries in reverse: of 8 entries, indexes 7, 6, 5, 4 and 3. Subtracting
    // from the size is sound because i stays below it.
    for (std::size_t i = 0; i < history.size() && i < 5; ++i) v.events.push_back(remoteEvent(history[history.size() - 1 - i]));
    return v;
}

std::optional<RemoteNetGuard> remoteView(const std::filesystem::path& directory, Date now) {
    std::optional<NetGuardStatus> status = NetGuardFiles::status(directory, now);
    if (!status) return std::nullopt;
    return remoteView(*status, NetGuardFiles::history(directory));
}

// Matches against the raw values of the actions themselves; an unknown name gives nothing, which
// answer() turns into the request to update.
std::optional<NetGuardCommand::Action> action(const std::string& name) {
    using A = NetGuardCommand::Action;
    for (A a : {A::pause, A::resume, A::pin, A::unpin})
        if (rawValue(a) == name) return a;
    return std::nullopt;
}

// The order matters: no status or an unknown action ends it first, then the command's own refusal
// check runs against the status just read, and only a command that was sent is logged and
// confirmed.
RemoteResult answer(const RemoteNetGuardAction& request, const std::filesystem::path& directory, Date now) {
    std::optional<NetGuardStatus> status = NetGuardFiles::status(directory, now);
    if (!status)
        return result(false, "The internet guard is not running on this Mac", "Интернет-сторож на этом Mac не работает",
                      "שומר האינטרנט לא פועל ב-Mac הזה");
    std::optional<NetGuardCommand::Action> act = action(request.action);
    if (!act) return result(false, "Update Tavrin Kelvane on the Mac", "Обновите Tavrin Kelvane на Mac", "עדכנו את Tavrin Kelvane ב-Mac");
    NetGuardCommand command;
    command.action = *act;
    command.service = request.link;
    if (request.minutes) {
        const std::int64_t m = *request.minutes;
        // A value outside int on either side becomes the largest int, since a plain cast would
        // wrap: 4294967301 would turn into a harmless-looking 5. The refusal check below then
        // judges the clamped number.
        command.minutes = m > std::numeric_limits<int>::max() || m < std::numeric_limits<int>::min()
                              ? std::numeric_limits<int>::max()
                              : static_cast<int>(m);
    }
    command.date = now;
    using Refusal = NetGuardCommand::Refusal;
    if (std::optional<Refusal> refused = command.refusal(*status)) {
        switch (*refused) {
        case Refusal::off:
        case Refusal::time: return result(false, "This cannot be done", "Это сделать нельзя", "אי אפשר לבצע את זה");
        case Refusal::unknown:
            return result(false, "The guard does not watch this connection", "Сторож не следит за этим подключением",
                          "השומר לא עוקב אחרי החיבור הזה");
        case Refusal::notWorking:
            return result(false, "This connection has no internet now", "На этом подключении сейчас нет интернета",
                          "בחיבור הזה אין אינטרנט כרגע");
        }
    }
    if (!NetGuardFiles::send(command, directory))
        return result(false, "The Mac could not take the command", "Mac не смог принять команду", "ה-Mac לא הצליח לקבל את הפקודה");
    // The name serves the log and the pin's confirmation; it stays empty when no link was given or
    // none matches.
    std::string name;
    if (request.link)
        for (const NetGuardLinkStatus& l : status->links)
            if (l.service.id == *request.link) {
                name = l.service.name;
                break;
            }
    std::string detail = "iPhone";
    if (request.minutes) detail += " " + std::to_string(*request.minutes) + " min";
    VantorStore::log({now, "owner", "net_" + std::string(rawValue(*act)), 0, name, detail});
    const std::string m = std::to_string(request.minutes.value_or(0));
    using A = NetGuardCommand::Action;
    switch (*act) {
    case A::pause:
        return result(true, "Guard paused for " + m + " min", "Сторож на паузе на " + m + " мин", "השומר מושהה ל-" + m + " דק׳");
    case A::resume: return result(true, "The guard watches again", "Сторож снова следит", "השומר שוב עוקב");
    case A::pin:
        return result(true, "Only " + name + " for " + m + " min", "Только «" + name + "» на " + m + " мин",
                      "רק " + name + " ל-" + m + " דק׳");
    case A::unpin: break;
    }
    return result(true, "The guard chooses again", "Сторож снова выбирает сам", "השומר שוב בוחר לבד");
}

std::string decimalBytes(std::uint64_t bytes) {
    static const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes);
    int unit = 0;
    // The bound is 999.95 because one decimal would round anything from there up to 1000.0. So
    // 999,960 bytes become 999.96, then 0.99996, and print as "1 MB" rather than "1000 KB". The
    // unit limit keeps the index inside the table.
    while (value >= 999.95 && unit < 6) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    // Kilobytes are whole numbers: 1,500 bytes give "2 KB". Rounding first sends halves upward,
    // where printf alone would commonly turn 2.5 into 2.
    if (unit == 1) std::snprintf(text, sizeof text, "%.0f", std::round(value));
    else std::snprintf(text, sizeof text, "%.1f", value);
    std::string number = text;
    // Drops an empty decimal: "12.0" becomes "12", while "2.5" stays.
    if (number.size() > 2 && number.ends_with(".0")) number.resize(number.size() - 2);
    return number + " " + units[unit];
}

std::optional<PushNotifier::Builder> message(const NetGuardHistoryEntry& entry, const std::string& mac) {
    if (entry.event.kind == NetGuardEvent::Kind::manual) return std::nullopt;
    Fixed f{entry.event.kind, entry.event.why, mac, entry.fromName.value_or(""), entry.toName.value_or(""), std::nullopt};
    // Below 1,000,000 bytes the amount is left out, and the message about the return says that the
    // link works again. Of all kinds, only that one shows the amount.
    if (entry.bytes && *entry.bytes >= 1'000'000) {
        const std::uint64_t clamped = std::min<std::uint64_t>(*entry.bytes, std::numeric_limits<std::int64_t>::max());
        f.paid = decimalBytes(clamped);
    }
    // Captures by value, so the builder depends on neither `entry` nor `mac` staying alive.
    return [f](AppLanguage language) { return compose(f, language); };
}

// Compared with false rather than tested for true, so a device that never set the choice still
// gets these pushes.
bool wantsInternet(const RemotePushRegistration& device) { return device.internet != false; }

// Numbers the posts from 1 up; a delivery may retry while its number is still the latest. Held by
// shared pointer because deliveries can outlive the poster.
struct InternetPoster::Rounds {
    std::mutex m;
    std::uint64_t latest = 0;
    bool gone = false;  // the poster ended

    std::uint64_t next() {
        std::lock_guard lock(m);
        return ++latest;
    }
    bool current(std::uint64_t round) {
        std::lock_guard lock(m);
        return !gone && round == latest;
    }
    void end() {
        std::lock_guard lock(m);
        gone = true;
    }
};

InternetPoster::InternetPoster() : InternetPoster(Seams{}) {}

// Does not wait for anything: a delivery asleep between tries wakes later, finds its round no
// longer current and finishes.
InternetPoster::~InternetPoster() { rounds_->end(); }

InternetPoster::InternetPoster(Seams seams) : seams_(std::move(seams)), rounds_(std::make_shared<Rounds>()) {
    if (!seams_.post) seams_.post = PushNotifier::poster();
    if (!seams_.now) seams_.now = [] { return Clock::now(); };
    if (!seams_.after)
        seams_.after = [](double seconds, std::function<void()> work) {
            // Each wait has a detached thread of its own, so the work must own all it uses; a
            // Delivery does, through its shared pointer and its copy of the seams.
            std::thread([seconds, work = std::move(work)] {
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                work();
            }).detach();
        };
}

namespace {

// One entry's delivery: the tokens taken so far and those still owed a try.
struct Delivery {
    InternetPoster::Seams seams;
    std::shared_ptr<InternetPoster::Rounds> rounds;
    std::uint64_t round = 0;
    PushNotifier::Builder message;
    Date first{};
    std::mutex m;
    PushNotifier::Tokens taken;
    std::optional<PushNotifier::Tokens> retry;  // nothing on the first try: every device that wants it
    std::function<void(PushNotifier::Tokens)> done;

    // Sends one try. The filter gets copies of the token sets taken under the lock, so it can run
    // on any thread without touching the delivery.
    static void attempt(const std::shared_ptr<Delivery>& d) {
        PushNotifier::Filter wants;
        {
            std::lock_guard lock(d->m);
            wants = [retry = d->retry, taken = d->taken](const RemotePushRegistration& r) {
                return wantsInternet(r) && !taken.count(r.token) && (!retry || retry->count(r.token));
            };
        }
        // Posted with the lock released, because answered() takes it and the answer might come on
        // this same thread. The captured pointer keeps the delivery alive until then.
        d->seams.post("internet", std::nullopt, wants, d->message,
                      [d](PushNotifier::Tokens accepted, PushNotifier::Tokens failed) { d->answered(d, accepted, failed); });
    }

    void answered(const std::shared_ptr<Delivery>& self, const PushNotifier::Tokens& accepted,
                  const PushNotifier::Tokens& failed) {
        PushNotifier::Tokens result;
        {
            std::lock_guard lock(m);
            taken.insert(accepted.begin(), accepted.end());
            // A token reported both accepted and failed, now or in an earlier try, counts as taken
            // and is not owed.
            PushNotifier::Tokens owed;
            for (const std::string& token : failed)
                if (!taken.count(token)) owed.insert(token);
            // Judges the moment of the next try, not the present one. At 160 s the next falls at
            // 180 and is allowed; at 180 it would fall at 200 and is not. The half second absorbs
            // small delays, so 160.4 still passes, but slower answers use up the window and mean
            // fewer tries.
            const double next = Clock::secondsBetween(first, seams.now()) + InternetPoster::retryEvery;
            if (!owed.empty() && next <= InternetPoster::retryWithin + 0.5 && rounds->current(round)) {
                retry = std::move(owed);
                // Called with `m` held, so the seam must not run the work directly on this thread:
                // attempt() and finish() both lock `m`.
                seams.after(InternetPoster::retryEvery, [self] {
                    // A newer entry, or the poster's end, took the place of this one's retries.
                    if (self->rounds->current(self->round)) attempt(self);
                    else self->finish();
                });
                return;
            }
            result = taken;
        }
        // Runs outside the lock with a copy of the tokens, so the callback may take its time or
        // post again.
        if (done) done(result);
    }

    // The end for a delivery overtaken during its wait: tokens taken in earlier tries are still
    // reported.
    void finish() {
        PushNotifier::Tokens result;
        {
            std::lock_guard lock(m);
            result = taken;
        }
        if (done) done(result);
    }
};

}  // namespace

void InternetPoster::post(const NetGuardHistoryEntry& entry, const std::string& mac,
                          std::function<void(PushNotifier::Tokens taken)> done) {
    std::optional<PushNotifier::Builder> message = NetGuardPush::message(entry, mac);
    // Returns before a new round is drawn, so a manual switch leaves the retries of an earlier
    // entry running, and `done` is not called.
    if (!message) return;
    auto delivery = std::make_shared<Delivery>();
    delivery->seams = seams_;
    delivery->rounds = rounds_;
    // Drawing the number is what ends older deliveries: from here on their rounds are no longer
    // current.
    delivery->round = rounds_->next();
    delivery->message = std::move(*message);
    delivery->first = seams_.now();
    delivery->done = std::move(done);
    Delivery::attempt(delivery);
}

}  // namespace NetGuardPush
