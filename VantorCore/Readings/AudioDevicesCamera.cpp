/*
 * Detects an open camera by reading the descriptor links of each process under procRoot, stopping
 * at the first that leads to a video device.
 */
#include "VantorCore/Readings/AudioDevices.hpp"

#include "Platform/ProcFs.hpp"

#include <system_error>

namespace AudioDevices {

bool cameraInUse(const std::filesystem::path& procRoot) {
    namespace fs = std::filesystem;
    for (std::int32_t pid : ProcFs::pids(procRoot)) {
        std::error_code ec;
        // Other users' descriptors cannot be listed; their processes are passed over.
        for (fs::directory_iterator it(procRoot / std::to_string(pid) / "fd", ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code linkError;
            fs::path target = fs::read_symlink(it->path(), linkError);
            // The prefix covers video0, video1 and so on; links that cannot be read are skipped.
            if (!linkError && target.string().rfind("/dev/video", 0) == 0) return true;
        }
    }
    return false;
}

}  // namespace AudioDevices
