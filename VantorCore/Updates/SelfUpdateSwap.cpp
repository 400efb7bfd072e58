// Swapping the installed link over to a staged release once the running copy has ended.

#include "Platform/Bounded.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SelfUpdate {

namespace {

// $1 the installed link, $2 the new folder's name beside it, $3 the process to wait for.
// The link is replaced in one rename, so the installed path always names a whole copy;
// a failed rename drops the temporary link and leaves everything as it was.
constexpr const char* script = R"(exec </dev/null >/dev/null 2>&1
i=0
while kill -0 "$3" 2>/dev/null && [ "$i" -lt 300 ]; do sleep 0.1; i=$((i+1)); done
parent=$(dirname -- "$1")
old=$(readlink -- "$1") || exit 1
tmp="$1.swap-$$"
ln -s -- "$2" "$tmp" || exit 1
if mv -T -- "$tmp" "$1"; then
  case "$old" in
    */*|.|..|"$2") ;;
    *) rm -rf -- "$parent/$old" ;;
  esac
  RELAUNCH
else
  rm -f -- "$tmp"
fi
)";

std::string withRelaunch(bool relaunch) {
    std::string text = script;
    const std::string word = "RELAUNCH";
    text.replace(text.find(word), word.size(), relaunch ? "\"$1/bin/tavrin-kelvane\" &" : "true");
    return text;
}

}  // namespace

void swap(const std::string& installedPath, const std::string& staged, std::int32_t pid, bool relaunch,
          const Product& product) {
    struct stat st {};
    if (::lstat(installedPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) throw Failure(installedPath + " is not a link");
    const std::filesystem::path installed(installedPath);
    const std::string parent = installed.parent_path().string();
    if (::access(parent.c_str(), W_OK) != 0) throw Failure(parent + " is not writable");
    const std::string name = std::filesystem::path(staged).filename().string();
    if (name.rfind(product.fileName + "-", 0) != 0) throw Failure(staged + " is not a staged release");
    const std::string target = parent + "/" + name;
    if (::lstat(target.c_str(), &st) == 0) throw Failure(target + " is already there");

    // The copy lands under a temporary name first, so a half-copied release never
    // carries a release's name.
    std::string pattern = parent + "/." + product.fileName + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw Failure(parent + " is not writable");
    const std::string temporary = pattern;
    const auto dropTemporary = [&] { TreeRemover::removeTree(parent, std::filesystem::path(temporary).filename().string()); };
    Bounded::Result copied = Bounded::run("/bin/cp", {"-a", "--no-preserve=ownership", "--", staged + "/.", temporary + "/"}, 600);
    if (copied.status != 0) {
        dropTemporary();
        throw Failure("the release could not be copied to " + parent);
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        dropTemporary();
        throw Failure(target + ": " + TreeRemover::reason(error));
    }
    ::chmod(target.c_str(), 0755);
    Bounded::Result started = Bounded::run(
        "/usr/bin/setsid", {"-f", "/bin/sh", "-c", withRelaunch(relaunch), "swap", installedPath, name, std::to_string(pid)}, 10);
    if (started.status != 0) throw Failure("the swap could not be started");
}

}  // namespace SelfUpdate
