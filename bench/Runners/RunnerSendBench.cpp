// The first dispatch of a 200 MB work copy of 2,000 files to an empty receiver that places
// every file beneath its folder (digest checked) over a real secure channel on loopback,
// timed from the run to job.started; beside it the same tree through tar and socat into a
// folder that sha256sum then checks. One iteration each: a cold receiver is the point.

#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"
#include "TermCore/Runners/IncomingFile.hpp"
#include "TermCore/Runners/RunnerClient.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Term::TermFrame;
using Term::TermMessage;

constexpr int fileCount = 2000;
constexpr std::size_t fileBytes = 100'000;

fs::path scratch() {
    static fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("runner-bench-" + std::to_string(::getpid()));
        fs::create_directories(f / "copy");
        std::mt19937_64 random(7);
        std::string bytes(fileBytes, '\0');
        for (int i = 0; i < fileCount; ++i) {
            for (char& c : bytes) c = static_cast<char>(random());
            fs::path file = f / "copy" / ("d" + std::to_string(i % 40)) / ("f" + std::to_string(i));
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
        }
        std::string sums = "cd '" + (f / "copy").string() + "' && find . -type f -print0 | xargs -0 sha256sum > '" +
                           (f / "sums").string() + "'";
        if (std::system(sums.c_str()) != 0) std::abort();
        return f;
    }();
    return folder;
}

std::vector<std::string> files() {
    std::vector<std::string> out;
    for (int i = 0; i < fileCount; ++i) out.push_back("d" + std::to_string(i % 40) + "/f" + std::to_string(i));
    return out;
}

// Receives every file of a job into `into` and answers job.sent with job.started.
class Receiver {
public:
    explicit Receiver(fs::path into) : into_(std::move(into)) {
        thread_ = std::thread([this] {
            int fd = listener_.accept();
            if (fd < 0) return;
            channel_ = Remote::SecureChannel::tcpChannel(Remote::TcpConnection::accepted(fd), Remote::NoiseIK::Role::responder,
                                                         key_, std::nullopt, queue_, Remote::LinkFlavor::main);
            channel_->authorize = [](const std::string&, const std::string&) {
                return std::optional<std::string>(R"({"name":"bench","version":1})");
            };
            channel_->onEvent = [this](Remote::SecureChannel::Event e) { handle(e); };
            channel_->start();
        });
    }
    ~Receiver() {
        listener_.close();
        thread_.join();
        if (channel_) channel_->close();
        std::promise<void> drained;
        queue_->post([&] { drained.set_value(); });
        drained.get_future().wait();
    }
    RunnerTarget target() const {
        return {"bench", "Bench", {key_.publicKey()}, "127.0.0.1:" + std::to_string(listener_.port())};
    }

private:
    void handle(const Remote::SecureChannel::Event& e) {
        if (e.kind != Remote::SecureChannel::Event::Kind::frame) return;
        const TermFrame& f = e.frame;
        if (f.kind == TermFrame::Kind::input) {
            if (incoming_ && incoming_->write(f.bytes)) {
                incoming_->finish();
                incoming_.reset();
            }
            return;
        }
        const TermMessage& m = f.message;
        if (m.op == RemoteOp::jobStart) {
            auto start = RemotePayload::payload<RunnerJobStart>(m);
            std::vector<std::string> paths;
            for (const auto& entry : start->manifest) {
                paths.push_back(entry.path);
                digests_[entry.path] = entry.sha256;
            }
            channel_->send(TermFrame::control(RemotePayload::message(RemoteOp::jobNeed, RunnerJobNeed{start->id, paths})));
        } else if (m.op == RemoteOp::jobFile) {
            auto file = RemotePayload::payload<RunnerJobFile>(m);
            incoming_ = std::make_unique<IncomingFile>(into_, file->path, file->size, file->mode, digests_[file->path]);
            if (file->size == 0) {
                incoming_->finish();
                incoming_.reset();
            }
        } else if (m.op == RemoteOp::jobSent) {
            auto ref = RemotePayload::payload<RunnerJobRef>(m);
            channel_->send(TermFrame::control(RemotePayload::message(RemoteOp::jobStarted, RunnerJobRef{ref->id, {}, {}})));
            RunnerJobExit exit = RunnerJobExit::made(ref->id, RunnerOutcome::done, std::nullopt);
            exit.status = 0;
            channel_->send(TermFrame::control(RemotePayload::message(RemoteOp::jobExit, exit)));
        }
    }

    fs::path into_;
    Remote::TcpListener listener_{"127.0.0.1", 0};
    Crypto::X25519Key key_ = Crypto::X25519Key::generate();
    std::shared_ptr<Remote::LinkQueue> queue_ = Remote::LinkQueue::make("bench-recv");
    std::shared_ptr<Remote::SecureChannel> channel_;
    std::unique_ptr<IncomingFile> incoming_;
    std::map<std::string, std::string> digests_;
    std::thread thread_;
};

void BM_RunnerFirstDispatch(benchmark::State& state) {
    fs::path top = scratch();
    for (auto _ : state) {
        fs::path into = top / "received";
        fs::remove_all(into);
        fs::create_directories(into);
        Receiver receiver(into);
        RunnerClient client(receiver.target(), Crypto::X25519Key::generate(), std::nullopt, "bench");
        std::promise<void> started;
        bool once = false;
        RunnerJobHandlers handlers;
        handlers.state = [&](RemoteState s) {
            if (s == RemoteState::running && !once) {
                once = true;
                started.set_value();
            }
        };
        auto begin = std::chrono::steady_clock::now();
        auto run = std::async(std::launch::async, [&] {
            return client.run({"B-1", "bench", "true", 60, {}, "k"}, top / "copy", files(), top / "results", handlers);
        });
        started.get_future().wait();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (run.get().outcome != RunnerOutcome::done) state.SkipWithError("the job did not end done");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileCount * static_cast<std::int64_t>(fileBytes));
}
BENCHMARK(BM_RunnerFirstDispatch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TarSocatSha256Check(benchmark::State& state) {
    fs::path top = scratch();
    for (auto _ : state) {
        fs::path into = top / "untarred";
        fs::remove_all(into);
        fs::create_directories(into);
        std::string port = std::to_string(40000 + ::getpid() % 20000);
        std::string line = "socat -u TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr - | tar -C '" + into.string() +
                           "' -xf - & sleep 0.2; tar -C '" + (top / "copy").string() + "' -cf - . | socat -u - TCP:127.0.0.1:" +
                           port + "; wait; cd '" + into.string() + "' && sha256sum --quiet -c '" + (top / "sums").string() + "'";
        auto begin = std::chrono::steady_clock::now();
        int status = std::system(line.c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() - 0.2);
        if (status != 0) state.SkipWithError("tar, socat or sha256sum failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileCount * static_cast<std::int64_t>(fileBytes));
}
BENCHMARK(BM_TarSocatSha256Check)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
