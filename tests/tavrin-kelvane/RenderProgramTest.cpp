// The documentation pictures from outside: the built program run as `--render OUT` in a
// home of its own (folders, a settings document and a data directory), offline and in
// Russian. The light and dark runs draw into build/tests/renders/doc-light and doc-dark,
// where the pictures can be looked at; each checks what it printed, the files and their
// order, and that the owner's places, the temporary folder and the session bus saw nothing
// of it. Shorter runs are ended by a signal halfway.

#include "EventLoop.hpp"
#include "TestFolder.hpp"

#include "Platform/Crypto.hpp"
#include "Platform/Files.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace renderProgramTest {
namespace {

namespace fs = std::filesystem;

// A whole run draws some 180 pictures, each after its settle time; a loaded two-core
// machine running sanitized builds beside it takes many times that.
constexpr double wholeRun = 1500;

// The pictures in the order the catalogue draws them, read from the catalogue itself.
std::vector<std::string> catalogue() {
    std::ifstream in(TAVRIN_RENDER_CATALOGUE);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    // Each page is a line `    {"NAME.png", "group", builder},`.
    for (std::size_t at = text.find("{\""); at != std::string::npos; at = text.find("{\"", at + 2)) {
        const std::size_t end = text.find('"', at + 2);
        const std::string name = text.substr(at + 2, end - at - 2);
        if (name.ends_with(".png")) names.push_back(name);
    }
    return names;
}

// Each name once, at the last place the catalogue draws it.
std::vector<std::string> lastPlaces(const std::vector<std::string>& names) {
    std::vector<std::string> order;
    for (const std::string& name : names) {
        std::erase(order, name);
        order.push_back(name);
    }
    return order;
}

// What `find DIR -printf '%p %s %T@ %m\n'` shows, with each file's SHA-256.
std::string treeOf(const fs::path& root) {
    std::map<std::string, std::string> lines;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& path = it->path();
        const auto status = fs::symlink_status(path);
        std::ostringstream line;
        line << (status.type() == fs::file_type::regular ? fs::file_size(path) : 0) << ' '
             << fs::last_write_time(path).time_since_epoch().count() << ' ' << static_cast<int>(status.permissions());
        if (status.type() == fs::file_type::regular) line << ' ' << Crypto::sha256(Files::read(path).value_or(""));
        lines[path.string()] = line.str();
    }
    std::string all;
    for (const auto& [path, line] : lines) all += path + ' ' + line + '\n';
    return all;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool hasProgram(const QString& name) { return QProcess::execute(QStringLiteral("sh"), {"-c", "command -v " + name + " >/dev/null"}) == 0; }

// strace works only where this process may trace its children.
bool canTrace() {
    return hasProgram(QStringLiteral("strace")) &&
           QProcess::execute(QStringLiteral("strace"), {"-f", "-qq", "-e", "trace=none", "-o", "/dev/null", "true"}) == 0;
}

std::string readAll(const fs::path& file) { return Files::read(file).value_or(""); }

// A home of the run's own, as a desktop session has it.
struct Home {
    Home() {
        for (const fs::path& folder : {home(), config(), home() / ".local/share", home() / ".cache", store(), tmp()})
            fs::create_directories(folder);
        fs::create_directories(config() / "TavrinVantor");
        std::ofstream(config() / "TavrinVantor" / "com.plorva.TavrinVantor.json")
            << R"({"appSort":"memory","menuPage":"apps","settingsPane":"ai"})";
        std::ofstream(store() / "queue.json") << "[]";
        // An application that is not running, with what it left behind: the uninstaller's
        // pictures show one.
        fs::create_directories(home() / "Applications");
        std::ofstream(home() / "Applications" / "Notewise.AppImage") << std::string(4096, 'x');
        for (const char* place : {".config", ".cache", ".local/share"}) {
            fs::create_directories(home() / place / "Notewise");
            std::ofstream(home() / place / "Notewise" / "state") << "kept";
        }
    }
    fs::path home() const { return root.path() / "home"; }
    fs::path config() const { return home() / ".config"; }
    fs::path store() const { return root.path() / "store"; }
    fs::path tmp() const { return root.path() / "tmp"; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "LC_ALL", "LANG"})
            env.remove(name);
        env.insert("HOME", QString::fromStdString(home()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config()));
        env.insert("XDG_DATA_HOME", QString::fromStdString(home() / ".local/share"));
        env.insert("XDG_CACHE_HOME", QString::fromStdString(home() / ".cache"));
        env.insert("TAVVAN_STORE_DIR", QString::fromStdString(store()));
        env.insert("TMPDIR", QString::fromStdString(tmp()));
        env.insert("TAVRIN_RENDER_OFFLINE", "1");
        env.insert("LANGUAGE", "ru");
        return env;
    }

    TestFolder root;
};

class RenderRunProcess {
public:
    RenderRunProcess(const Home& home, const QStringList& arguments, const std::optional<fs::path>& trace = std::nullopt) {
        QProcessEnvironment env = home.environment();
        // The leak checker of a sanitized build cannot work under ptrace.
        if (trace) {
            const QString asan = env.value("ASAN_OPTIONS");
            env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
        }
        process_.setProcessEnvironment(env);
        if (trace) {
            QStringList traced{"-f", "-qq", "-e", "trace=connect,mkdir,mkdirat", "-o", QString::fromStdString(*trace),
                               QStringLiteral(TAVRIN_KELVANE_BINARY)};
            process_.start(QStringLiteral("strace"), traced + arguments);
        } else {
            process_.start(QStringLiteral(TAVRIN_KELVANE_BINARY), arguments);
        }
        EXPECT_TRUE(process_.waitForStarted(30000));
    }
    ~RenderRunProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    qint64 pid() const { return process_.processId(); }
    // The exit status; -1 when the run did not end in time, 128 + N when signal N ended it.
    int finish(double seconds) {
        if (!pumpUntil([this] { return process_.state() == QProcess::NotRunning; }, seconds)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : 128;
    }
    std::string out() { return process_.readAllStandardOutput().toStdString(); }
    std::string err() { return process_.readAllStandardError().toStdString(); }

private:
    QProcess process_;
};

// The pictures folder beside the test program, made anew.
fs::path picturesFolder(const std::string& name) {
    const fs::path folder = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "renders" / name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return folder;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

QSize sizeOf(const fs::path& file) { return QImage(QString::fromStdString(file)).size(); }

// The processes named as the application.
std::string applicationPids() {
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {"-x", "Tavrin Kelvane"});
    pgrep.waitForFinished(30000);
    return pgrep.readAllStandardOutput().toStdString();
}

bool listed(const std::string& pids, qint64 pid) {
    for (const std::string& line : linesOf(pids))
        if (line == std::to_string(pid)) return true;
    return false;
}

// The whole catalogue into `out`, checked from outside.
void renderWhole(const fs::path& out, bool dark) {
    Home home;
    const std::string before = treeOf(home.home()) + treeOf(home.store());
    const bool tracing = canTrace();
    const fs::path trace = home.root.path() / "trace.txt";
    std::optional<fs::path> monitorLog;
    std::unique_ptr<QProcess> busMonitor;
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") && hasProgram(QStringLiteral("dbus-monitor"))) {
        monitorLog = home.root.path() / "bus.txt";
        busMonitor = std::make_unique<QProcess>();
        busMonitor->setStandardOutputFile(QString::fromStdString(*monitorLog));
        busMonitor->start(QStringLiteral("dbus-monitor"), {"--session"});
        ASSERT_TRUE(busMonitor->waitForStarted(30000));
        ASSERT_TRUE(pumpUntil([&] { return readAll(*monitorLog).find("NameAcquired") != std::string::npos; }, 30));
    }
    QStringList arguments{"--render", QString::fromStdString(out)};
    if (dark) arguments << "--dark";
    RenderRunProcess run(home, arguments, tracing ? std::optional<fs::path>(trace) : std::nullopt);
    // While it draws, it is not taken for the application.
    ASSERT_TRUE(pumpUntil([&] { return Files::exists(out / "menu.png"); }, wholeRun));
    EXPECT_FALSE(listed(applicationPids(), run.pid()));
    const int status = run.finish(wholeRun);
    const std::string err = run.err();
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(run.out(), "");
    const std::vector<std::string> lines = linesOf(err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "render: ru, left-to-right");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("render-term: ", 0), 0u) << lines[i];

    // Every picture of the catalogue, written in its order.
    std::vector<std::pair<fs::file_time_type, std::string>> written;
    for (const auto& entry : fs::directory_iterator(out)) written.emplace_back(entry.last_write_time(), entry.path().filename());
    std::sort(written.begin(), written.end());
    std::vector<std::string> order;
    for (const auto& [time, name] : written) order.push_back(name);
    // The fan pictures need a sensor reading of this machine; without one they are left out.
    std::vector<std::string> expected = lastPlaces(catalogue());
    if (!Files::exists(out / "fans-off.png")) {
        std::erase_if(expected, [](const std::string& name) {
            return name.find("fans-") != std::string::npos || name == "settings-general-helper-ready.png";
        });
    }
    EXPECT_EQ(order, expected);

    // At scale 1 the pictures are their views' sizes, 4 units higher for the margin.
    const std::vector<std::pair<std::string, QSize>> sizes{
        {"monitor.png", {1240, 984}},       {"widget-small.png", {170, 174}},  {"widget-medium.png", {364, 174}},
        {"widget-large.png", {364, 386}},   {"main-queue.png", {1180, 784}},   {"main-macs.png", {1180, 784}}};
    for (const auto& [name, size] : sizes) EXPECT_EQ(sizeOf(out / name), size) << name;
    // The narrow page at least as high as its view, more where its whole page needs it.
    EXPECT_EQ(sizeOf(out / "monitor-narrow.png").width(), 340);
    EXPECT_GE(sizeOf(out / "monitor-narrow.png").height(), 904);
    // The popover's queue section, 332 wide, with the popover's margin of 14 round it.
    EXPECT_EQ(sizeOf(out / "menu-queue.png").width(), 360);
    const QColor corner = QImage(QString::fromStdString(out / "menu.png")).pixelColor(0, 0);
    EXPECT_EQ(corner.red(), dark ? 30 : 236) << "menu.png's window colour";

    // The owner's places as they were; nothing kept in the temporary folder.
    EXPECT_EQ(treeOf(home.home()) + treeOf(home.store()), before);
    EXPECT_EQ(entriesOf(home.tmp()), std::vector<std::string>{});
    if (tracing) {
        const std::string calls = readAll(trace);
        EXPECT_EQ(calls.find("fan-helper.sock"), std::string::npos);
        // Demonstration folders are made inside the run's own folder, never beside it.
        EXPECT_EQ(calls.find("\"" + (home.tmp() / "qv-render-").string()), std::string::npos);
    }
    if (busMonitor) {
        busMonitor->terminate();
        busMonitor->waitForFinished(30000);
        for (const std::string& line : linesOf(readAll(*monitorLog))) {
            EXPECT_EQ(line.find("member=Notify"), std::string::npos) << line;
            if (line.rfind("signal ", 0) == 0) {
                EXPECT_NE(line.find("sender=org.freedesktop.DBus"), std::string::npos) << line;
            }
        }
    }
}

TEST(RenderProgram, LightPicturesOfTheWholeCatalogue) { renderWhole(picturesFolder("doc-light"), false); }

TEST(RenderProgram, DarkPicturesOfTheWholeCatalogue) { renderWhole(picturesFolder("doc-dark"), true); }

TEST(RenderProgram, AFolderItCannotWriteIsSaidAndTheRunEndsWithOne) {
    Home home;
    const fs::path file = home.root.path() / "file";
    std::ofstream(file) << "not a folder";
    const fs::path out = file / "out";
    RenderRunProcess run(home, {"--render", QString::fromStdString(out)});
    EXPECT_EQ(run.finish(wholeRun), 1);
    const std::vector<std::string> lines = linesOf(run.err());
    ASSERT_FALSE(lines.empty());
    const std::string said = lines.back();
    const std::string head = "render: cannot write ";
    const std::string tail = " pictures into " + out.string();
    ASSERT_TRUE(said.starts_with(head) && said.ends_with(tail)) << said;
    const std::string count = said.substr(head.size(), said.size() - head.size() - tail.size());
    EXPECT_FALSE(count.empty());
    EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; })) << said;
    EXPECT_EQ(entriesOf(home.tmp()), std::vector<std::string>{});
}

// Ended halfway: by a signal it can catch, its scratch folder goes with it; by one it
// cannot, the scratch folder stays in the temporary folder. The owner's places are
// untouched either way.
TEST(RenderProgram, EndedHalfwayItLeavesTheOwnersPlacesAsTheyWere) {
    Home home;
    const std::string before = treeOf(home.home()) + treeOf(home.store());
    for (const int signal : {SIGTERM, SIGKILL}) {
        TestFolder out;
        RenderRunProcess run(home, {"--render", QString::fromStdString(out.path())});
        ASSERT_TRUE(pumpUntil([&] { return entriesOf(out.path()).size() >= 3; }, wholeRun)) << run.err();
        ::kill(static_cast<pid_t>(run.pid()), signal);
        EXPECT_NE(run.finish(120), -1);
        if (signal == SIGTERM) {
            EXPECT_EQ(entriesOf(home.tmp()), std::vector<std::string>{});
        }
        EXPECT_EQ(treeOf(home.home()) + treeOf(home.store()), before);
    }
}

// Beside the application running on the same home: its lock and settings stay as they
// are, and only it goes by the application's name.
TEST(RenderProgram, BesideTheRunningApplicationItLeavesItsLockAndSettingsAlone) {
    Home home;
    QProcess app;
    app.setProcessEnvironment(home.environment());
    app.start(QStringLiteral(TAVRIN_KELVANE_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(30000));
    ASSERT_TRUE(pumpUntil([&] { return Files::exists(home.store() / "status.json"); }, 120))
        << app.readAllStandardError().toStdString();
    // Past its start-up, which stores what it checked (the next pass's status shows it).
    const auto firstStatus = fs::last_write_time(home.store() / "status.json");
    ASSERT_TRUE(pumpUntil([&] { return fs::last_write_time(home.store() / "status.json") != firstStatus; }, 120));
    const fs::path settings = home.config() / "TavrinVantor" / "com.plorva.TavrinVantor.json";
    const fs::path lock = home.store() / "tavrin-kelvane.lock";
    const std::string settingsBefore = readAll(settings);
    const auto lockBefore = fs::last_write_time(lock);
    {
        TestFolder out;
        RenderRunProcess run(home, {"--render", QString::fromStdString(out.path())});
        ASSERT_TRUE(pumpUntil([&] { return entriesOf(out.path()).size() >= 3; }, wholeRun)) << run.err();
        const std::string named = applicationPids();
        EXPECT_TRUE(listed(named, app.processId())) << named;
        EXPECT_FALSE(listed(named, run.pid())) << named;
        ::kill(static_cast<pid_t>(run.pid()), SIGTERM);
        EXPECT_NE(run.finish(120), -1);
    }
    EXPECT_EQ(readAll(settings), settingsBefore);
    EXPECT_EQ(fs::last_write_time(lock), lockBefore);
    EXPECT_EQ(app.state(), QProcess::Running);
    app.terminate();
    app.waitForFinished(30000);
}

}  // namespace
}  // namespace renderProgramTest
