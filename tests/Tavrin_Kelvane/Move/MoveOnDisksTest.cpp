// The move window's model on real disks: ext4 images of different sizes and an exfat one,
// loop-mounted in a mount namespace of the test's own, where the machine's own disks are
// out of sight (root only; skipped otherwise).
// The test runs this program again inside that namespace, where the second test below
// does the work; run on its own, that one skips.

#include "MoveScene.hpp"

#include "Tavrin_Kelvane/Move/MoveWording.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace moveOnDisksTest {
namespace {

using namespace moveScene;

// Serves as both flag and value: when set, this process is already inside the namespace, and the
// value is the folder that holds the mounted images.
constexpr const char* insideVariable = "TAVRIN_MOVE_TEST_DISKS";

// Writes a shell script, runs it under unshare and judges the inner run by its exit status and its
// printed summary. The model itself is exercised only in the inner process.
TEST(MoveWindowOnDisks, MovesToTheRoomiestExt4DiskAndNamesTheFolderWhoseCopyDiffered) {
    if (::getenv(insideVariable)) GTEST_SKIP() << "already inside";
    if (::getuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "mounting images needs root";
    TestFolder box;
    const std::string script = (box / "disks.sh").string();
    // The stream is a temporary, so the script is flushed and closed before bash reads it. Mounts
    // are listed in reverse path order, so nested ones are unmounted before their parents. The
    // /proc path with this process's id leads back to this same program, and stays valid because
    // the process waits for the script. The final exec makes the inner run's exit status the
    // script's own.
    std::ofstream(script) << "set -e\nT='" << box.path().string() << "'\n" << R"SH(
# The machine's own disks (a stick, another program's image wherever it is mounted) are no
# part of this test: out of sight in this namespace only, all but what holds this folder.
findmnt -rn -o SOURCE,TARGET | sort -k2 -r | while read -r source m; do
  case "$T" in "$m"|"$m"/*) continue ;; esac
  case "$m" in /media/*|/mnt/*|/run/media/*) umount -l "$m" 2>/dev/null || true; continue ;; esac
  case "$source" in /dev/loop*) umount -l "$m" 2>/dev/null || true ;; esac
done
image() { truncate -s "$3" "$T/$1.img"; mkfs."$2" "$T/$1.img" >/dev/null 2>&1; mkdir -p "$T/$1"; mount -o loop "$T/$1.img" "$T/$1"; }
image small ext4 3G || { echo "no loop device"; exit 0; }
image roomy ext4 5G
# A disk that loses permissions and links, where this kernel can mount one.
if image stick exfat 3G 2>/dev/null || image stick vfat 3G 2>/dev/null; then export TAVRIN_MOVE_TEST_STICK=1; fi
export TAVRIN_MOVE_ALLOW_IMAGES=1 TAVRIN_MOVE_TEST_DISKS="$T"
exec env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_FILTER /proc/)SH"
                        << ::getpid() << R"SH(/exe --gtest_filter='MoveWindowInsideMounts.*'
)SH";
    // Private propagation keeps the script's mounts and unmounts from reaching the machine's own
    // mount table. Error output is merged in, so it appears in the failure message.
    FILE* pipe = ::popen(("unshare -m --propagation private bash '" + script + "' 2>&1").c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    // Closed only after reading to the end, so the child cannot block on a full pipe. The result
    // is a wait status, which has to be unpacked with the W macros.
    const int status = ::pclose(pipe);
    // Comes before the status check because the script exits with 0 in this case too.
    if (output.starts_with("no loop device")) GTEST_SKIP() << "no loop device here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // Exit status 0 is not enough: gtest also returns it when the test was skipped or the filter
    // matched nothing.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// One bad copy among three must neither stop the others nor harm its own original, and the stored
// proposal must list only what really moved.
TEST(MoveWindowInsideMounts, ThreeFoldersOfWhichTheSecondCopiesShort) {
    const char* disks = ::getenv(insideVariable);
    if (!disks) GTEST_SKIP() << "runs inside the mount namespace MoveWindowOnDisks makes";
    const std::string root = disks;
    MoveScene scene;
    // A copier that copies, and for its second folder cuts a copied file short, yet says it worked.
    const std::string copier = (scene.box / "cp").string();
    // Each copier run is a new process, so the run number is kept in a file. The loop leaves the
    // last argument, the copy's destination, in "last". On run 2 its data file shrinks from 65536
    // bytes to 1, and the script still exits with 0.
    std::ofstream(copier) << "#!/bin/sh\n/usr/bin/cp \"$@\" || exit $?\nT='" << scene.box.path().string() << "'\n"
                          << R"SH(n=$(($(cat "$T/count" 2>/dev/null || echo 0) + 1)); echo $n > "$T/count"
for last; do :; done
[ $n = 2 ] && truncate -s 1 "$last/data"
exit 0
)SH";
    std::filesystem::permissions(copier, std::filesystem::perms::owner_all);
    MoveModel::Options options = scene.options();
    // Emptying the function drops the scene's disk list; its clock, chooser and candidate list
    // stay in use.
    options.disks = {};  // the machine's own
    options.tools.copier = copier;
    MoveModel model(options);

    model.refresh();
    ASSERT_TRUE(settled(model));
    // Nothing has picked a disk yet: of two usable ext4 images the model took the 5G one over the
    // 3G one.
    EXPECT_EQ(model.diskPath(), root + "/roomy");
    bool small = false;
    bool stick = false;
    for (const Relocation::Disk& d : model.disks()) {
        if (d.path == root + "/stick") {
            stick = true;
            EXPECT_EQ(moveProblemText(d.problem.value_or(""), AppLanguage::ru), "этот формат теряет права и ссылки, нужен ext4");
        }
        if (d.path == root + "/small") {
            small = true;
            EXPECT_FALSE(d.problem) << d.problem.value_or("");
        }
    }
    EXPECT_TRUE(small);
    // The script sets this variable only if the exfat or vfat image could be mounted, so the stick
    // must be listed exactly then.
    EXPECT_EQ(stick, ::getenv("TAVRIN_MOVE_TEST_STICK") != nullptr);

    const std::vector<std::string> folders{scene.folder("Проекты/a", 64), scene.folder("Проекты/b", 64),
                                           scene.folder("Проекты/c", 64)};
    // The ids are "folder:" plus the full path, the same form the chosen folders get, which lets
    // the move be matched to the proposal.
    Relocation::Suggestion proposal = Relocation::Suggestion::make(
        {"folder:" + folders[0], "folder:" + folders[1], "folder:" + folders[2]}, "space");
    proposal.created = now;
    Relocation::suggest(proposal);
    model.setSuggestion(proposal);
    for (const std::string& folder : folders) {
        // The chooser hands out one queued path per call, and the model settles before the next
        // folder is chosen.
        scene.choices->push_back(folder);
        model.chooseFolder();
        ASSERT_TRUE(settled(model));
    }
    ASSERT_EQ(model.selected().size(), 3u);

    model.moveSelected();
    // Three folders are really copied to a mounted image here, so the wait is 120 seconds instead
    // of the usual 30.
    ASSERT_TRUE(settled(model, 120));
    EXPECT_EQ(model.message(), (MoveModel::Message{"b: копия не совпала с оригиналом, ничего не изменено", false}));
    // A moved folder leaves a link at its old path; b is still a real folder with its full 64 KiB.
    EXPECT_TRUE(Relocation::isLink(folders[0]));
    EXPECT_TRUE(Relocation::isRealFolder(folders[1]));
    EXPECT_EQ(std::filesystem::file_size(folders[1] + "/data"), 64u * 1024);
    EXPECT_TRUE(Relocation::isLink(folders[2]));
    // Read back from the store by id, not from the local copy. The proposal counts as answered
    // even though one of its three folders failed.
    const std::optional<Relocation::Suggestion> answered = Relocation::suggestion(proposal.id);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, "answered");
    EXPECT_EQ(answered->moved, (std::vector<std::string>{"folder:" + folders[0], "folder:" + folders[2]}));
    EXPECT_TRUE(Relocation::pendingSuggestions().empty());
    ASSERT_EQ(model.moved().size(), 2u);
    // The failed folder stays on offer but is no longer ticked.
    EXPECT_EQ(ids(model.items()), std::vector<std::string>{"folder:" + folders[1]});
    EXPECT_TRUE(model.selected().empty());

    // Brought back with the core's own copier.
    MoveModel::Options plain = options;
    // Default tools replace the counting script. The new model finds the two moved folders through
    // its own refresh, as after a restart.
    plain.tools = {};
    MoveModel back(plain);
    back.refresh();
    ASSERT_TRUE(settled(back));
    back.restore(back.moved().front());
    ASSERT_TRUE(settled(back, 120));
    EXPECT_EQ(back.message(), (MoveModel::Message{"Возвращено на Mac: a", true}));
    EXPECT_TRUE(Relocation::isRealFolder(folders[0]));
    EXPECT_EQ(back.moved().size(), 1u);
}

}  // namespace
}  // namespace moveOnDisksTest
