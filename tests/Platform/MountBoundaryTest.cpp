#include "OwnMountNamespace.hpp"
#include "Platform/BeneathFiles.hpp"
#include "Platform/MountBoundary.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace mountBoundaryTest {
namespace {

namespace fs = std::filesystem;
using BeneathFiles::Descriptor;
using MountBoundary::Boundary;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of the same file system bound inside another has the device number of
// everything around it; only its mount differs, and statx and /proc/self/fdinfo (the
// fallback for kernels whose statx has no mount id) read the same mount for it. A single
// file bound over a name is a mount point too; a plain folder beside them is not.
TEST(MountBoundary, TellsBindMountsOfTheSameFileSystemFromWhatIsAroundThem) {
    TestFolder folder;
    const fs::path top = folder / "top";
    fs::create_directories(top / "bound");
    fs::create_directories(top / "plain");
    fs::create_directories(folder / "source");
    std::ofstream(top / "file") << "placeholder";
    std::ofstream(folder / "other") << "other";
    const fs::path report = folder / "report";
    std::string refusal;
    const int status = runInOwnMountNamespace(
        [&] {
            if (::mount((folder / "source").c_str(), (top / "bound").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount((folder / "other").c_str(), (top / "file").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return 2;
            std::ofstream out(report);
            const Descriptor above(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            const Descriptor bound(::open((top / "bound").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat a {}, b {};
            ::fstat(above.get(), &a);
            ::fstat(bound.get(), &b);
            out << "same device: " << (a.st_dev == b.st_dev) << "\n";
            for (const Descriptor* d : {&above, &bound}) {
                out << "fdinfo agrees: " << (MountBoundary::mountFromFdinfo(d->get()) == MountBoundary::mountOf(d->get()))
                    << "\n";
            }
            const std::optional<Boundary> boundary = Boundary::of(above.get());
            if (!boundary) return 3;
            out << "opened folder beyond: " << boundary->beyond(bound.get()).value_or(false) << "\n";
            for (const char* name : {"bound", "file", "plain"}) {
                const auto entry = boundary->look(above.get(), name);
                out << name << ": beyond " << boundary->beyondAt(above.get(), name).value_or(false) << ", looked "
                    << (entry ? entry->beyond : false) << ", folder " << (entry && S_ISDIR(entry->kind)) << "\n";
            }
            const bool gone = !boundary->beyondAt(above.get(), "missing") && errno == ENOENT;
            out << "missing: " << gone << "\n";
            return 0;
        },
        refusal);
    if (status == noMountNamespace) GTEST_SKIP() << refusal;
    ASSERT_EQ(status, 0);
    EXPECT_EQ(contentOf(report),
              "same device: 1\nfdinfo agrees: 1\nfdinfo agrees: 1\nopened folder beyond: 1\n"
              "bound: beyond 1, looked 1, folder 1\nfile: beyond 1, looked 1, folder 0\n"
              "plain: beyond 0, looked 0, folder 1\nmissing: 1\n");
}

}  // namespace
}  // namespace mountBoundaryTest
