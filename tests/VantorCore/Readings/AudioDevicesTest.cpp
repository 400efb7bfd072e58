/*
 * Tests listing, choosing and muting sound devices, and telling whether a microphone or camera is
 * in use. The sound tests run a fake pactl script that answers from JSON files in a temporary
 * folder and logs its calls, so a test can change the server's state by replacing a file and then
 * look at which commands were sent. Output and input numbers overlap on the server, so input ids
 * carry an extra bit that every test has to add. Camera use is tested apart from this, on a
 * made-up process folder.
 */
#include "VantorCore/Readings/AudioDevices.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Actions/FakeProgram.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace audioDevicesTest {
namespace {

namespace fs = std::filesystem;
using AudioDevices::Direction;
using AudioDevices::fourCharCode;
using AudioDevices::inputBit;

// The macro must expand to a string literal, since it is joined to "/pactl" at compile time.
const fs::path fixtures = TAVRIN_FIXTURES "/pactl";

// A stand-in sound-server client that answers from copies of the fixture listings, keeps
// every call it gets in calls.txt and, on a mute change, takes sources-after.json (when
// the test wrote one) as the new source listing.
struct FakeServer {
    TestFolder folder;
    std::string pactl;

    // Copies the listings, so replacing one changes this server and not the shared fixtures. The
    // script compares all its arguments, joined by spaces, with whole command lines; a command
    // with other options or another order exits with 1 and counts as a failure. Setting the mute
    // always exits with 0, even when there is no new listing to copy, which lets a test play a
    // server that accepts a change without carrying it out.
    FakeServer() {
        for (const char* name : {"sinks.json", "sources.json", "source-outputs.json", "info.json"})
            fs::copy_file(fixtures / name, folder / name);
        const std::string dir = folder.path().string();
        pactl = fakeProgram(folder.path(), "pactl",
                            "dir='" + dir + "'\n"
                            "printf '%s\\n' \"$*\" >> \"$dir/calls.txt\"\n"
                            "case \"$*\" in\n"
                            "  '--format=json list sinks') cat \"$dir/sinks.json\" ;;\n"
                            "  '--format=json list sources') cat \"$dir/sources.json\" ;;\n"
                            "  '--format=json list source-outputs') cat \"$dir/source-outputs.json\" ;;\n"
                            "  '--format=json info') cat \"$dir/info.json\" ;;\n"
                            "  'set-default-sink -- '*|'set-default-source -- '*) exit 0 ;;\n"
                            "  'set-source-mute -- '*) [ -f \"$dir/sources-after.json\" ] && "
                            "cp \"$dir/sources-after.json\" \"$dir/sources.json\"; exit 0 ;;\n"
                            "  *) exit 1 ;;\n"
                            "esac");
    }
    Pactl::Client client() const { return Pactl::Client(pactl); }
    // One line per call, with the arguments joined by spaces. Empty text means that the program
    // was never called.
    std::string calls() const { return Files::read(folder / "calls.txt").value_or(""); }
    void replace(const std::string& file, const std::string& text) { Files::writeAtomically(folder / file, text); }
};

// Builds a device with exactly one direction: whatever is not an output is an input. Devices with
// both are written out in the test that needs them.
AudioDevice device(std::uint32_t id, std::string name, bool output, std::uint32_t transport = 0) {
    return AudioDevice{id, std::move(name), output, !output, transport};
}

std::vector<std::string> names(const std::vector<AudioDevice>& devices) {
    std::vector<std::string> out;
    for (const auto& d : devices) out.push_back(d.name);
    return out;
}

TEST(AudioDevicesTest, ListsOutputsThenInputsWithTheirTransports) {
    FakeServer server;
    // The comparison covers order and every field. Number 4 appears twice, as the output "Buds LE"
    // and as the input "Echo-Cancel Source", and the input bit alone keeps the two ids apart.
    // Codes have four characters, so "pci " and "usb " need their trailing space.
    std::vector<AudioDevice> expected = {
        device(0, "Built-in Audio Analog Stereo", true, fourCharCode("pci ")),
        device(3, "WH-1000XM4", true, fourCharCode("blue")),
        device(4, "Buds LE", true, fourCharCode("blea")),
        device(5, "Virtual Sink", true, fourCharCode("virt")),
        device(6, "Simultaneous output", true, fourCharCode("grup")),
        // The monitor of the built-in output is no input device; a device without
        // channels or without a name is left out.
        device(1 | inputBit, "Mic 10", false, fourCharCode("usb ")),
        device(2 | inputBit, "Mic 2", false, fourCharCode("usb ")),
        device(4 | inputBit, "Echo-Cancel Source", false, fourCharCode("virt")),
        device(7 | inputBit, "Line In", false, 0),
    };
    EXPECT_EQ(AudioDevices::all(server.client()), expected);
}

TEST(AudioDevicesTest, DerivedFlagsFollowTheTransportCode) {
    struct Case {
        const char* code;
        bool bluetooth;
        bool isVirtual;
    } cases[] = {{"blue", true, false}, {"blea", true, false}, {"grup", false, true},
                 {"virt", false, true}, {"usb ", false, false}, {"", false, false}};
    for (const Case& c : cases) {
        AudioDevice d = device(1, "x", true, fourCharCode(c.code));
        EXPECT_EQ(d.isBluetooth(), c.bluetooth) << c.code;
        EXPECT_EQ(d.isVirtual(), c.isVirtual) << c.code;
    }
}

TEST(AudioDevicesTest, ChoicesKeepTheDirectionLeaveOutVirtualDevicesAndSortNumbersByValue) {
    FakeServer server;
    std::vector<AudioDevice> all = AudioDevices::all(server.client());
    // "Mic 2" comes before "Mic 10" because 2 is less than 10; compared letter by letter they
    // would change places. The echo canceller is missing since its transport is virtual, and for
    // the same reason the virtual and the combined sink are missing from the outputs.
    EXPECT_EQ(names(AudioDevices::choices(Direction::input, all)), (std::vector<std::string>{"Line In", "Mic 2", "Mic 10"}));
    EXPECT_EQ(names(AudioDevices::choices(Direction::output, all)),
              (std::vector<std::string>{"Buds LE", "Built-in Audio Analog Stereo", "WH-1000XM4"}));

    // A device with both directions is offered for each; equal names keep their order.
    std::vector<AudioDevice> mixed = {AudioDevice{1, "Dock", true, true, 0}, AudioDevice{2, "Dock", true, false, 0},
                                      AudioDevice{3, "dock 10", true, false, 0}, AudioDevice{4, "Dock 9", true, false, 0}};
    auto outputs = AudioDevices::choices(Direction::output, mixed);
    // Must hold before the elements are indexed, hence the assertion that ends the test.
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[0].id, 1u);
    EXPECT_EQ(outputs[1].id, 2u);
    // "Dock 9" (id 4) comes before "dock 10" (id 3): case is ignored and the numbers are compared
    // by value.
    EXPECT_EQ(outputs[2].id, 4u);
    EXPECT_EQ(outputs[3].id, 3u);
    EXPECT_EQ(AudioDevices::choices(Direction::input, mixed), std::vector<AudioDevice>{mixed[0]});
}

TEST(AudioDevicesTest, CurrentAndChooseAddressDevicesByTheServersNames) {
    FakeServer server;
    // The server states its defaults by name; the result is the id of the listed device with that
    // name, for inputs with the bit added.
    EXPECT_EQ(AudioDevices::current(Direction::output, server.client()), 3u);
    EXPECT_EQ(AudioDevices::current(Direction::input, server.client()), 2u | inputBit);

    EXPECT_TRUE(AudioDevices::choose(Direction::input, 1 | inputBit, server.client()));
    EXPECT_TRUE(AudioDevices::choose(Direction::output, 0, server.client()));
    // An id of the other direction or of no device is refused without asking the server.
    EXPECT_FALSE(AudioDevices::choose(Direction::output, 1 | inputBit, server.client()));
    EXPECT_FALSE(AudioDevices::choose(Direction::input, 99 | inputBit, server.client()));
    std::string calls = server.calls();
    // Each search text ends in a line break, so it matches a complete command and not just the
    // start of a longer device name.
    EXPECT_NE(calls.find("set-default-source -- alsa_input.usb-Mic_10\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("set-default-sink -- alsa_output.pci-0000_00_1f.3.analog-stereo\n"), std::string::npos) << calls;
    // Input 1 was offered as an output above. Had only its number been looked at, an input name
    // could have reached the command for outputs.
    EXPECT_EQ(calls.find("set-default-sink -- alsa_input"), std::string::npos) << calls;

    // A default that names no listed device reads as none.
    server.replace("info.json", R"({"default_sink_name":"gone","default_source_name":""})");
    EXPECT_EQ(AudioDevices::current(Direction::output, server.client()), std::nullopt);
    EXPECT_EQ(AudioDevices::current(Direction::input, server.client()), std::nullopt);
}

TEST(AudioDevicesTest, InputsInUseAreRecordingHardwareInputs) {
    FakeServer server;
    std::vector<AudioDevice> all = AudioDevices::all(server.client());
    // The echo canceller is running too, but it is a virtual device.
    EXPECT_EQ(names(AudioDevices::inputsInUse(all, server.client())), std::vector<std::string>{"Mic 10"});
    EXPECT_TRUE(AudioDevices::microphoneInUse(server.client()));

    // The device has a name and a channel, so it still counts as an input; being idle is what
    // makes the answer false.
    server.replace("sources.json", R"([{"index":1,"state":"IDLE","name":"m","description":"Mic","channel_map":"mono"}])");
    EXPECT_FALSE(AudioDevices::microphoneInUse(server.client()));
}

TEST(AudioDevicesTest, MicrophoneUsersAreListedOnceAndRecordingTheOutputDoesNotCount) {
    FakeServer server;
    // Comparing the whole list also catches a program that is named twice or a change of order.
    EXPECT_EQ(AudioDevices::microphoneUsers(server.client()),
              (std::vector<std::string>{"org.example.Recorder", "arecord"}));
}

TEST(AudioDevicesTest, MuteIsReadBackAfterItIsSet) {
    FakeServer server;
    const std::uint32_t mic10 = 1 | inputBit;
    const std::uint32_t mic2 = 2 | inputBit;
    const std::uint32_t lineIn = 7 | inputBit;
    EXPECT_TRUE(AudioDevices::canMute(mic10, server.client()));
    // Compared as an optional: false means "has a mute that is off", which differs from the empty
    // value given below for devices without a mute.
    EXPECT_EQ(AudioDevices::muted(mic10, server.client()), false);
    EXPECT_EQ(AudioDevices::muted(mic2, server.client()), true);

    // An output and an input without a mute have none, and cannot be muted.
    for (std::uint32_t id : {0u, lineIn}) {
        EXPECT_FALSE(AudioDevices::canMute(id, server.client())) << id;
        EXPECT_EQ(AudioDevices::muted(id, server.client()), std::nullopt) << id;
        EXPECT_FALSE(AudioDevices::mute(id, true, server.client())) << id;
    }
    // The refusals above must happen before a command is sent; a false result alone would not show
    // that.
    EXPECT_EQ(server.calls().find("set-source-mute"), std::string::npos);

    // The server accepts the change but the state read back stays unmuted.
    EXPECT_FALSE(AudioDevices::mute(mic10, true, server.client()));
    EXPECT_NE(server.calls().find("set-source-mute -- alsa_input.usb-Mic_10 1\n"), std::string::npos);

    // Flips the mute of "Mic 10" alone, leaving the rest of the listing as it was. The search
    // depends on the exact key order and spacing of the fixture; if the text is not found, replace
    // throws and the test fails.
    std::string after = *Files::read(fixtures / "sources.json");
    const std::string unmuted = R"("description":"Mic 10","driver":"module-alsa-card.c","channel_map":"mono","mute":false)";
    after.replace(after.find(unmuted), unmuted.size(),
                  R"("description":"Mic 10","driver":"module-alsa-card.c","channel_map":"mono","mute":true)");
    // From here on the next mute command swaps this listing in, so the same call that failed
    // before now reads back as muted.
    server.replace("sources-after.json", after);
    EXPECT_TRUE(AudioDevices::mute(mic10, true, server.client()));
    EXPECT_EQ(AudioDevices::muted(mic10, server.client()), true);
}

TEST(AudioDevicesTest, WithoutAWorkingClientEveryQueryAnswersAsFailed) {
    TestFolder folder;
    std::string failing = fakeProgram(folder.path(), "pactl", "echo 'Connection failure' >&2; exit 1");
    std::string garbage = fakeProgram(folder.path(), "pactl-garbage", "echo 'not json'");
    // Three ways to fail: no program, a program that exits with an error, and one that succeeds
    // but prints something other than JSON. The last can be noticed only while parsing, so
    // checking the exit status is not enough. The answers are the plain "nothing" values, and no
    // exception may escape.
    for (const std::string& path : {std::string(), failing, garbage}) {
        Pactl::Client client(path);
        EXPECT_TRUE(AudioDevices::all(client).empty()) << path;
        EXPECT_EQ(AudioDevices::current(Direction::output, client), std::nullopt) << path;
        EXPECT_FALSE(AudioDevices::choose(Direction::output, 0, client)) << path;
        EXPECT_FALSE(AudioDevices::microphoneInUse(client)) << path;
        EXPECT_TRUE(AudioDevices::microphoneUsers(client).empty()) << path;
        EXPECT_FALSE(AudioDevices::canMute(1 | inputBit, client)) << path;
        EXPECT_EQ(AudioDevices::muted(1 | inputBit, client), std::nullopt) << path;
        EXPECT_FALSE(AudioDevices::mute(1 | inputBit, true, client)) << path;
    }
}

TEST(AudioDevicesTest, CameraIsInUseWhileSomeProcessHoldsAVideoDeviceOpen) {
    TestFolder proc;
    // Adds one open file to a made-up process, laid out as under /proc: a link named after the
    // descriptor number in the process's fd folder. The link need not lead anywhere, and
    // "socket:[1234]" never does, so only its text can be relied on.
    auto descriptor = [&](const std::string& pid, const std::string& fd, const std::string& target) {
        fs::create_directories(proc / pid / "fd");
        fs::create_symlink(target, proc.path() / pid / "fd" / fd);
    };
    descriptor("100", "0", "/dev/null");
    descriptor("100", "3", "socket:[1234]");
    // A sound capture device is held open here, which must not be taken for a camera.
    descriptor("200", "1", "/dev/snd/pcmC0D0c");
    EXPECT_FALSE(AudioDevices::cameraInUse(proc.path()));
    descriptor("300", "7", "/dev/video0");
    EXPECT_TRUE(AudioDevices::cameraInUse(proc.path()));
    // A process folder that cannot be read answers false and does not throw.
    EXPECT_FALSE(AudioDevices::cameraInUse(proc / "missing"));
}

}  // namespace

}  // namespace audioDevicesTest
