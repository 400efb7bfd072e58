#include "Tavrin_Kelvane/Render/RenderTerminals.hpp"

#include "Platform/Paths.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Terminals/SessionPane.hpp"

#include <QCoreApplication>
#include <QEvent>

namespace Render {

namespace {

constexpr const char* keptKey = "terminals";

// The run's settings document, as the run's own defaults see it.
UserDefaults settings() {
    std::optional<UserDefaults> opened = UserDefaults::open(domainName);
    if (!opened) throw DefaultsError("the settings document of the pictures cannot be opened");
    return std::move(*opened);
}

}  // namespace

RenderTerminals::RenderTerminals(RenderRun& run) {
    const bool dark = run.dark();
    profiles_ = std::make_unique<TerminalProfiles>(settings(), [dark] { return dark; });
    Terminals::Options options;
    // Inside the product's own data folder, where no host ever listens; and with no
    // program to start one, none is started.
    options.socketPath = (Paths::productData() / "render-no-term-host.sock").string();
    options.makePane = [](Terminals& t) { return SessionPane::make(t); };
    terminals_ = std::make_unique<Terminals>(std::move(options), *profiles_, settings());
    terminals_->askName = [](const QString&) { return std::optional<QString>(); };
    terminals_->showAlert = [](const QString&, const QString&) {};
    terminals_->postNotice = nullptr;
}

RenderTerminals::~RenderTerminals() {
    terminals_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

RenderTerminals& renderTerminals(RenderRun& run) {
    auto& kept = run.keep<std::unique_ptr<RenderTerminals>>(keptKey);
    if (!kept) kept = std::make_unique<RenderTerminals>(run);
    return *kept;
}

void dropRenderTerminals(RenderRun& run) { run.drop(keptKey); }

}  // namespace Render
