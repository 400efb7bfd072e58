#include "Platform/NvmeSmart.hpp"

#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace NvmeSmart {

namespace {

constexpr std::uint8_t getLogPage = 0x02;       // admin opcode
constexpr std::uint32_t healthLog = 0x02;       // log identifier: SMART / health information
constexpr std::uint32_t allNamespaces = 0xFFFFFFFFu;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { if (fd_ >= 0) ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
private:
    int fd_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> readHealthLog(const std::filesystem::path& device) {
    Descriptor fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return std::nullopt;
    // Only a character device can be an NVMe controller; an admin ioctl is never sent to
    // anything else (a regular file, a pipe, a terminal).
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;

    std::vector<std::uint8_t> page(pageSize, 0);
    nvme_admin_cmd cmd;
    std::memset(&cmd, 0, sizeof cmd);
    cmd.opcode = getLogPage;
    cmd.nsid = allNamespaces;
    cmd.addr = reinterpret_cast<std::uintptr_t>(page.data());
    cmd.data_len = static_cast<std::uint32_t>(page.size());
    // Dword 10: number of dwords to read less one in bits 16-31, log identifier in 0-7.
    const std::uint32_t dwords = static_cast<std::uint32_t>(pageSize / 4) - 1;
    cmd.cdw10 = (dwords << 16) | healthLog;
    // A negative result is a failed ioctl, a positive one an NVMe status code.
    if (::ioctl(fd.get(), NVME_IOCTL_ADMIN_CMD, &cmd) != 0) return std::nullopt;
    return page;
}

}  // namespace NvmeSmart
