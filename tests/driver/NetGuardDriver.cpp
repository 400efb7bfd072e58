// Runs the internet guard's runner on this machine (or inside the network namespace it is
// started in), so that the tests can watch it from outside. Not installed. Everything goes
// to standard output as JSON lines whose "kind" says what the line is.
//
//   netguard-driver DATA_DIR [--probe-hosts H,H,…] [--portal-host HOST[:PORT]]
//                   [--helper-socket PATH] [--push [--relay URL]]
//       runs a runner on DATA_DIR's netguard files. Prints the configuration it loaded
//       ({"kind":"config","config":…}), then every published status ({"kind":"status",
//       "status":…}) and every recorded event ({"kind":"event","event":…}), each as the
//       netguard files hold them. SIGHUP hands DATA_DIR/netguard.json to the runner as
//       the owner's change. SIGTERM or SIGINT stops the runner and prints
//       {"kind":"stopped"}; the driver then waits for the probes still running and for the
//       helper's answer to the withdrawal, and ends. With --push each event's "internet"
//       push goes to this machine's paired devices (through the relay at URL when given)
//       with its retries, and {"kind":"pushed","taken":[TOKEN,…]} follows its last try;
//       retries still waiting when the driver ends are given up.
//   netguard-driver rank NAME… [--helper-socket PATH]
//       asks the helper to rank exactly these interfaces last, as the runner's ranking
//       does, and prints {"kind":"rank","ok":…,"message":…} with the helper's own answer
//       ("" when it did it, none when it did not answer within the runner's wait);
//       exits 0 when the helper did it, else 1.
//
// The probe hosts default to the latency probe's, the portal host to the owner's setting,
// the helper socket to the installed helper's.

#include "LinkCore/NetGuardPush.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetGuard/NetGuardMachine.hpp"
#include "VantorCore/NetGuard/NetGuardProbe.hpp"
#include "VantorCore/NetGuard/NetGuardRunner.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace netGuardDriver {
namespace {

std::mutex outputMutex;

void emit(const std::string& line) {
    std::lock_guard lock(outputMutex);
    std::cout << line << std::endl;
}

// {"kind":KIND,"KIND":VALUE} with the value as the netguard files hold it.
template <class T> void emitValue(const std::string& kind, const T& value) {
    std::optional<std::string> json = Json::toJson(value, Json::Form::reference);
    emit("{\"kind\":\"" + kind + "\",\"" + kind + "\":" + json.value_or("null") + "}");
}

struct Arguments {
    std::vector<std::string> words;  // DATA_DIR, or "rank" and the names
    NetGuardMachine::Options machine;
    std::filesystem::path helperSocket = std::string(FanHelperIDs::socketPath);
    bool push = false;
};

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        out.push_back(text.substr(from, comma - from));
    out.push_back(text.substr(from));
    std::erase(out, std::string());
    return out;
}

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments a;
    std::optional<std::string> portalHost;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (word == "--probe-hosts") {
            if (!(v = value())) return std::nullopt;
            a.machine.probeHosts = splitAtCommas(*v);
        } else if (word == "--portal-host") {
            if (!(v = value())) return std::nullopt;
            portalHost = *v;
        } else if (word == "--helper-socket") {
            if (!(v = value())) return std::nullopt;
            a.helperSocket = *v;
        } else if (word == "--push") {
            a.push = true;
        } else if (word == "--relay") {
            if (!(v = value())) return std::nullopt;
            Remote::VantorRelayURL::setBase(*v);
        } else if (word.starts_with("--")) {
            return std::nullopt;
        } else {
            a.words.push_back(word);
        }
    }
    if (a.words.empty() || (a.words[0] != "rank" && a.words.size() != 1)) return std::nullopt;
    a.machine.portalHost = portalHost ? *portalHost : NetGuardProbe::portalHostSetting();
    return a;
}

int rank(const Arguments& a) {
    // The helper's connection itself, for its answer's text, which the runner's ranking
    // reduces to whether it worked.
    nlohmann::json line{{"kind", "rank"}, {"ok", false}, {"message", nullptr}};
    try {
        std::unique_ptr<FanHelperProtocol> helper = openFanHelper(a.helperSocket, {});
        auto answer = std::make_shared<std::promise<std::pair<bool, std::string>>>();
        std::future<std::pair<bool, std::string>> answered = answer->get_future();
        helper->setLastRank(std::vector<std::string>(a.words.begin() + 1, a.words.end()),
                            [answer](bool ok, std::string message) { answer->set_value({ok, std::move(message)}); });
        if (answered.wait_for(std::chrono::duration<double>(NetGuardHelperRanking::answerWithin)) ==
            std::future_status::ready) {
            auto [ok, message] = answered.get();
            line["ok"] = ok;
            line["message"] = message;
        }
    } catch (const FanHelperLinkError& e) {
        std::cerr << "netguard-driver: " << e.what() << "\n";
    }
    emit(line.dump());
    return line["ok"].get<bool>() ? 0 : 1;
}

int run(const Arguments& a) {
    // Signals are taken by this thread alone: every thread made from here on blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const std::filesystem::path directory = a.words[0];
    auto ranking = std::make_shared<NetGuardHelperRanking>(a.helperSocket);
    NetGuardEnvironment env = NetGuardMachine::environment(a.machine, ranking);
    // The probes still running, so that the driver outlives every round it started.
    auto probing = std::make_shared<std::atomic<int>>(0);
    env.check = [check = env.check, probing](const std::string& interface, bool portal) {
        ++*probing;
        NetGuardResult result = check(interface, portal);
        --*probing;
        return result;
    };
    {
        NetGuardRunner runner(env, directory);
        runner.onStatus([](const NetGuardStatus& status) { emitValue("status", status); });
        std::optional<NetGuardPush::InternetPoster> poster;
        if (a.push) poster.emplace();
        runner.onEvent([&poster](const NetGuardHistoryEntry& entry) {
            emitValue("event", entry);
            if (poster)
                poster->post(entry, RemoteIdentity::deviceName(), [](PushNotifier::Tokens taken) {
                    emit(nlohmann::json{{"kind", "pushed"}, {"taken", taken}}.dump());
                });
        });
        emitValue("config", runner.config());
        runner.start();
        for (;;) {
            int caught = 0;
            if (sigwait(&signals, &caught) != 0) continue;
            if (caught != SIGHUP) break;
            std::optional<std::string> bytes = Files::read(directory / "netguard.json");
            std::optional<NetGuardConfig> config =
                bytes ? Json::fromJson<NetGuardConfig>(*bytes, Json::Form::reference) : std::nullopt;
            if (!config) {
                std::cerr << "netguard-driver: netguard.json does not read; nothing changed\n";
                continue;
            }
            runner.retry();
            runner.set(*config);
        }
        runner.stop();
        emit("{\"kind\":\"stopped\"}");
        // A round still out when the runner stopped comes back and must be dropped there;
        // it is waited for, so that whatever it would do shows.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (*probing > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        (void)runner.config();  // its collection, queued behind the probes, has run
    }
    // The withdrawal reaches the helper before the connection goes.
    ranking->waitIdle(2 * NetGuardHelperRanking::answerWithin);
    return 0;
}

}  // namespace
}  // namespace netGuardDriver

int main(int argc, char** argv) {
    std::optional<netGuardDriver::Arguments> arguments = netGuardDriver::parse(argc, argv);
    if (!arguments) {
        std::cerr << "usage: netguard-driver DATA_DIR [--probe-hosts H,H,...] [--portal-host HOST[:PORT]] "
                     "[--helper-socket PATH] [--push [--relay URL]]\n"
                     "       netguard-driver rank NAME... [--helper-socket PATH]\n";
        return 2;
    }
    return arguments->words[0] == "rank" ? netGuardDriver::rank(*arguments) : netGuardDriver::run(*arguments);
}
