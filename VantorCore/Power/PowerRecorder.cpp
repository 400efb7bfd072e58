/*
 * Turns sensor reports into power history samples while this process holds the folder's lock. Each
 * record call goes through open, which returns the existing history or tries for the lock again,
 * then records the sample and saves. The lock descriptor is kept until the recorder is destroyed.
 */
#include "VantorCore/Power/PowerRecorder.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Readings/Battery.hpp"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace powerRecorderFile {
namespace {

constexpr double saveEvery = 60;
constexpr double quitSaveEvery = 300;

bool under(const std::filesystem::path& program, const std::filesystem::path& folder) {
    const std::string p = program.lexically_normal().string(), f = folder.lexically_normal().string();
    // The folder must be a prefix that ends at a separator: /opt matches /opt/x/app but not
    // /optional/app, where the character after the prefix is i.
    if (f.empty() || f == "/" || p.size() <= f.size() + 1) return false;
    return p.compare(0, f.size(), f) == 0 && (f.back() == '/' || p[f.size()] == '/');
}

}  // namespace
}  // namespace powerRecorderFile

using namespace powerRecorderFile;

PowerRecorder::PowerRecorder(std::filesystem::path directory, std::optional<bool> wanted, Options options)
    : directory_(std::move(directory)), wanted_(wanted ? *wanted : wantedByDefault()), options_(std::move(options)) {}

PowerRecorder::~PowerRecorder() {
    // The history is destroyed while the lock is still held; closing the descriptor then lets
    // another process take over.
    history_.reset();
    if (lockFile_ != -1) ::close(lockFile_);
}

bool PowerRecorder::wantedByDefault(const std::filesystem::path& program, const std::filesystem::path& home,
                                    const char* recordSwitch) {
    std::vector<std::filesystem::path> installed{"/opt", "/usr/bin", "/usr/lib"};
    // An unset HOME arrives as an empty path, which is not absolute, so no per-user folders are
    // added.
    if (home.is_absolute()) {
        installed.push_back(home / ".local/bin");
        installed.push_back(home / ".local/opt");
        installed.push_back(home / "Applications");
    }
    if (program.is_absolute())
        for (const auto& folder : installed)
            if (under(program, folder)) return true;
    return recordSwitch && std::strcmp(recordSwitch, "1") == 0;
}

bool PowerRecorder::wantedByDefault() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const char* home = std::getenv("HOME");
    // If the link cannot be read, the empty program path matches no folder and the switch alone
    // decides.
    return wantedByDefault(error ? std::filesystem::path() : program, home ? home : "", std::getenv("TAVRIN_POWER_RECORD"));
}

PowerHistory* PowerRecorder::open() {
    if (history_) return history_.get();
    if (!wanted_) return nullptr;
    Files::createDirectories(directory_, 0777);
    // O_CLOEXEC keeps the descriptor out of programs this process executes; an inherited copy
    // would hold the lock after the recorder closed its own.
    const int fd = ::open((directory_ / "writer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    // LOCK_NB returns at once when another process holds the lock, so a tick does not wait for it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    lockFile_ = fd;
    // Only the lock's holder writes here: what an earlier writer killed mid-write left goes.
    Files::removeStaleTemporaries(directory_);
    Files::removeStaleTemporaries(directory_ / "days");
    history_ = std::make_unique<PowerHistory>(directory_);
    return history_.get();
}

void PowerRecorder::record(const std::optional<SensorReport>& report, Date wall, double uptime) {
    PowerHistory* history = open();
    if (!history) return;
    PowerSample sample;
    std::optional<PowerReading> ups;
    if (report) {
        sample.mac = report->systemWatts;
        if (report->battery) sample.charger = options_.charger ? options_.charger() : Sensors::systemPowerIn();
        ups = report->ups;
    }
    std::optional<MeterReading> metered;
    // The meter is called without a UPS too, with false; its reading is then left out of the
    // sample.
    if (options_.meter) metered = options_.meter(ups.has_value(), uptime);
    if (ups) {
        if (metered) sample.ups = metered->watts;
        sample.upsEstimated = metered && !metered->measured;
        sample.onUPSBattery = ups->onBattery;
    }
    history->record(sample, ups, wall, uptime);
    history->save(wall, saveEvery, false);
}

void PowerRecorder::save(bool force) {
    // Does not call open, so saving at quit never takes the lock.
    if (history_) history_->save(Clock::now(), quitSaveEvery, force);
}
