/*
 * Exercises the shared key file and the signed requests that rest on it. A request carries a
 * version, a time, a nonce, a MAC and a payload; verify() checks them and records the nonce in a
 * Seen memory, so the same text passes once. accepted() sits on top and decides which texts may
 * come without a signature. Time and key are passed in, which makes the limits testable to the
 * second, and the expected MACs come from Python, so signer and verifier cannot agree on a shared
 * mistake.
 */
#include "VantorCore/Companion/ModuleAuth.hpp"

#include "ChildProcess.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace moduleAuthTest {
namespace {

namespace fs = std::filesystem;
using ModuleAuth::Seen;

// Must stay equal to the key spelled out in the Python script below, or no text signed there would
// verify.
const std::string key32(32, '\x5a');
const Date t0 = Clock::fromSecondsSince1970(1'800'000'000);

Date at(double offset) { return Clock::fromSecondsSince1970(1'800'000'000 + offset); }

// A file that cannot be opened reads as an empty string, which then fails the size or content
// check of the caller.
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Returns 0 for a missing file, which no expected mode equals. The mask keeps the set-id and
// sticky bits, so a stray one would show up too.
mode_t modeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A request signed by another implementation: Python's hmac over the same message.
std::string pythonSigned(std::int64_t time, const std::string& nonce, const std::string& payload) {
    // The script and the message are each wrapped in single quotes for the shell, so neither may
    // contain one.
    const std::string script = "import hmac,hashlib,sys; k=bytes([0x5a])*32; m=sys.argv[1].encode(); "
                               "print(hmac.new(k,m,hashlib.sha256).hexdigest())";
    const std::string message = std::to_string(time) + " " + nonce + " " + payload;
    const std::string command = "python3 -c '" + script + "' '" + message + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    // Without output from Python the MAC stays empty, and the tests that expect acceptance fail.
    std::string mac = read ? std::string(line) : std::string();
    while (!mac.empty() && mac.back() == '\n') mac.pop_back();
    // The MAC covers time, nonce and payload, joined by single spaces, but not the version mark in
    // front.
    return "v2 " + std::to_string(time) + " " + nonce + " " + mac + " " + payload;
}

TEST(ModuleAuthKey, KeepsA32ByteFileAndReplacesAnyOtherLength) {
    TestFolder folder;
    const fs::path file = folder / "data" / "module-key";
    // The data folder does not exist yet, so the call has to create it along with the key.
    const std::optional<std::string> made = ModuleAuth::key(file);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), 32u);
    EXPECT_EQ(fileBytes(file), *made);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_TRUE(fs::exists(folder / "data" / "module-key.lock"));
    EXPECT_EQ(ModuleAuth::key(file), made);

    // One byte short, one too many and empty: each is replaced by a new key, and the file's mode
    // is checked again after the rewrite.
    for (std::size_t size : {31u, 33u, 0u}) {
        SCOPED_TRACE(size);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, 'k');
        const std::optional<std::string> fresh = ModuleAuth::key(file);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->size(), 32u);
        EXPECT_EQ(fileBytes(file), *fresh);
        EXPECT_EQ(modeOf(file), 0600u);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(32, '\0');
    EXPECT_EQ(ModuleAuth::key(file), std::string(32, '\0'));
    // Only the key and its lock may remain; a leftover temporary file with another extension would
    // fail here.
    for (const auto& entry : fs::directory_iterator(folder / "data"))
        EXPECT_EQ(entry.path().extension(), entry.path().filename() == "module-key" ? "" : ".lock");
}

// Each child stores the key it was given in a file of its own. If two of them had each made a key,
// at least one of these files would differ from the key that finally stands on disk.
TEST(ModuleAuthKey, TwentyProcessesWithoutAKeyShareTheOneTheFirstMade) {
    TestFolder folder;
    const fs::path file = folder / "module-key";
    std::vector<std::pair<pid_t, fs::path>> children;
    for (int i = 0; i < 20; ++i) {
        const fs::path out = folder / ("seen-" + std::to_string(i));
        children.emplace_back(startChild([&file, out] {
                                  const std::optional<std::string> key = ModuleAuth::key(file);
                                  if (!key) return 1;
                                  std::ofstream(out, std::ios::binary) << *key;
                                  return 0;
                              }),
                              out);
    }
    // Waits for the whole group before anything is read, so that no child is still writing its
    // copy.
    for (const auto& [pid, out] : children) EXPECT_EQ(waitChild(pid), 0);
    const std::string key = fileBytes(file);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(modeOf(file), 0600u);
    for (const auto& [pid, out] : children) EXPECT_EQ(fileBytes(out), key) << out;
}

TEST(ModuleAuthVerify, AcceptsWithinThirtySecondsEitherSideOnce) {
    const std::string text = pythonSigned(1'800'000'000, "4A2C0F6E-1111-4222-8333-944455556666", "section disk");
    for (double offset : {0.0, 30.0, -30.0}) {
        SCOPED_TRACE(offset);
        // A new memory for each offset, because the same text and nonce are used again.
        Seen seen;
        EXPECT_EQ(ModuleAuth::verify(text, seen, at(offset), key32), "section disk");
        EXPECT_EQ(ModuleAuth::verify(text, seen, at(offset), key32), std::nullopt) << "the nonce was used";
    }
    // The limit is 30 seconds inclusive, and fractions count: 30.5 is already too far.
    for (double offset : {31.0, -31.0, 30.5}) {
        SCOPED_TRACE(offset);
        Seen seen;
        EXPECT_EQ(ModuleAuth::verify(text, seen, at(offset), key32), std::nullopt);
        // remember() returns true for a nonce it does not hold, which shows that a request refused
        // for its time was not recorded.
        EXPECT_TRUE(seen.remember("4A2C0F6E-1111-4222-8333-944455556666", at(offset))) << "left the memory alone";
    }
    Seen seen;
    ASSERT_TRUE(ModuleAuth::verify(text, seen, t0, key32));
    // Forgetting a nonce does no harm once its request has left the time window, because the age
    // check then refuses the repeat.
    EXPECT_EQ(ModuleAuth::verify(text, seen, at(61), key32), std::nullopt) << "forgotten, now too old";
    EXPECT_EQ(ModuleAuth::verify(text, seen, t0, std::nullopt), std::nullopt);
}

TEST(ModuleAuthVerify, SignedTextsRoundTripWithTheirWholePayload) {
    for (const char* payload : {"termpath /home/me/My Project", "", "quillo  two  spaces "}) {
        SCOPED_TRACE(payload);
        // The fraction is cut off, not rounded: 0.9 seconds past the base still signs the base
        // second.
        const std::optional<std::string> text = ModuleAuth::sign(payload, at(0.9), key32);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->substr(0, 14), "v2 1800000000 ");
        // The first 14 characters are the version, ten digits of time and two spaces; then come 36
        // for the nonce and one space. SHA-256 gives 32 bytes, hence 64 hex digits.
        const std::string mac = text->substr(14 + 37, 64);
        EXPECT_EQ(mac.find_first_not_of("0123456789abcdef"), std::string::npos) << *text;
        EXPECT_EQ(text->at(14 + 36), ' ');
        Seen seen;
        // The payload is the remainder after the fourth separator, so double and trailing spaces
        // and even an empty payload come back unchanged.
        EXPECT_EQ(ModuleAuth::verify(*text, seen, t0, key32), payload);
    }
    EXPECT_EQ(ModuleAuth::sign("queue", t0, std::nullopt), std::nullopt);
}

TEST(ModuleAuthVerify, RefusesMalformedOrForgedTexts) {
    const std::string nonce = "N1";
    const std::string good = pythonSigned(1'800'000'000, nonce, "resume 1");
    const std::string mac = good.substr(good.find(nonce) + nonce.size() + 1, 64);
    std::string upper = mac;
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A plus sign or leading zeros pass because the MAC is checked against the parsed number, not
    // its spelling; here both still read as 1800000000. The MAC itself is compared as text, so
    // upper-case hex is refused.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        {"plus sign", "v2 +1800000000 " + nonce + " " + mac + " resume 1", true},
        {"leading zeros", "v2 001800000000 " + nonce + " " + mac + " resume 1", true},
        {"four fields", "v2 1800000000 " + nonce + " " + mac, false},
        {"upper-case version", "V2 1800000000 " + nonce + " " + mac + " resume 1", false},
        {"letter in time", "v2 18000000x0 " + nonce + " " + mac + " resume 1", false},
        {"blank before time", "v2  1800000000 " + nonce + " " + mac + " resume 1", false},
        {"two signs", "v2 +-1800000000 " + nonce + " " + mac + " resume 1", false},
        {"time beyond 64 bits", "v2 99999999999999999999 " + nonce + " " + mac + " resume 1", false},
        {"other payload", "v2 1800000000 " + nonce + " " + mac + " resume 2", false},
        {"upper-case MAC", "v2 1800000000 " + nonce + " " + upper + " resume 1", false},
        {"short MAC", "v2 1800000000 " + nonce + " " + mac.substr(1) + " resume 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        EXPECT_EQ(ModuleAuth::verify(c.text, seen, t0, key32).has_value(), c.ok);
        // The nonce is still new exactly when the request was refused, so a forged text cannot use
        // up the nonce of a genuine one.
        EXPECT_EQ(seen.remember(nonce, t0), !c.ok) << "only an accepted request uses its nonce";
    }
}

TEST(ModuleAuthAccepted, UnsignedTextsPassOnlyForVerbsThatNeedNoSignature) {
    Seen seen;
    const auto accepted = [&](const std::string& text) { return ModuleAuth::accepted(text, seen, t0, key32); };
    EXPECT_EQ(accepted("queue"), "queue");
    EXPECT_EQ(accepted(""), "");
    EXPECT_EQ(accepted("section disk"), "section disk");
    // Leading blanks do not hide a verb that needs a signature.
    for (const char* verb : {"resume 1", "  resume 1", "quillo %3", "newquillo", "macs", "termpath /tmp"})
        EXPECT_EQ(accepted(verb), std::nullopt) << verb;
    // The version mark commits the text to the signed path, so it does not fall back to being read
    // as a plain request.
    EXPECT_EQ(accepted("v2 1800000000 N bad queue"), std::nullopt) << "a failed check is not taken unsigned";
    EXPECT_EQ(accepted(pythonSigned(1'800'000'000, "N9", "resume 1")), "resume 1");
}

TEST(ModuleAuth, PathsSafeForATerminal) {
    // A path must be absolute and free of characters that break a line or control the terminal.
    // That covers DEL and U+0085 as well as the separators U+2028 and U+2029, which are not
    // control characters by category. Quotes, blanks, a dollar sign and non-Latin letters pass.
    struct Case {
        std::string path;
        bool safe;
    } cases[] = {
        {"/", true},
        {"/home/me/My Project 'quoted' $x", true},
        {"home/me", false},
        {"", false},
        {"/a\tb", false},
        {"/a\nb", false},
        {"/a\x7f", false},
        {"/a\u0085b", false},
        {"/a\u2028b", false},
        {"/a\u2029b", false},
        {"/папка", true},
    };
    for (const Case& c : cases) EXPECT_EQ(ModuleAuth::safeForTerminal(c.path), c.safe) << c.path;
}

}  // namespace
}  // namespace moduleAuthTest
