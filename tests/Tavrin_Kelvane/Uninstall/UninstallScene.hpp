#pragma once
// A scratch machine for the uninstaller window: the engine's fixture home with one
// AppImage app ("Tool", desktop id org.example.Tool) and three leftovers, a model over
// it in Russian, and fixture processes ended by their recorded pids.

#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Sound/SoundSink.hpp"
#include "VantorCore/Relocation/UninstallFixture.hpp"

#include "ChildProcess.hpp"
#include "EventLoop.hpp"

#include <csignal>
#include <string>
#include <vector>

namespace uninstallScene {

struct RecordedSounds : SoundSink {
    std::vector<std::string> played;
    void play(std::string_view name) override { played.emplace_back(name); }
};

struct Scene {
    UninstallFixture fx;
    std::string app, cache, config, named;
    std::vector<pid_t> children;

    Scene() {
        app = (fx.home() / "Applications/Tool.AppImage").string();
        UninstallFixture::script(app, "#!/bin/sh\n");
        fx.entry("org.example.Tool", "Tool", app);
        cache = fx.cache() + "/org.example.Tool";
        UninstallFixture::file(cache + "/blob", std::string(2 * 1048576, 'x'));
        config = UninstallFixture::file(fx.config() + "/org.example.Tool.conf");
        named = fx.data() + "/Tool";
        UninstallFixture::file(named + "/notes");
    }
    ~Scene() {
        for (const pid_t pid : children) {
            ::kill(pid, SIGKILL);
            waitChild(pid);
        }
    }

    UninstallModel::Options options() const {
        UninstallModel::Options o;
        o.home = fx.homePath();
        o.roots = {"~/Applications"};
        o.sources = fx.sources();
        o.language = AppLanguage::ru;
        return o;
    }

    // Starts `program` with `arguments` in a session of its own, recorded for the end.
    pid_t start(const std::string& program, std::vector<std::string> arguments) {
        const pid_t pid = startChild([&] {
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::string& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            return 127;
        });
        children.push_back(pid);
        return pid;
    }
};

// The model's first app with that path.
inline std::optional<Uninstall::App> listed(const UninstallModel& model, const std::string& path) {
    for (const Uninstall::App& a : model.apps())
        if (a.path == path) return a;
    return std::nullopt;
}

}  // namespace uninstallScene
