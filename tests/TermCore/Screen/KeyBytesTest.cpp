// Keys to bytes: a table of keys with their modifiers, each checked against what tmux
// writes for the same key into a pane whose program only records what it reads.

#include "Platform/Bounded.hpp"
#include "TermCore/Screen/KeyBytes.hpp"
#include "TermCore/Screen/TmuxPane.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace keyBytesTest {
namespace {

using Term::Key;
using Term::KeyPress;

// Ties the two sides of one check together: tmuxName goes to tmux send-keys as an argument, press
// goes to Term::keyBytes. Nothing else links them, so both must state the same key with the same
// modifiers.
struct KeyCase {
    std::string tmuxName;
    KeyPress press;
};

// tmux's name of the modifiers ("C-M-S-") and the press with them.
std::vector<KeyCase> withModifiers(const std::string& name, Key key) {
    std::vector<KeyCase> out;
    // Each number from 0 to 7 is read as three bits: 4 is Control, 2 is Alt, 1 is Shift. For Up, m
    // = 5 gives "C-S-Up" with control and shift set, and m = 0 gives the bare name.
    for (int m = 0; m < 8; ++m) {
        KeyPress p{key};
        p.control = (m & 4) != 0;
        p.alt = (m & 2) != 0;
        p.shift = (m & 1) != 0;
        std::string prefix = std::string(p.control ? "C-" : "") + (p.alt ? "M-" : "") + (p.shift ? "S-" : "");
        out.push_back({prefix + name, p});
    }
    return out;
}

std::vector<KeyCase> keyTable() {
    std::vector<KeyCase> table;
    for (auto [name, key] : {std::pair{"Up", Key::Up}, {"Down", Key::Down}, {"Left", Key::Left}, {"Right", Key::Right}})
        for (auto& c : withModifiers(name, key)) table.push_back(c);
    for (int i = 0; i < 12; ++i) {
        // Relies on F1 to F12 being consecutive values of Key: i = 4 gives F5 here and the name
        // "F5" below.
        Key key = static_cast<Key>(static_cast<int>(Key::F1) + i);
        std::string name = "F" + std::to_string(i + 1);
        table.push_back({name, KeyPress{key}});
        // The values after the key are the character, shift, alt and control, in that order; a
        // modifier in the wrong place would test a press other than the one named.
        table.push_back({"S-" + name, KeyPress{key, 0, true}});
        table.push_back({"C-" + name, KeyPress{key, 0, false, false, true}});
    }
    for (auto [name, key] : {std::pair{"Home", Key::Home}, {"End", Key::End}, {"IC", Key::Insert}, {"DC", Key::Delete},
                             {"PPage", Key::PageUp}, {"NPage", Key::PageDown}}) {
        table.push_back({name, KeyPress{key}});
        table.push_back({std::string("S-") + name, KeyPress{key, 0, true}});
        table.push_back({std::string("C-") + name, KeyPress{key, 0, false, false, true}});
    }
    // Character presses carry the plain letter or space and leave the modifiers to the flags, so
    // "C-a" is U'a' with control set, not the control byte itself. BTab is tmux's name for Shift
    // with Tab.
    table.push_back({"C-Space", KeyPress{Key::Character, U' ', false, false, true}});
    table.push_back({"M-b", KeyPress{Key::Character, U'b', false, true}});
    table.push_back({"C-a", KeyPress{Key::Character, U'a', false, false, true}});
    table.push_back({"C-M-x", KeyPress{Key::Character, U'x', false, true, true}});
    table.push_back({"BSpace", KeyPress{Key::Backspace}});
    table.push_back({"M-BSpace", KeyPress{Key::Backspace, 0, false, true}});
    table.push_back({"Tab", KeyPress{Key::Tab}});
    table.push_back({"BTab", KeyPress{Key::Tab, 0, true}});
    table.push_back({"Enter", KeyPress{Key::Enter}});
    table.push_back({"M-Enter", KeyPress{Key::Enter, 0, false, true}});
    table.push_back({"Escape", KeyPress{Key::Escape}});
    return table;
}

// What tmux writes for each key, in order, into a pane whose program first prints
// `setup` and then copies what it reads to a file.
std::vector<std::string> tmuxBytes(const std::vector<KeyCase>& table, const std::string& setup) {
    // The process id and this counter give each call its own server socket and output file, so the
    // run for one cursor mode can't read what the other left.
    static int counter = 0;
    std::string socket = "tavrin-keys-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::filesystem::path file = std::filesystem::temp_directory_path() / (socket + ".read");
    Bounded::Options options;
    std::vector<std::string> environment;
    // Leaves out variables whose names begin with TMUX, so a test started inside a tmux pane
    // doesn't hand that session's variables to the server it starts.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).substr(0, 4) != "TMUX") environment.emplace_back(*e);
    options.environment = environment;
    auto tmux = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-L", socket});
        return Bounded::run(TmuxPane::program, args, 20, options);
    };
    // The order matters: the mode is set first, then raw mode stops the terminal from translating
    // Enter, acting on control keys or waiting for a newline, and only then is the channel
    // signalled. The setup text stands in double quotes inside single quotes, so it can hold
    // neither; printf turns its \033 into an escape byte.
    std::string inner = "sh -c 'printf \"" + setup + "\"; stty raw -echo; tmux -L " + socket +
                        " wait-for -S ready; exec cat > " + file.string() + "'";
    auto started = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "24", inner});
    EXPECT_EQ(started.status, 0) << started.errors;
    // Keys sent before this returns could reach a terminal that is not yet raw. If cat has not
    // started by then, the bytes wait in the terminal's input queue.
    tmux({"wait-for", "ready"});
    // every key followed by "|", which no key's bytes hold, then the end mark
    std::vector<std::string> keys = {"send-keys"};
    for (const KeyCase& c : table) {
        keys.push_back(c.tmuxName);
        keys.push_back("|");
    }
    // Three arguments rather than one, because send-keys looks each argument up as a key name
    // without regard to case, and "END" would press the End key.
    keys.insert(keys.end(), {"E", "N", "D"});
    auto sent = tmux(keys);
    EXPECT_EQ(sent.status, 0) << sent.errors;
    std::string read;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Rereads the whole file on each pass until the end mark arrives. On a timeout the partial
    // text is still split below, but cutting three bytes then also takes the last separator, so
    // the result is shorter than the table and the caller's size check fails.
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        read = all.str();
        if (read.ends_with("END")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    tmux({"kill-server"});
    std::filesystem::remove(file);
    std::vector<std::string> out;
    std::string piece;
    // Drops the end mark; the min keeps the length from wrapping below zero when fewer than three
    // bytes were read. For example "\x1b[A|\x01|END" yields two pieces, the escape sequence and
    // the control byte.
    for (char c : read.substr(0, read.size() - std::min<std::size_t>(3, read.size()))) {
        if (c == '|') {
            out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    return out;
}

// Makes control bytes printable so a mismatch can be read in the test output. The loop variable is
// unsigned because UTF-8 bytes from 0x80 up could be negative as plain char and be taken for
// control bytes.
std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1b) out += "\\e";
        else if (c < 0x20 || c == 0x7f) out += "\\x" + std::to_string(c);
        else out += static_cast<char>(c);
    }
    return out;
}

TEST(KeyBytes, SendWhatTmuxSendsInBothCursorModes) {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    const std::vector<KeyCase> table = keyTable();
    for (bool application : {false, true}) {
        SCOPED_TRACE(application ? "application cursor keys" : "normal cursor keys");
        std::vector<std::string> expected = tmuxBytes(table, application ? "\\033[?1h" : "");
        // Answers are matched to keys by position alone, so a missing one must stop the test
        // before expected[i] is read.
        ASSERT_EQ(expected.size(), table.size());
        // The last mode makes Alt put an escape before a character, as tmux does for "M-b"; with
        // it off, keyBytes gives a bare "b".
        Term::KeyModes modes{application, false, true};
        for (std::size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(visible(Term::keyBytes(table[i].press, modes)), visible(expected[i])) << table[i].tmuxName;
    }
}

TEST(KeyBytes, AltTypesPlainCharactersUnlessItSendsEscape) {
    KeyPress altB{Key::Character, U'b', false, true};
    EXPECT_EQ(Term::keyBytes(altB, {false, false, false}), "b");
    // The literal is in two parts because a hex escape takes every hex digit that follows, and
    // "\x1bb" would be read as one number.
    EXPECT_EQ(Term::keyBytes(altB, {false, false, true}), "\x1b" "b");
    // keys that are not characters keep Alt either way
    EXPECT_EQ(Term::keyBytes(KeyPress{Key::Backspace, 0, false, true}, {}), "\x1b\x7f");
    EXPECT_EQ(Term::keyBytes(KeyPress{Key::Character, U'ж'}, {}), "ж");
    EXPECT_EQ(Term::keyBytes(KeyPress{Key::Backspace, 0, false, false, true}, {}), "\x08");
}

// In application mode the last byte is the character's code plus 0x40: '0' is 0x30 and gives 0x70,
// 'p'; '+' is 0x2b and gives 0x6b, 'k'. Enter follows the same rule, from 0x0d to 0x4d, 'M'. With
// the mode off, the same presses must send their plain byte.
TEST(KeyBytes, TheKeypadInItsApplicationMode) {
    struct Case {
        char32_t c;
        const char* bytes;
    };
    for (const Case& c : {Case{U'0', "\x1bOp"}, Case{U'9', "\x1bOy"}, Case{U'+', "\x1bOk"}, Case{U'-', "\x1bOm"},
                          Case{U'*', "\x1bOj"}, Case{U'/', "\x1bOo"}, Case{U'.', "\x1bOn"}}) {
        KeyPress p{Key::Character, c.c};
        p.keypad = true;
        EXPECT_EQ(Term::keyBytes(p, {false, true, false}), c.bytes);
        EXPECT_EQ(Term::keyBytes(p, {false, false, false}), std::string(1, static_cast<char>(c.c)));
    }
    KeyPress enter{Key::Enter};
    enter.keypad = true;
    EXPECT_EQ(Term::keyBytes(enter, {false, true, false}), "\x1bOM");
    EXPECT_EQ(Term::keyBytes(enter, {false, false, false}), "\r");
}

}  // namespace
}  // namespace keyBytesTest
