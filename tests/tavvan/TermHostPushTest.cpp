// The session host's pushes from outside: `tavvan term-host` with the fake relay as its
// relay, phones of the remote driver paired and registered through its gateway, and each
// push opened by the peer written with Python's cryptography library.

#include "FakeQuillo.hpp"
#include "FakeRelayProcess.hpp"
#include "ProgramLines.hpp"
#include "RunTavvan.hpp"
#include "StatusFixture.hpp"
#include "TermCore/Host/HostHarness.hpp"
#include "TermHostProcess.hpp"
#include "TestFolder.hpp"

#include "LinkCore/PushBox.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Files.hpp"
#include "Platform/ProcFs.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <set>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace termHostPushTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clocked = std::chrono::steady_clock;

std::optional<nlohmann::json> driverEvent(ProgramLines& program, const std::string& name,
                                          std::chrono::milliseconds limit = 30s) {
    std::optional<std::string> l = program.lineWith("\"event\":\"" + name + "\"", limit);
    if (!l) return std::nullopt;
    return nlohmann::json::parse(*l, nullptr, false);
}

// The next control message with this op that a phone of the remote driver printed.
std::optional<nlohmann::json> reply(ProgramLines& phone, const std::string& op) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
        std::optional<nlohmann::json> m = driverEvent(phone, "message", 30s);
        if (!m) return std::nullopt;
        if (m->at("message").value("op", "") == op)
            return nlohmann::json::parse(m->at("message").value("data", "{}"), nullptr, false);
    }
    return std::nullopt;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// A phone of the remote driver: a folder of its own, linked through the relay to the
// host's gateway, with a push key of its own.
struct Phone {
    TestFolder folder;
    std::string language;
    std::string pushKey = PushBox::newKey();
    std::string token;
    std::unique_ptr<ProgramLines> link;

    // The push opened by the Python peer under this phone's key; nothing when it does not open.
    std::optional<nlohmann::json> open(const std::string& payload) const {
        ProgramLines python({"python3", std::string(TAVRIN_FIXTURES) + "/sealed/sealed_box.py", "open", hex(pushKey),
                             payload});
        std::optional<std::string> inside = python.line();
        if (!inside) return std::nullopt;
        nlohmann::json j = nlohmann::json::parse(*inside, nullptr, false);
        return j.is_object() ? std::optional(j) : std::nullopt;
    }
    // JSON sealed by the Python peer under this phone's key.
    std::string seal(const nlohmann::json& value) const {
        ProgramLines python({"python3", std::string(TAVRIN_FIXTURES) + "/sealed/sealed_box.py", "seal", hex(pushKey),
                             value.dump()});
        return python.line().value_or("");
    }
};

class TermHostPushTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            ProgramLines first({REMOTE_DRIVER, "--folder", remote.string(), "pair"});  // makes the id and token
            ASSERT_TRUE(first.line());
        }
        ASSERT_TRUE(Files::writeAtomically(remote / "enabled", ""));
        macID = Files::read(remote / "mac-id").value_or("");
        relay = std::make_unique<FakeRelayProcess>(std::vector<fs::path>{remote});
        ASSERT_GT(relay->port, 0);
        started = Clocked::now();
        // The times in the texts in a zone the test knows.
        host = termHostProcess::startHost({{"TAVRIN_VANTOR_RELAY", relay->base}, {"TZ", "UTC"}});
        ASSERT_TRUE(next("listen", 30s));
    }
    void TearDown() override {
        if (host <= 0) return;
        ::kill(host, SIGKILL);
        termHostProcess::waitExit(host, 10);
    }

    // The relay's next event named `name`; every post on the way is kept.
    std::optional<nlohmann::json> next(const std::string& name, std::chrono::milliseconds limit = 30s) {
        const auto until = Clocked::now() + limit;
        while (Clocked::now() < until) {
            std::optional<std::string> l =
                relay->line(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clocked::now()));
            if (!l) return std::nullopt;
            nlohmann::json j = nlohmann::json::parse(*l, nullptr, false);
            if (!j.is_object()) continue;
            if (j.value("event", "") == "post") posts.push_back(j);
            if (j.value("event", "") == "message") messages.push_back(j.value("text", ""));
            if (j.value("event", "") == name) return j;
        }
        return std::nullopt;
    }
    // Waits until `done` holds over what came so far.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = Clocked::now() + limit;
        while (!done()) {
            if (Clocked::now() > end) return false;
            next("(none)", 500ms);
        }
        return true;
    }

    // Pairs a phone through a pairing of its own and registers it with these switches.
    Phone& addPhone(const std::string& language, const nlohmann::json& switches) {
        auto phone = std::make_unique<Phone>();
        phone->language = language;
        phone->token = "tok-" + language;
        ProgramLines pairing({REMOTE_DRIVER, "--folder", remote.string(), "pair"});
        std::optional<nlohmann::json> opened = driverEvent(pairing, "pairing");
        EXPECT_TRUE(opened);
        if (!opened) return *phones.emplace_back(std::move(phone));
        phone->link = std::make_unique<ProgramLines>(std::vector<std::string>{
            REMOTE_DRIVER, "--folder", phone->folder.path().string(), "--relay", relay->base, "device", "--relay", macID,
            opened->at("key").get<std::string>(), "--code", opened->at("code").get<std::string>(), "--main"});
        EXPECT_TRUE(driverEvent(*phone->link, "ready"));
        registerSwitches(*phone, switches);
        return *phones.emplace_back(std::move(phone));
    }
    // The phone registers again, through its link, with these switches.
    static void registerSwitches(Phone& phone, const nlohmann::json& switches) {
        nlohmann::json registration{{"token", phone.token},     {"key", Base64::encoded(phone.pushKey)},
                                    {"environment", "sandbox"}, {"language", phone.language},
                                    {"load", false},            {"disk", false},
                                    {"commands", false},        {"commandMinutes", 0}};
        registration.update(switches);
        phone.link->write(nlohmann::json{{"op", "vantor.push.register"}, {"data", registration.dump()}}.dump() + "\n");
        std::optional<nlohmann::json> answer = reply(*phone.link, "vantor.push.register");
        EXPECT_TRUE(answer);
        if (answer) {
            EXPECT_EQ(answer->value("ok", false), true) << answer->dump();
        }
    }

    // The posts to the push address whose opened payload has this kind, by phone.
    std::map<std::string, nlohmann::json> opened(const std::string& kind) {
        std::map<std::string, nlohmann::json> out;
        for (const nlohmann::json& post : posts) {
            if (!post.value("path", "").ends_with("/push")) continue;
            nlohmann::json body = nlohmann::json::parse(post.value("body", ""), nullptr, false);
            if (!body.is_object() || body.value("kind", "") != kind) continue;
            for (const auto& phone : phones)
                if (body.value("device", "") == phone->token)
                    if (std::optional<nlohmann::json> inside = phone->open(body.value("payload", "")))
                        out[phone->language] = *inside;
        }
        return out;
    }

    hostHarness::ScratchHome scratch;
    fs::path remote = scratch.data() / "TavrinVantor/remote";
    std::string macID;
    std::unique_ptr<FakeRelayProcess> relay;
    Clocked::time_point started;
    pid_t host = -1;
    std::vector<std::unique_ptr<Phone>> phones;
    std::vector<nlohmann::json> posts;
    std::vector<std::string> messages;
};

TEST_F(TermHostPushTest, ThreePhonesRegisterThroughTheGatewayAndEachOpensTheTestPushInItsLanguage) {
    for (const char* language : {"en", "ru", "he"}) addPhone(language, nlohmann::json::object());
    ASSERT_EQ(phones.size(), 3u);
    phones[0]->link->write(R"({"op":"vantor.push.test"})" "\n");
    ASSERT_TRUE(until([&] { return posts.size() >= 3; }, 30s));
    // The host made its relay token when it first reached the relay.
    std::string relayToken = Files::read(remote / "relay-token").value_or("");
    while (!relayToken.empty() && relayToken.back() == '\n') relayToken.pop_back();
    ASSERT_FALSE(relayToken.empty());
    for (const nlohmann::json& post : posts) {
        EXPECT_TRUE(post.value("path", "").ends_with("/" + macID + "/push")) << post.dump();
        EXPECT_EQ(post.at("headers").value("Authorization", ""), "Bearer " + relayToken);
        nlohmann::json body = nlohmann::json::parse(post.value("body", ""), nullptr, false);
        std::vector<std::string> keys;
        for (const auto& [key, value] : body.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"collapse", "device", "environment", "kind", "payload"}))
            << body.dump();
        EXPECT_EQ(body.value("collapse", ""), "test");
        EXPECT_EQ(body.value("environment", ""), "sandbox");
    }
    const std::string mac = RemoteIdentity::deviceName();
    std::map<std::string, nlohmann::json> pushes = opened("test");
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes["en"].value("body", ""), "Test: notifications from " + mac + " arrive.");
    EXPECT_EQ(pushes["ru"].value("body", ""), "Проверка: уведомления от " + mac + " приходят.");
    EXPECT_EQ(pushes["he"].value("body", ""), "בדיקה: ההתראות מ-" + mac + " מגיעות.");
    std::optional<nlohmann::json> answer = reply(*phones[0]->link, "vantor.push.test");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value("ok", false), true) << answer->dump();

    // A 410 to the first post of the next test push: that phone's entry is gone.
    ASSERT_TRUE(relay->command("answer 410"));
    posts.clear();
    phones[0]->link->write(R"({"op":"vantor.push.test"})" "\n");
    ASSERT_TRUE(until([&] { return posts.size() >= 3; }, 30s));
    const std::string gone = nlohmann::json::parse(posts[0].value("body", "")).value("device", "");
    EXPECT_TRUE(until([&] {
        const std::string stored = Files::read(remote / "push.json").value_or("");
        return stored.find("\"" + gone + "\"") == std::string::npos;
    }, 20s)) << gone;
    ASSERT_TRUE(reply(*phones[0]->link, "vantor.push.test"));
    posts.clear();
    phones[0]->link->write(R"({"op":"vantor.push.test"})" "\n");
    ASSERT_TRUE(until([&] { return posts.size() >= 2; }, 30s));
    ASSERT_TRUE(reply(*phones[0]->link, "vantor.push.test"));
    next("(none)", 1s);
    EXPECT_EQ(posts.size(), 2u);
    for (const nlohmann::json& post : posts) EXPECT_EQ(post.value("body", "").find(gone), std::string::npos);
}

// The check-in's text that holds this many boxes, once it came.
std::optional<nlohmann::json> checkInWith(const std::vector<std::string>& messages, std::size_t boxes) {
    for (const std::string& text : messages) {
        nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
        if (m.is_object() && m.contains("watch") && m["watch"].is_object() &&
            m["watch"].value("boxes", nlohmann::json::array()).size() == boxes)
            return m;
    }
    return std::nullopt;
}

std::string utcClock(std::time_t at) {
    std::tm parts{};
    ::gmtime_r(&at, &parts);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &parts);
    return text;
}

TEST_F(TermHostPushTest, TheWatchCarriesEachPhonesBoxAndTheRelaysWatchBackAndWatchGoneReachThePhones) {
    addPhone("en", {{"watchdog", true}, {"watchdogMinutes", 7}});
    addPhone("ru", {{"watchdog", true}});
    addPhone("he", {{"watchdog", true}, {"watchdogMinutes", 10}});
    ASSERT_EQ(phones.size(), 3u);
    ASSERT_TRUE(until([&] { return checkInWith(messages, 3).has_value(); }, 60s));
    const nlohmann::json checkIn = *checkInWith(messages, 3);
    ASSERT_EQ(checkIn.size(), 1u) << checkIn.dump();
    ASSERT_EQ(checkIn["watch"].size(), 1u) << checkIn.dump();
    const std::string mac = RemoteIdentity::deviceName();
    std::map<std::string, std::int64_t> minutes;
    std::map<std::string, std::string> titles;
    for (const nlohmann::json& box : checkIn["watch"]["boxes"]) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : box.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"device", "environment", "minutes", "payload"})) << box.dump();
        EXPECT_EQ(box.value("environment", ""), "sandbox");
        for (const auto& phone : phones)
            if (box.value("device", "") == phone->token) {
                minutes[phone->language] = box.value("minutes", 0);
                std::optional<nlohmann::json> notice = phone->open(box.value("payload", ""));
                ASSERT_TRUE(notice) << phone->language;
                titles[phone->language] = notice->value("title", "");
            }
    }
    EXPECT_EQ(minutes, (std::map<std::string, std::int64_t>{{"en", 5}, {"ru", 5}, {"he", 10}}));
    EXPECT_EQ(titles["en"], mac + " is unreachable");
    EXPECT_EQ(titles["ru"], mac + " не на связи");
    EXPECT_EQ(titles["he"], "\u200F\u2068" + mac + "\u2069 לא זמין");

    // The relay tells of an outage in this boot, to the phones in any order: ten minutes ago,
    // or on a machine up for less, halfway since its boot (the host reads the same btime),
    // and not before today's midnight, so the notice's times carry no date.
    const std::time_t now = std::time(nullptr);
    const std::optional<std::uint64_t> boot = ProcFs::bootTime("/proc");
    ASSERT_TRUE(boot);
    const std::time_t booted = static_cast<std::time_t>(*boot);
    const std::time_t since = std::max({now - 600, booted + (now - booted) / 2, now - now % 86400});
    ASSERT_TRUE(relay->command("watchBack " + macID + " " + std::to_string(static_cast<std::int64_t>(since) * 1000) +
                               " tok-ru tok-he tok-en"));
    ASSERT_TRUE(until([&] { return opened("watch").size() == 3; }, 30s));
    const std::string body = opened("watch")["en"].value("body", "");
    EXPECT_TRUE(body.starts_with("The Mac kept running; the connection dropped (" + utcClock(since) + "\u2013")) << body;
    EXPECT_TRUE(body.ends_with(").")) << body;
    EXPECT_EQ(opened("watch")["en"].value("title", ""), mac + " is back");
    // Once every post is answered the relay hears who was told, sorted.
    std::set<std::string> told;
    ASSERT_TRUE(until([&] {
        told.clear();
        for (const std::string& text : messages) {
            nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
            if (!m.is_object() || !m.contains("watch") || !m["watch"].contains("told")) continue;
            std::vector<std::string> devices = m["watch"]["told"].value("devices", std::vector<std::string>{});
            EXPECT_TRUE(std::is_sorted(devices.begin(), devices.end())) << text;
            told.insert(devices.begin(), devices.end());
        }
        return told.size() == 3;
    }, 30s));

    // A token the relay says is gone leaves the stored registrations.
    ASSERT_TRUE(relay->command("watchGone " + macID + " tok-ru"));
    EXPECT_TRUE(until([&] {
        const std::string stored = Files::read(remote / "push.json").value_or("");
        return !stored.empty() && stored.find("tok-ru") == std::string::npos && stored.find("tok-en") != std::string::npos;
    }, 20s));

    // The last watchers switch it off: an empty check-in on the session and by post, whose
    // 200 leaves the switch disarmed.
    messages.clear();
    posts.clear();
    registerSwitches(*phones[0], {{"watchdog", false}});
    registerSwitches(*phones[2], {{"watchdog", false}});
    ASSERT_TRUE(until([&] {
        return std::find(messages.begin(), messages.end(), R"({"watch":{"boxes":[]}})") != messages.end();
    }, 60s));
    ASSERT_TRUE(until([&] {
        for (const nlohmann::json& post : posts)
            if (post.value("path", "").ends_with("/watch") && post.value("body", "") == R"({"watch":{"boxes":[]}})")
                return true;
        return false;
    }, 30s));
    EXPECT_TRUE(until([&] {
        nlohmann::json record = nlohmann::json::parse(Files::read(remote / "watchdog.json").value_or(""), nullptr, false);
        return record.is_object() && record.value("armed", true) == false;
    }, 20s));
}

TEST_F(TermHostPushTest, AnInboxSealedForTheSecondPhoneSetsItsLiveToken) {
    for (const char* language : {"en", "ru"}) addPhone(language, {{"live", true}, {"liveStart", "start-" + std::string(language)}});
    ASSERT_EQ(phones.size(), 2u);
    ASSERT_TRUE(relay->command("inbox " + macID + " " + phones[1]->seal({{"token", "live-ru"}, {"environment", "sandbox"}})));
    auto liveTokens = [&] {
        std::map<std::string, std::string> tokens;
        nlohmann::json stored = nlohmann::json::parse(Files::read(remote / "push.json").value_or(""), nullptr, false);
        if (stored.is_array())
            for (const nlohmann::json& entry : stored)
                tokens[entry.at("registration").value("token", "")] = entry.at("registration").value("liveToken", "");
        return tokens;
    };
    EXPECT_TRUE(until([&] { return liveTokens()["tok-ru"] == "live-ru"; }, 20s));
    EXPECT_EQ(liveTokens(), (std::map<std::string, std::string>{{"tok-en", ""}, {"tok-ru", "live-ru"}}));
}

// A fresh status.json whose external disk has this many reallocated sectors.
void diskStatus(std::uint64_t reallocated) {
    VantorSnapshot snapshot = tavvantest::freshSnapshot(4);
    HDDHealth disk;
    disk.id = "WD-1";
    disk.name = "Backup";
    disk.passed = true;
    disk.reallocated = reallocated;
    disk.pending = disk.uncorrectable = 0;
    disk.date = Clock::now();
    snapshot.extras = MonitorExtras{};
    snapshot.extras->hdds = std::vector<HDDHealth>{disk};
    VantorStore::saveStatus(snapshot);
}

// One run of the host for the slow notices: an ended command, a failed AI job, a disk's
// growing bad sectors, the watch armed and paused by the host's stop.
TEST_F(TermHostPushTest, AnEndedCommandAFailedJobGrowingSectorsAndTheStopReachTheRelay) {
    diskStatus(0);
    const nlohmann::json switches{{"commands", true}, {"aiFailed", true}, {"watchdog", true}, {"diskHealth", true}};
    for (const char* language : {"en", "ru", "he"}) addPhone(language, switches);
    ASSERT_EQ(phones.size(), 3u);
    // The relay confirms the host's check-in with the three phones' boxes.
    ASSERT_TRUE(until([&] { return checkInWith(messages, 3).has_value(); }, 60s));

    tavvantest::Ran created = tavvantest::runTavvan({"term", "new"});
    ASSERT_EQ(created.status, 0) << created.err;
    const std::string session = created.out.substr(0, created.out.find('\n'));
    tavvantest::Ran typed = tavvantest::runTavvan({"term", "send", session, "sleep 61; false --password=hunter2"});
    ASSERT_EQ(typed.status, 0) << typed.err;

    // A job that fails after the first look at the queue (45 s after the start).
    while (Clocked::now() < started + 50s) next("(none)", 1s);
    diskStatus(0);
    tavvantest::Ran failed = tavvantest::runTavvan({"run", "--", "false"});
    EXPECT_NE(failed.status, 0);
    const auto failedAt = Clocked::now();
    // The disk grows bad sectors after the first minute's look.
    while (Clocked::now() < started + 65s) next("(none)", 1s);
    diskStatus(8);
    const auto grewAt = Clocked::now();

    ASSERT_TRUE(until([&] { return opened("command").size() == 3; }, 90s));
    std::map<std::string, nlohmann::json> command = opened("command");
    EXPECT_EQ(command["en"].value("title", ""), "Command failed");
    EXPECT_EQ(command["en"].value("body", ""), "sleep 61; false --password=*** — 1 min, exit code 1");
    EXPECT_EQ(command["ru"].value("body", ""), "sleep 61; false --password=*** — 1 мин, код 1");
    EXPECT_EQ(command["he"].value("body", ""), "sleep 61; false --password=*** — \u200F1 דק׳\u200F, קוד 1");
    for (const auto& [language, push] : command) EXPECT_EQ(push.value("session", ""), session) << language;

    ASSERT_TRUE(until([&] { return opened("job").size() == 3; }, 75s));
    EXPECT_LE(Clocked::now() - failedAt, 62s);
    const std::string mac = RemoteIdentity::deviceName();
    std::map<std::string, nlohmann::json> job = opened("job");
    EXPECT_EQ(job["en"].value("title", ""), "AI job failed on " + mac);
    EXPECT_EQ(job["ru"].value("title", ""), "Задача ИИ упала на " + mac);

    ASSERT_TRUE(until([&] { return opened("diskhealth").size() == 3; }, 75s));
    EXPECT_LE(Clocked::now() - grewAt, 72s);
    std::map<std::string, nlohmann::json> disk = opened("diskhealth");
    EXPECT_EQ(disk["en"].value("title", ""), "Backup on " + mac + ": bad sectors are growing");
    EXPECT_EQ(disk["ru"].value("title", ""), "Backup на " + mac + ": растут плохие секторы");
    int diskPosts = 0;
    for (const nlohmann::json& post : posts) {
        nlohmann::json body = nlohmann::json::parse(post.value("body", ""), nullptr, false);
        if (!body.is_object() || body.value("kind", "") != "diskhealth") continue;
        ++diskPosts;
        const std::string collapse = body.value("collapse", "");
        EXPECT_EQ(collapse.size(), 16u) << collapse;
        EXPECT_EQ(collapse.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << collapse;
        EXPECT_TRUE(collapse.starts_with("dh")) << collapse;
    }
    EXPECT_EQ(diskPosts, 3) << "one post per phone";

    // On mains the stop pauses the watch on the session, and the host is gone within 3 s.
    messages.clear();
    const auto stopped = Clocked::now();
    ::kill(host, SIGTERM);
    EXPECT_EQ(termHostProcess::waitExit(host, 3.0), 0);
    host = -1;
    EXPECT_LE(Clocked::now() - stopped, 3s);
    ASSERT_TRUE(until([&] {
        for (const std::string& text : messages)
            if (text == R"({"watch":{"pause":true}})") return true;
        return false;
    }, 10s));
}

// The multiplexer's terminal events as its control socket sends them.
std::string quilloList(const std::vector<std::string>& addresses) {
    std::string entries;
    for (const std::string& address : addresses)
        entries += std::string(entries.empty() ? "" : ",") + R"({"address":")" + address +
                   R"(","status":{"app":"claude","state":"working"}})";
    return R"(send {"id":2,"jsonrpc":"2.0","result":{"terminals":[)" + entries + "]}}\n";
}
std::string quilloEvent(const std::string& address, const std::string& state) {
    return R"(send {"jsonrpc":"2.0","method":"event","params":{"type":"status","terminal":")" + address +
           R"(","data":{"status":{"app":"claude","state":")" + state + "\"}}}}\n";
}

TEST_F(TermHostPushTest, AMultiplexerTerminalStillBlockedAfterTheGraceDelayIsToldOnceAndOneThatMovedOnIsNot) {
    addPhone("en", nlohmann::json::object());
    addPhone("ru", {{"quillo", false}});
    ASSERT_EQ(phones.size(), 2u);
    // B waits for its owner and goes on after 3 s; A waits 6 s after B and stays waiting. C's
    // events keep the connection from going silent.
    std::string script = "hello\n" + quilloList({"A", "B", "C"}) + "sleep 0.3\n" + quilloEvent("B", "blocked") +
                         "sleep 3\n" + quilloEvent("B", "working") + "sleep 3\n" + quilloEvent("A", "blocked");
    for (int i = 0; i < 10; ++i) script += "sleep 10\n" + quilloEvent("C", "working");
    const fs::path socket = scratch.home() / ".local/state/quillo-core/default/default.sock";
    fs::create_directories(socket.parent_path());
    const auto playing = Clocked::now();
    FakeQuillo quillo(socket, script, scratch.home() / "quillo.log");

    auto quilloPosts = [&] {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& post : posts) {
            nlohmann::json body = nlohmann::json::parse(post.value("body", ""), nullptr, false);
            if (body.is_object() && body.value("kind", "") == "quillo") found.push_back(body);
        }
        return found;
    };
    // The host finds the multiplexer within its retry time and tells of A 45 s after that;
    // a loaded machine gets a few minutes.
    ASSERT_TRUE(until([&] { return !quilloPosts().empty(); }, 240s))
        << "no blocked-terminal notice reached the relay; the multiplexer saw: " << quillo.log();
    EXPECT_GE(Clocked::now() - playing, 45s) << "told before the grace delay had passed";
    const std::vector<nlohmann::json> told = quilloPosts();
    ASSERT_EQ(told.size(), 1u) << "one notice, to the phone that did not switch them off";
    EXPECT_EQ(told[0].value("device", ""), "tok-en");
    std::map<std::string, nlohmann::json> pushes = opened("quillo");
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes["en"].value("quillo", ""), "A") << "B went on before the delay";
    EXPECT_EQ(pushes["en"].value("title", ""), "claude waiting for you");
    EXPECT_EQ(pushes["en"].value("body", ""), "quillo A on " + RemoteIdentity::deviceName());
}

}  // namespace
}  // namespace termHostPushTest
