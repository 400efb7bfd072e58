// Showing an item in the file manager: the file manager on the session bus is asked to
// select it; without one, the folder that holds it is opened.

#include "Tavrin_Kelvane/DiskUsage/DiskUsageModel.hpp"
#include "PrivateBus.hpp"

#include "Platform/FileViewer.hpp"
#include "Tavrin_Kelvane/Windows/RevealItem.hpp"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace RevealOnSessionBusTestFile {

// org.freedesktop.FileManager1 on the bus at `address`, keeping what ShowItems was asked.
class RecordingFileManager {
public:
    explicit RecordingFileManager(const std::string& address) : bus_(address) {
        thread_ = std::thread([this] { serve(); });
        // Ready once it serves; a loaded machine may take seconds to get there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ready_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~RecordingFileManager() {
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }
    std::vector<std::vector<std::string>> calls() {
        std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }

private:
    static int handle(SdBus::sd_bus_message* m, void* self, void*) {
        return static_cast<RecordingFileManager*>(self)->answer(m);
    }

    int answer(SdBus::sd_bus_message* m) {
        if (std::string(busServerApi()->member(m)) != "ShowItems") return -EINVAL;
        const SdBus::Api& f = bus_.functions();
        std::vector<std::string> uris;
        if (f.messageEnterContainer(m, 'a', "s") < 0) return -EINVAL;
        const char* uri = nullptr;
        while (f.messageRead(m, "s", &uri) > 0) uris.emplace_back(uri);
        f.messageExitContainer(m);
        const char* startup = nullptr;
        f.messageRead(m, "s", &startup);
        {
            std::lock_guard<std::mutex> hold(lock_);
            calls_.push_back(uris);
        }
        return busServerApi()->reply(m, "");
    }

    void serve() {
        const BusServerApi& api = *busServerApi();
        if (api.requestName(bus_.handle(), "org.freedesktop.FileManager1", 0) < 0) return;
        if (api.addFallback(bus_.handle(), nullptr, "/", &RecordingFileManager::handle, this) < 0) return;
        ready_ = true;
        while (!stop_) {
            if (api.process(bus_.handle(), nullptr) == 0) api.wait(bus_.handle(), 20'000);
        }
    }

    SdBus::Connection bus_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::mutex lock_;
    std::vector<std::vector<std::string>> calls_;
};

// Takes the desktop's "file" addresses instead of opening them.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST(RevealOnSessionBus, TheFileManagerIsAskedToSelectTheItem) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(address && *address) << "needs a session bus of its own (dbus-run-session)";
    RecordingFileManager manager(address);
    ASSERT_TRUE(manager.ready());
    DiskUsageModel model;  // with its real hands
    model.perform(DiskUsage::Action::reveal("/home/owner/My Films/trip #1.mkv"));
    model.reveal("/srv/data");
    EXPECT_EQ(manager.calls(), (std::vector<std::vector<std::string>>{
                                   {"file:///home/owner/My%20Films/trip%20%231.mkv"}, {"file:///srv/data"}}));
}

TEST(RevealOnSessionBus, WithoutAFileManagerTheHoldingFolderOpens) {
    OpenedAddresses opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");
    PrivateBus empty;  // a bus on which nobody serves the file manager
    ASSERT_FALSE(empty.address.empty());
    revealItem("/srv/data/disk.img", empty.address);
    revealItem("/srv/data/other.img", "");
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(opened.urls, (std::vector<QUrl>{QUrl::fromLocalFile("/srv/data"), QUrl::fromLocalFile("/srv/data")}));
}

}  // namespace RevealOnSessionBusTestFile

#include "RevealOnSessionBusTest.moc"
