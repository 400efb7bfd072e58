// Notices of the monitor run by its driver: on a session bus of the test's own (its own
// ctest entry under dbus-run-session) a notification server of the test's records what
// is posted; without a bus, the driver says once that notices only beep.

#include "EventLoop.hpp"
#include "MonitorDriver.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace driverNoticesOnSessionBusTest {
namespace {

using monitorDriver::Driver;
using monitorDriver::patience;

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

struct Posted {
    std::string app, title, body;
    int timeout = 0;
    bool operator==(const Posted&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Posted& p) {
    return out << "{" << p.app << ", " << p.title << ", " << p.body << ", " << p.timeout << "}";
}

// A notification server on the session bus, answering while the test waits in the event loop.
class NotificationServer : public QDBusVirtualObject {
public:
    NotificationServer() : bus_(QDBusConnection::sessionBus()) {
        registered_ = bus_.registerVirtualObject(path, this) && bus_.registerService(service);
    }
    ~NotificationServer() override {
        bus_.unregisterService(service);
        bus_.unregisterObject(path);
    }
    bool registered() const { return registered_; }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"out\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != service) return false;
        if (message.member() == QStringLiteral("GetCapabilities")) {
            connection.send(message.createReply(QStringList{QStringLiteral("body")}));
            return true;
        }
        if (message.member() == QStringLiteral("Notify")) {
            const QList<QVariant> a = message.arguments();
            posted.push_back({a.value(0).toString().toStdString(), a.value(3).toString().toStdString(),
                              a.value(4).toString().toStdString(), a.value(7).toInt()});
            connection.send(message.createReply(QVariant::fromValue(uint(posted.size()))));
            return true;
        }
        return false;
    }

    std::vector<Posted> posted;

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

const Posted memoryNotice{"Tavrin Kelvane", "Не хватает памяти",
                          "Давление памяти высокое уже полминуты: Mac выгружает память на диск.", -1};

}  // namespace

TEST(DriverNoticesOnSessionBus, HalfAMinuteOfCriticalMemoryPostsTheMemoryNoticeOnce) {
    NotificationServer server;
    ASSERT_TRUE(server.registered());
    Driver driver;
    ASSERT_TRUE(driver.started());
    ASSERT_EQ(driver.send("pressure critical"), "ok");
    ASSERT_EQ(driver.send("tick"), "ok");
    ASSERT_TRUE(driver.passAt(27));
    ASSERT_EQ(driver.send("notices"), "ok");
    EXPECT_TRUE(server.posted.empty());
    ASSERT_TRUE(driver.passAt(3));
    ASSERT_TRUE(pumpUntil([&] { return !server.posted.empty(); }, patience));
    ASSERT_TRUE(driver.passes(3));
    ASSERT_EQ(driver.send("notices"), "ok");
    EXPECT_EQ(server.posted, std::vector<Posted>{memoryNotice});
    EXPECT_EQ(driver.err().find("notices cannot be shown"), std::string::npos);
}

TEST(DriverNotices, WithoutASessionBusNoticesOnlyBeepAndSaySoOnce) {
    Driver driver(false);
    ASSERT_TRUE(driver.started());
    ASSERT_EQ(driver.send("pressure critical"), "ok");
    ASSERT_EQ(driver.send("tick"), "ok");
    ASSERT_TRUE(driver.passAt(30));
    // A second episode posts again, and says nothing more.
    ASSERT_EQ(driver.send("pressure normal"), "ok");
    ASSERT_TRUE(driver.passes(1));
    ASSERT_EQ(driver.send("pressure critical"), "ok");
    ASSERT_TRUE(driver.passes(11));
    ASSERT_EQ(driver.send("quit"), "ok");
    EXPECT_EQ(driver.finish(), 0);
    const std::string err = driver.err();
    const std::string line = "tavrin-kelvane: notices cannot be shown (no session bus); they only beep\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
}

}  // namespace driverNoticesOnSessionBusTest
