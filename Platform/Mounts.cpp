/*
 * Turns the text of mountinfo into entries, picks the volumes among them and answers two questions
 * about a single mount: how much space it has and what its label is. Control runs from readVolumes
 * through read and parse to volumes; space and label are asked separately, with a path or an entry
 * the caller holds. Nothing is kept between calls, so each answer reflects the system at that
 * moment. A list that cannot be read gives an absent result, while a readable one without volumes
 * gives an empty vector.
 */
#include "Platform/Mounts.hpp"

#include "Platform/Files.hpp"
#include "Platform/HexDigit.hpp"
#include "Platform/TextFile.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <utility>

namespace Mounts {

namespace {

namespace fs = std::filesystem;

// File systems that keep their data on a local disk.
constexpr std::string_view diskTypes[] = {
    "ext2", "ext3",     "ext4", "xfs",  "btrfs", "f2fs",     "vfat",     "msdos", "exfat", "ntfs",
    "ntfs3", "hfs", "hfsplus", "jfs", "reiserfs", "zfs", "bcachefs", "nilfs2", "udf",
};
// What the root of a container or a live system may be.
constexpr std::string_view rootOnlyTypes[] = {"overlay", "tmpfs", "rootfs"};

bool contains(const auto& list, std::string_view value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// mountinfo writes blank, tab, newline and backslash as "\ooo".
std::string unescapedOctal(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The bound i + 3 < size makes sure all three digits exist before they are read. "\040"
        // gives 0 * 64 + 4 * 8 + 0 = 32, a blank; a backslash without three octal digits after it
        // is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && isOctal(s[i + 1]) && isOctal(s[i + 2]) && isOctal(s[i + 3])) {
            int value = (s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0');
            // Three octal digits can reach 511, which does not fit a byte: "\400" is 256 and stays
            // as text.
            if (value <= 0xff) {
                out.push_back(static_cast<char>(value));
                // Steps over the digits only; the loop's own increment steps over the backslash.
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// udev writes characters that cannot stand in a link name as "\xNN".
std::string unescapedHex(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // "\x20" becomes 2 * 16 + 0 = 32, a blank. An incomplete escape is copied character by
        // character.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hexDigitValue(s[i + 2]) >= 0 && hexDigitValue(s[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hexDigitValue(s[i + 2]) * 16 + hexDigitValue(s[i + 3])));
            i += 3;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

// Compares whole options between commas, so "ro" is not found in "rw,errors=remount-ro", which a
// plain substring search would match.
bool hasOption(std::string_view options, std::string_view option) {
    while (!options.empty()) {
        size_t comma = options.find(',');
        if (options.substr(0, comma) == option) return true;
        // After the last option there is no comma, and dropping the whole rest ends the loop.
        options.remove_prefix(comma == std::string_view::npos ? options.size() : comma + 1);
    }
    return false;
}

bool isHiddenSystemVolume(std::string_view mountPoint) {
    // The slash after "/boot" matters: "/boot/efi" is hidden, but a disk mounted on "/bootdata" is
    // not.
    return mountPoint == "/boot" || mountPoint.substr(0, 6) == "/boot/" || mountPoint == "/efi";
}

bool isVolumeType(const Entry& e) {
    if (contains(diskTypes, e.type)) return true;
    return e.mountPoint == "/" && contains(rootOnlyTypes, e.type);
}

// The last component of a link's target; nothing when `link` is no link.
std::optional<std::string> linkTargetName(const fs::path& link) {
    std::error_code ec;
    // Reads one link step and does not need the target to exist; only the name at its end is used.
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return std::nullopt;
    std::string name = target.filename().string();
    if (name.empty()) return std::nullopt;
    return name;
}

std::int64_t clampedProduct(unsigned long long a, unsigned long long b) {
    constexpr auto max = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    // Tests by division before multiplying, since the product itself could wrap around. The check
    // for a == 0 prevents a division by zero, and a product that is too large becomes the highest
    // int64 value.
    if (a != 0 && b > max / a) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(a * b);
}

}  // namespace

std::vector<Entry> parse(std::string_view text) {
    std::vector<Entry> entries;
    for (std::string_view line : TextFile::lines(text)) {
        // mountinfo separates its fields with blanks only.
        std::vector<std::string_view> w = TextFile::words(line, " ");
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        auto separator = std::find(w.begin(), w.end(), std::string_view("-"));
        // The number of optional fields varies, so type and source are found from the "-" and not
        // by a fixed index. In "36 35 98:0 / /mnt rw - ext4 /dev/sda1 rw" it is at index 6 with
        // four words from there on; these checks make w[5] and separator[2] valid.
        if (separator == w.end() || separator - w.begin() < 6 || w.end() - separator < 3) continue;
        Entry e;
        e.device = std::string(w[2]);
        // Decoded only after the line was split: a blank decoded earlier would break a path into
        // two fields.
        e.root = unescapedOctal(w[3]);
        e.mountPoint = unescapedOctal(w[4]);
        e.options = std::string(w[5]);
        e.type = unescapedOctal(separator[1]);
        e.source = unescapedOctal(separator[2]);
        e.superOptions = separator + 3 < w.end() ? std::string(separator[3]) : std::string();
        entries.push_back(std::move(e));
    }
    return entries;
}

bool isReadOnly(const Entry& entry) { return hasOption(entry.options, "ro") || hasOption(entry.superOptions, "ro"); }

std::vector<Entry> volumes(const std::vector<Entry>& entries) {
    std::vector<Entry> out;
    std::set<std::pair<std::string, std::string>> listed;  // device and root of the volumes so far
    // Devices mounted whole somewhere: a folder of one mounted again elsewhere (/run/netns,
    // a chroot's bind mounts) is that same disk, not another volume.
    std::set<std::string> mountedWhole;
    // A pass of its own, so that a whole mount also counts for folder mounts that come before it
    // in the list.
    for (const Entry& e : entries)
        if (e.root == "/" && isVolumeType(e)) mountedWhole.insert(e.device);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // The later mount's type does not matter: a tmpfs mounted over a disk's folder hides the
        // disk just as well.
        bool hidden = std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end(),
                                  [&](const Entry& later) { return later.mountPoint == e.mountPoint; });
        if (hidden || !isVolumeType(e) || isReadOnly(e) || isHiddenSystemVolume(e.mountPoint)) continue;
        // Folders of a device that is mounted whole nowhere stay apart: "/@" and "/@home" of one
        // btrfs device are two volumes.
        if (e.root != "/" && mountedWhole.contains(e.device)) continue;
        // Has to come after the other checks, because insert also records the pair. Otherwise a
        // read-only mount that is skipped would keep a later writable mount of the same folder out
        // of the list.
        if (!listed.insert({e.device, e.root}).second) continue;
        out.push_back(e);
    }
    return out;
}

std::optional<std::vector<Entry>> read(const fs::path& proc) {
    auto text = Files::read(proc / "self/mountinfo");
    if (!text) return std::nullopt;
    return parse(*text);
}

std::optional<std::vector<Entry>> readVolumes(const fs::path& proc) {
    auto entries = read(proc);
    if (!entries) return std::nullopt;
    return volumes(*entries);
}

std::optional<Space> space(const fs::path& mountPoint) {
    struct stat st {};
    if (::stat(mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    struct statvfs vfs {};
    if (::statvfs(mountPoint.c_str(), &vfs) != 0) return std::nullopt;
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0. With 1000
    // blocks of 4096 bytes the total is 4096000.
    unsigned long long unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    return Space{clampedProduct(vfs.f_blocks, unit), clampedProduct(vfs.f_bavail, unit)};
}

std::optional<std::string> label(const Entry& entry, const fs::path& sys, const fs::path& dev) {
    // The kernel's name of the device ("sda2", "dm-0"): through its number, else through
    // the mount source, which may itself be a link ("/dev/mapper/root" -> "../dm-0").
    std::vector<std::string> names;
    // The number alone is not enough: btrfs, for one, reports a device number that belongs to no
    // block device, and then only the source leads to a name.
    if (auto name = linkTargetName(sys / "dev/block" / entry.device)) names.push_back(*name);
    std::string_view source = entry.source;
    // A pool name or server path adds no name here, and refusing ".." keeps the lookup below
    // `dev`.
    if (source.substr(0, 5) == "/dev/" && source.find("..") == std::string_view::npos) {
        fs::path inDev = dev / std::string(source.substr(5));
        if (auto name = linkTargetName(inDev)) names.push_back(*name);
        // "/dev/sda2" is normally a device node and no link, so its own last component has to
        // serve as the name.
        names.push_back(inDev.filename().string());
    }
    if (names.empty()) return std::nullopt;
    std::error_code ec;
    fs::directory_iterator it(dev / "disk/by-label", ec);
    if (ec) return std::nullopt;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        auto target = linkTargetName(it->path());
        // Both sides are bare names: the target "../../sda2" has already been cut to "sda2". An
        // error while walking the folder ends the search without a label.
        if (target && std::find(names.begin(), names.end(), *target) != names.end()) {
            return unescapedHex(it->path().filename().string());
        }
    }
    return std::nullopt;
}

}  // namespace Mounts
