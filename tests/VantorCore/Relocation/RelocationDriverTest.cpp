// The relocation driver run from outside on real folders: scratch records, a folder
// with every kind of entry, loop-mounted disks in a mount namespace of the script's own
// (those need root and skip without it), copiers that fail, processes that hold files,
// and the driver killed between two steps.

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace relocationDriverTest {
namespace {

// What every script starts with: the driver as $D, the test folder as $T, a home with a
// folder full of awkward entries (`fill`), its listing (`listing`) and helpers.
std::string prelude(const TestFolder& folder) {
    return std::string("set -u\nD='") + RELOCATION_DRIVER + "'\nT='" + folder.path().string() + R"SH('
export HOME=$T/home TAVVAN_STORE_DIR=$T/store TAVRIN_RELOCATIONS_FILE=$T/relocations.json TAVRIN_MOVE_ALLOW_IMAGES=
mkdir -p "$HOME" "$T/disk"
fill() {
  mkdir -p "$1/sub/deeper"; ( cd "$1"
  echo hello > a.txt; chmod 640 a.txt; ln -s a.txt link; ln -s /nowhere/at/all dangling; ln a.txt hard
  truncate -s 5M sparse; printf 'x' > "$(printf 'bad\377name')"; echo deep > sub/deeper/f
  setfattr -n user.note -v kept a.txt 2>/dev/null
  touch -d '2020-01-02 03:04:05.123456789' sub a.txt ) }
listing() { find "$1" -printf '%P %y %m %U %T@ %l %s\n' | LC_ALL=C sort; }
records() { if [ -f "$TAVRIN_RELOCATIONS_FILE" ]; then grep -c '"source"' "$TAVRIN_RELOCATIONS_FILE"; else echo 0; fi; }
mountImage() { truncate -s "${3:-2G}" "$T/$1.img" && mkfs."$2" -q "$T/$1.img" >/dev/null 2>&1 && mkdir -p "$T/$1" && mount -o loop "$T/$1.img" "$T/$1" 2>/dev/null; }
)SH";
}

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs the script with bash; with `mounts`, in a private mount namespace.
Outcome run(const TestFolder& folder, const std::string& script, bool mounts = false) {
    const std::string file = (folder / "script.sh").string();
    std::ofstream(file) << prelude(folder) << script;
    const std::string command =
        (mounts ? "unshare -m --propagation private bash '" : "bash '") + file + "' 2>&1";
    Outcome out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

bool canMount() { return ::getuid() == 0 && ::access("/usr/bin/unshare", X_OK) == 0; }

TEST(RelocationDriver, MovesToAFolderAndBackKeepingEveryEntry) {
    TestFolder folder;
    Outcome out = run(folder, R"SH(
fill "$HOME/.npm"; listing "$HOME/.npm" > "$T/before"
$D move "$HOME/.npm" --root "$T/disk" --id npm-cache --regrows >/dev/null || echo move failed
[ -L "$HOME/.npm" ] && echo linked; echo "records $(records)"
diff -r --no-dereference "$HOME/.npm/" "$T/disk/.npm" && echo clean
[ "$(getfattr --only-values -n user.note "$T/disk/.npm/a.txt" 2>/dev/null)" = kept ] && echo attribute
$D restore "$HOME/.npm"
listing "$HOME/.npm" | diff "$T/before" - && echo same
echo "records $(records)"; ls -A "$T/disk" "$HOME"
)SH");
    EXPECT_EQ(out.output, "linked\nrecords 1\nclean\nattribute\nrestored " + (folder / "home/.npm").string() +
                              "\nsame\nrecords 0\n" + folder.path().string() + "/disk:\n\n" + folder.path().string() +
                              "/home:\n.npm\n");
}

TEST(RelocationDriver, RefusesWhatWouldLoseDataAndChangesNothing) {
    TestFolder folder;
    Outcome out = run(folder, R"SH(
fill "$HOME/f"; listing "$HOME/f" > "$T/before"
printf '#!/bin/sh\n/usr/bin/cp "$@" && truncate -s 1 "$5/sub/deeper/f"\n' > "$T/shortcp"; chmod +x "$T/shortcp"
$D --cp "$T/shortcp" move "$HOME/f" --root "$T/disk"
printf '#!/bin/sh\necho "cp: cannot create: No space left" >&2; exit 1\n' > "$T/fullcp"; chmod +x "$T/fullcp"
$D --cp "$T/fullcp" move "$HOME/f" --root "$T/disk"
sleep 30 < "$HOME/f/a.txt" & holder=$!; sleep 0.3
$D move "$HOME/f" --root "$T/disk"; kill $holder
mkdir "$HOME/f.vantor-back"; $D move "$HOME/f" --root "$T/disk"; rmdir "$HOME/f.vantor-back"
ln -s "$HOME/f" "$HOME/alias"; $D move "$HOME/alias/sub" --root "$T/disk"
listing "$HOME/f" | diff "$T/before" - && echo unchanged; ls -A "$T/disk"; echo "records $(records)"
)SH");
    const std::string f = (folder / "home/f").string();
    EXPECT_EQ(out.output, "error: the copy differs from the original (sub/deeper/f: size); nothing was changed\n"
                          "error: cp: cannot create: No space left\n"
                          "error: in use by sleep; quit it first\n"
                          "error: " + f + ".vantor-back is in the way; nothing was changed\n"
                          "error: " + (folder / "home/alias/sub").string() + " is not a folder here\n"
                          "unchanged\nrecords 0\n");
}

// Killed after each step, the next recovery leaves either the folder as it was and no
// record, or the link, its record and a copy equal to the folder. The processes asked
// whether they use the folder are the script's shell alone: going through every process
// of a loaded machine takes most of a move's time, and is another test's concern.
TEST(RelocationDriver, RecoveryAfterAKillLeavesTheFolderOrAVerifiedMove) {
    const std::string shellAlone = "mkdir \"$T/proc\"; ln -s /proc/$$ \"$T/proc/$$\"; D=\"$D --proc $T/proc\"\n";
    for (const char* step : {"journal", "copied", "compared", "set-aside", "checked", "linked", "recorded", "cleaned"}) {
        TestFolder folder;
        Outcome out = run(folder, std::string("exec 2>/dev/null; step=") + step + "\n" + shellAlone + R"SH(
fill "$HOME/f"; listing "$HOME/f" > "$T/before"; cp -a "$HOME/f" "$T/original"
$D --kill-after $step move "$HOME/f" --root "$T/disk" >/dev/null & wait $!; echo "status $?"
$D recover >/dev/null
if [ -L "$HOME/f" ]; then
  [ "$(records)" = 1 ] && diff -r --no-dereference "$T/original" "$T/disk/f" && [ ! -e "$HOME/f.vantor-moving" ] && echo moved
else
  listing "$HOME/f" | diff "$T/before" - && [ "$(records)" = 0 ] && [ ! -e "$T/disk/f" ] && [ ! -e "$HOME/f.vantor-moving" ] && echo kept
fi
[ -e "$T/relocation-journal.json" ] && echo journal left
)SH");
        EXPECT_TRUE(out.output == "status 137\nmoved\n" || out.output == "status 137\nkept\n") << step << ": " << out.output;
    }
    for (const char* step : {"journal", "copied", "compared", "unlinked", "swapped", "cleaned"}) {
        TestFolder folder;
        Outcome out = run(folder, std::string("exec 2>/dev/null; step=") + step + "\n" + shellAlone + R"SH(
fill "$HOME/f"; listing "$HOME/f" > "$T/before"
$D move "$HOME/f" --root "$T/disk" >/dev/null
$D --kill-after $step restore "$HOME/f" >/dev/null & wait $!; echo "status $?"
$D recover >/dev/null
if [ -L "$HOME/f" ]; then
  [ "$(records)" = 1 ] && listing "$T/disk/f" | diff "$T/before" - && [ ! -e "$HOME/f.vantor-back" ] && echo moved
else
  listing "$HOME/f" | diff "$T/before" - && [ "$(records)" = 0 ] && [ ! -e "$T/disk/f" ] && echo restored
fi
)SH");
        EXPECT_TRUE(out.output == "status 137\nmoved\n" || out.output == "status 137\nrestored\n") << step << ": " << out.output;
    }
}

// An application makes its folder again the moment the link goes, so the copy cannot
// take the folder's name: the disk's copy is the one kept.
TEST(RelocationDriver, ARestoreWhoseSwapFailsKeepsTheDisksCopy) {
    TestFolder folder;
    Outcome out = run(folder, R"SH(
fill "$HOME/f"; listing "$HOME/f" > "$T/before"
$D move "$HOME/f" --root "$T/disk" >/dev/null
$D --make-after unlinked "$HOME/f" restore "$HOME/f"
listing "$T/disk/f" | diff "$T/before" - && echo disk whole
[ -e "$HOME/f.vantor-back" ] || [ -e "$T/relocation-journal.json" ] || echo nothing left over
echo "records $(records)"; cat "$HOME/f/made-again"
)SH");
    EXPECT_EQ(out.output, "error: could not put it back: Directory not empty\ndisk whole\nnothing left over\nrecords 1\n"
                          "an application's own\n");
}

// Killed while the copy beside the folder is removed after a failed swap, with only a
// part of that copy left and the link made again, recovery never takes the part for the
// whole: not when the journal says the disk's copy is kept ("keep-disk"), nor when it
// still says "swap", as an earlier build left it.
TEST(RelocationDriver, RecoveryNeverSwapsInAPartOfTheCopy) {
    const std::string shellAlone = "mkdir \"$T/proc\"; ln -s /proc/$$ \"$T/proc/$$\"; D=\"$D --proc $T/proc\"\n";
    const struct {
        const char* journal;
        const char* recovered;
    } cases[] = {{"keep-disk", "undid the restore of H/f"},
                 {"swap", "undid the restore of H/f (the copy beside it was not whole)"}};
    for (const auto& c : cases) {
        TestFolder folder;
        Outcome out = run(folder, std::string("exec 2>/dev/null; step=") + c.journal + "\n" + shellAlone + R"SH(
fill "$HOME/f"; listing "$HOME/f" > "$T/before"
$D move "$HOME/f" --root "$T/disk" >/dev/null
$D --make-after unlinked "$HOME/f" --kill-after keeping-disk restore "$HOME/f" >/dev/null & wait $!; echo "status $?"
grep -o '"step": *"[a-z-]*"' "$T/relocation-journal.json" | tr -d ' '
sed -i "s/\"keep-disk\"/\"$step\"/" "$T/relocation-journal.json"
rm -r "$HOME/f.vantor-back/sub" "$HOME/f"; ln -s "$T/disk/f" "$HOME/f"
$D recover | sed "s|$HOME|H|g"
listing "$T/disk/f" | diff "$T/before" - && echo disk whole
[ -e "$HOME/f.vantor-back" ] || [ -e "$T/relocation-journal.json" ] || echo nothing left over
[ "$(readlink "$HOME/f")" = "$T/disk/f" ] && echo linked; echo "records $(records)"
)SH");
        EXPECT_EQ(out.output, std::string("status 137\n\"step\":\"keep-disk\"\n") + c.recovered +
                                  "\ndisk whole\nnothing left over\nlinked\nrecords 1\n")
            << c.journal;
    }
}

TEST(RelocationDriver, ARestoreKeepsAndRefusesWhatItDidNotMake) {
    TestFolder folder;
    Outcome out = run(folder, R"SH(
fill "$HOME/f"; $D move "$HOME/f" --root "$T/disk" >/dev/null
mkdir "$HOME/f.vantor-back"; echo mine > "$HOME/f.vantor-back/keep"
$D restore "$HOME/f"; cat "$HOME/f.vantor-back/keep"; rm -r "$HOME/f.vantor-back"
rm "$HOME/f"; mkdir "$HOME/f"; echo mine > "$HOME/f/new"
$D restore "$HOME/f"; cat "$HOME/f/new"; echo "records $(records)"
)SH");
    const std::string f = (folder / "home/f").string();
    EXPECT_EQ(out.output, "error: " + f + ".vantor-back is in the way; nothing was changed\nmine\n"
                          "error: " + f + " is neither the link nor the stand-in folder; nothing was changed\nmine\nrecords 1\n");
}

TEST(RelocationDriver, TwoMovesAndAWatchAtOnceLoseNoRecord) {
    TestFolder folder;
    Outcome out = run(folder, R"SH(
fill "$HOME/a"; fill "$HOME/b"
$D move "$HOME/a" --root "$T/disk" >/dev/null & $D move "$HOME/b" --root "$T/disk" >/dev/null & $D watch >/dev/null & wait
echo "records $(records)"; [ -L "$HOME/a" ] && [ -L "$HOME/b" ] && echo both
)SH");
    EXPECT_EQ(out.output, "records 2\nboth\n");
}

TEST(RelocationDriver, DisksSayWhetherTheyCanTakeAMove) {
    if (!canMount()) GTEST_SKIP() << "mounting images needs root";
    TestFolder folder;
    Outcome out = run(folder, R"SH(
mountImage e ext4 || { echo skip; exit 0; }
$D disk "$T/e" | cut -f3-; env -u TAVRIN_MOVE_ALLOW_IMAGES $D disk "$T/e" | cut -f4
mount -o remount,ro "$T/e"; $D disk "$T/e" | cut -f4
for kind in exfat vfat; do
  if mountImage $kind $kind 64M; then $D disk "$T/$kind" | cut -f4; else echo "$kind cannot be mounted here"; fi
done
)SH", true);
    if (out.output == "skip\n") GTEST_SKIP() << "no loop device here";
    std::string expected = "ext4\tfit\na disk image\nread-only\n";
    for (const std::string kind : {"exfat", "vfat"}) {
        // A kernel without the file system cannot mount it; the others must refuse it.
        const bool mountable = out.output.find(kind + " cannot be mounted here") == std::string::npos;
        expected += mountable ? kind + ": permissions and links are lost there; format the disk as ext4\n"
                              : kind + " cannot be mounted here\n";
    }
    EXPECT_EQ(out.output, expected);
}

TEST(RelocationDriver, ADiskMoveRoundTripsAndTheWatchFollowsTheDisk) {
    if (!canMount()) GTEST_SKIP() << "mounting images needs root";
    TestFolder folder;
    Outcome out = run(folder, R"SH(
mountImage e ext4 || { echo skip; exit 0; }
fill "$HOME/.npm"; listing "$HOME/.npm" > "$T/before"
$D move "$HOME/.npm" --disk "$T/e" --regrows | sed "s|$T|T|g; s|Tavrin Kelvane — [^/]*|MACHINE|"
diff -r --no-dereference "$HOME/.npm/" "$(readlink "$HOME/.npm")" && echo clean
umount "$T/e"; $D watch | sed "s|$T|T|g"; [ -d "$HOME/.npm" ] && [ ! -L "$HOME/.npm" ] && echo stand-in
$D restore "$HOME/.npm"; $D move "$HOME/.npm" --disk "$T/e" | sed "s|$T|T|g"; ls -A "$T/e"
mount -o loop "$T/e.img" "$T/e"; $D watch; [ -L "$HOME/.npm" ] && echo linked
$D restore "$HOME/.npm" | sed "s|$T|T|g"; listing "$HOME/.npm" | diff "$T/before" - && echo same; echo "records $(records)"
)SH", true);
    if (out.output == "skip\n") GTEST_SKIP() << "no loop device here";
    EXPECT_EQ(out.output, "moved T/home/.npm -> T/e/MACHINE/.npm\nclean\naway T/home/.npm\nstand-in\n"
                          "error: connect e first\nerror: nothing is mounted at T/e\nlinked\n"
                          "restored T/home/.npm\nsame\nrecords 0\n");
}

TEST(RelocationDriver, TheOwnersLogAndTheHomesFreeSpace) {
    if (!canMount()) GTEST_SKIP() << "mounting images needs root";
    TestFolder folder;
    Outcome out = run(folder, R"SH(
mountImage e ext4 && mountImage small ext4 64M || { echo skip; exit 0; }
unset TAVRIN_RELOCATIONS_FILE
fill "$HOME/f"; $D move "$HOME/f" --disk "$T/e" >/dev/null; $D restore "$HOME/f" >/dev/null
grep -o '"kind":"[a-z_]*"' "$TAVVAN_STORE_DIR/actions.jsonl"
fill "$HOME/h"; $D move "$HOME/h" --disk "$T/small" | sed -E 's/has [0-9]+ MB free/has N MB free/'
mkdir -p "$T/small/home"; export HOME=$T/small/home; fill "$HOME/g"
$D move "$HOME/g" --disk "$T/e" >/dev/null; $D restore "$HOME/g" | sed -E 's/has [0-9]+ MB free/has N MB free/'
)SH", true);
    if (out.output == "skip\n") GTEST_SKIP() << "no loop device here";
    // Below a gigabyte the figures are in megabytes: free rounded down, what is needed (the
    // folder with room to spare) rounded up, never "0 GB".
    EXPECT_EQ(out.output, "\"kind\":\"moved\"\n\"kind\":\"moved_back\"\nerror: small has N MB free, 954 MB needed\n"
                          "error: the Mac has N MB free, 1.9 GB needed\n");
}

TEST(RelocationDriver, AFolderHoldingAnotherFileSystemIsRefused) {
    if (!canMount()) GTEST_SKIP() << "mounting needs root";
    TestFolder folder;
    Outcome out = run(folder, R"SH(
mountImage e ext4 || { echo skip; exit 0; }
fill "$HOME/f"; mkdir "$HOME/f/tmp" "$HOME/elsewhere"; echo inside > "$HOME/elsewhere/x"
mount -t tmpfs none "$HOME/f/tmp" && echo kept > "$HOME/f/tmp/y"
$D move "$HOME/f" --disk "$T/e" | sed "s|$T|T|g"; umount "$HOME/f/tmp"
mount --bind "$HOME/elsewhere" "$HOME/f/tmp"; $D move "$HOME/f" --disk "$T/e" | sed "s|$T|T|g"
cat "$HOME/f/tmp/x"; ls -A "$T/e"
)SH", true);
    if (out.output == "skip\n") GTEST_SKIP() << "no loop device here";
    EXPECT_EQ(out.output, "error: T/home/f holds another file system (T/home/f/tmp); nothing was changed\n"
                          "error: T/home/f holds another file system (T/home/f/tmp); nothing was changed\n"
                          "inside\nlost+found\n");
}

}  // namespace
}  // namespace relocationDriverTest
