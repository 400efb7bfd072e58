// What a mirror holds stays bounded whatever it is fed: combining marks pile onto one
// cell, a string that never ends, random bytes. Its peak heap use stays within twice that
// of a mirror fed as many bytes of plain 80-column text.

#include "TermCore/Screen/ScreenMirror.hpp"

#include <gtest/gtest.h>

#include <malloc.h>
#include <random>
#ifdef TAVRIN_SANITIZED
// From the sanitizer's runtime (its header is not installed with GCC 12).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace mirrorMemoryTest {
namespace {

constexpr std::size_t tenMegabytes = 10 * 1024 * 1024;

// Bytes the program holds on its heap now; the sanitizer's allocator counts its own.
std::size_t heapInUse() {
#ifdef TAVRIN_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    return ::mallinfo2().uordblks;
#endif
}

// The highest heap use seen while the mirror is fed the bytes in 64 KiB chunks, less what
// was in use before.
std::size_t peakHeap(const std::string& bytes) {
    std::size_t before = heapInUse();
    std::size_t peak = 0;
    {
        Term::ScreenMirror mirror(80, 24, 10000);
        for (std::size_t at = 0; at < bytes.size(); at += 65536) {
            mirror.feed(std::string_view(bytes).substr(at, 65536));
            peak = std::max(peak, heapInUse());
        }
    }
    return peak > before ? peak - before : 0;
}

std::string repeated(const std::string& head, const std::string& unit, std::size_t size) {
    std::string out = head;
    out.reserve(size + unit.size());
    while (out.size() < size) out += unit;
    return out;
}

TEST(MirrorMemory, PeakStaysWithinTwiceThatOfPlainText) {
    std::string line(78, 'a');
    line += "\r\n";
    std::size_t plain = peakHeap(repeated("", line, tenMegabytes));
    ASSERT_GT(plain, 0u);

    std::mt19937 random(7);
    std::string noise(tenMegabytes, '\0');
    for (char& c : noise) c = static_cast<char>(random() % 256);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"combining marks on one cell", repeated("e", "\xcc\x81", tenMegabytes)},
        {"combining marks piled on the first cell of each row", repeated("", "e" + repeated("", "\xcc\x81", 2000) + "\r\n", tenMegabytes)},
        {"an OSC that never ends", repeated("\x1b]0;", "title ", tenMegabytes)},
        {"a DCS that never ends", repeated("\x1bP", "q#0;2;0;0;0", tenMegabytes)},
        {"random bytes", noise},
    };
    for (const Case& c : cases) {
        std::size_t peak = peakHeap(c.bytes);
        EXPECT_LE(peak, 2 * plain) << c.name << ": " << peak << " bytes against " << plain;
    }
}

}  // namespace
}  // namespace mirrorMemoryTest
