#pragma once
// A run of documentation pictures inside a test: a preview monitor over the fixture
// machine (CardFixtures' desktop, sampled twice and read no further), a run that settles
// by running events until idle, and a fresh output folder.

#include "Tavrin_Kelvane/MonitorWindow/CardFixtures.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/Fans/FanEnvironment.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class RenderFixture {
public:
    explicit RenderFixture(bool dark = false, std::function<VantorSnapshot()> sample = {}) {
        Monitor::Options options = quietMonitor();
        options.preview = true;
        options.sample = sample ? std::move(sample) : [] {
            VantorSnapshot snapshot = cardFixtures::desktop();
            snapshot.metrics.timestamp = Clock::now();
            return snapshot;
        };
        options.fans = [] { return FanEnvironment::makeController(true); };
        options.sleepBus = "";
        // A render's samples follow each other at once.
        options.renderPause = [](double) {};
        monitor = std::make_unique<Monitor>(std::move(options));
        run = std::make_unique<Render::RenderRun>(out.path(), dark, *monitor, 0.0);
    }

    std::filesystem::path file(const std::string& name) const { return out.path() / name; }
    QImage image(const std::string& name) const { return QImage(QString::fromStdString(file(name).string())); }

    TestFolder out;
    std::unique_ptr<Monitor> monitor;
    std::unique_ptr<Render::RenderRun> run;
};

// Keeps a copy of a page the test drew, to be looked at: render-<page>-<light|dark>.png in
// the renders folder.
inline void keepRender(const RenderFixture& f, const std::string& file, bool dark) {
    const std::string page = file.substr(0, file.size() - 4);
    const std::filesystem::path copy =
        rendersFolder().toStdString() + "/render-" + page + (dark ? "-dark" : "-light") + ".png";
    std::error_code ignored;
    std::filesystem::copy_file(f.file(file), copy, std::filesystem::copy_options::overwrite_existing, ignored);
}
