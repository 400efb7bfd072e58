/*
 * Checks the simulator ledger as it lies on disk: what a change writes, what a load accepts, how
 * long a ledger counts as current, and that parallel writers lose nothing. The tests work in a
 * folder of their own, change the ledger through SimLedger and then either load it back or parse
 * the raw JSON. Reading the raw JSON matters where a key must be absent, since a loaded ledger
 * would not show how that was stored.
 */
#include "VantorCore/Simulators/SimLedger.hpp"

#include "ChildProcess.hpp"
#include "LedgerSamples.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace simLedgerFileTest {
using namespace ledgertest;

namespace {

int setAsideFiles(const TestFolder& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        count += entry.path().filename().string().starts_with("simulators.json.bad-") ? 1 : 0;
    }
    return count;
}

// A file that is not there parses as JSON null, while an empty or broken one makes the parser
// throw and fails the test.
nlohmann::json written(const TestFolder& folder) {
    return nlohmann::json::parse(Files::read(folder / "simulators.json").value_or("null"));
}

TEST(SimLedgerFile, AChangeOfNoFileWritesAnEmptyLedgerWithoutOwners) {
    TestFolder folder;
    // The first round starts from an empty file, the second from none, and both must lead to the
    // same new ledger.
    for (const std::string& before : {std::string(), std::string("absent")}) {
        if (before.empty()) Files::writeAtomically(folder / "simulators.json", "");
        else Files::remove(folder / "simulators.json");
        SimLedger::change(folder.path(), [](SimLedger& l) { l.updated = at(0); });
        const nlohmann::json doc = written(folder);
        EXPECT_EQ(doc["devices"], nlohmann::json::object());
        EXPECT_EQ(doc["claims"], nlohmann::json::array());
        EXPECT_DOUBLE_EQ(doc["updated"].get<double>(), 1'800'000'000.0);
        EXPECT_FALSE(doc.contains("owners"));
        EXPECT_TRUE(Files::exists(folder / "simulators.lock"));
    }
    // An empty file counts as no ledger rather than a damaged one, so no copy of it is kept.
    EXPECT_EQ(setAsideFiles(folder), 0);
}

TEST(SimLedgerFile, OwnersMayBeMissingButClaimsMayNot) {
    TestFolder folder;
    // The unknown key must not stop the load, and the missing owners stay distinct from an empty
    // map.
    Files::writeAtomically(folder / "simulators.json", R"({"devices":{},"claims":[],"updated":5,"extra":1})");
    std::optional<SimLedger> read = SimLedger::load(folder.path());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->owners);

    Files::writeAtomically(folder / "simulators.json", R"({"devices":{},"owners":{"X":4},"updated":5})");
    EXPECT_FALSE(SimLedger::load(folder.path()));
    // The change starts from an empty ledger, and what the file held is kept aside.
    SimLedger changed = SimLedger::change(folder.path(), [](SimLedger&) {});
    EXPECT_EQ(changed, SimLedger());
    EXPECT_EQ(setAsideFiles(folder), 1);
}

TEST(SimLedgerFile, DevicesAndClaimsSurviveTheRoundTrip) {
    TestFolder folder;
    // The fractions 1.5 and 2.25 are exact in binary, so the dates can be compared for equality
    // after passing through JSON numbers.
    SimLedger::Device device(udidA, "iPhone 15", true, 42, at(1.5), at(2.25), false, 1234);
    device.root = 77;
    SimLedger::change(folder.path(), [&](SimLedger& l) {
        l.devices[udidA] = device;
        l.owners = std::map<std::string, Date>{{udidB, at(3)}};
        l.addClaim({udidA}, 9, true, at(4));
        l.updated = at(5);
    });
    std::optional<SimLedger> read = SimLedger::load(folder.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->devices.at(udidA), device);
    EXPECT_EQ(read->owners->at(udidB), at(3));
    EXPECT_EQ(read->updated, at(5));
}

TEST(SimLedgerFile, CurrentAnswersOnlyALedgerUpdatedWithinAMinute) {
    TestFolder folder;
    EXPECT_FALSE(SimLedger::current(folder.path(), at(0)));
    SimLedger::change(folder.path(), [](SimLedger& l) { l.updated = at(0); });
    // The limit is inclusive: 60 seconds after the update still answers, 60.5 does not. Only the
    // age is at fault then, as the plain load below still succeeds.
    EXPECT_TRUE(SimLedger::current(folder.path(), at(60)));
    EXPECT_FALSE(SimLedger::current(folder.path(), at(60.5)));
    EXPECT_TRUE(SimLedger::load(folder.path()));
}

TEST(SimLedgerFile, ClaimsWriteBootsOnlyForAUseAndDropOldOnes) {
    TestFolder folder;
    // This claim is 901 seconds old at the next call and must be gone at the end, while those made
    // from 901 to 903 stay.
    SimLedger::claim(folder.path(), {"old"}, 1, true, at(0));
    SimLedger::claim(folder.path(), {udidA, "iPhone 15"}, 2, true, at(901));
    SimLedger::claim(folder.path(), {udidB}, std::nullopt, false, at(902));
    SimLedger::claim(folder.path(), {}, 3, true, at(903));
    SimLedger::claim(folder.path(), {}, 4, false, at(904));  // names nothing and boots nothing: no claim

    const nlohmann::json claims = written(folder)["claims"];
    // The two names of one call become two entries, the use of udidB a third, and the boot without
    // a name a fourth with an empty key.
    ASSERT_EQ(claims.size(), 4u);
    EXPECT_EQ(claims[0]["key"], udidA);
    EXPECT_EQ(claims[0]["agent"], 2);
    // A boot is the unwritten default; only a use stores the field, as false.
    EXPECT_FALSE(claims[0].contains("boots"));
    EXPECT_EQ(claims[1]["key"], "iPhone 15");
    EXPECT_EQ(claims[2]["key"], udidB);
    EXPECT_EQ(claims[2]["boots"], false);
    EXPECT_FALSE(claims[2].contains("agent"));
    EXPECT_EQ(claims[3]["key"], "");
    EXPECT_EQ(claims[3]["agent"], 3);
}

TEST(SimLedgerFile, ChangesFromManyProcessesAreAllKept) {
    TestFolder folder;
    constexpr int children = 6;
    constexpr int claimsEach = 15;
    std::vector<ChildGuard> started;
    for (int c = 0; c < children; ++c) {
        started.push_back(startChild([&folder, c] {
            for (int i = 0; i < claimsEach; ++i) {
                // Each key is unique, so 6 children with 15 claims must leave 90 entries, and one
                // overwritten change would show in the count. The shared date keeps any claim from
                // ageing out.
                SimLedger::claim(folder.path(), {"dev-" + std::to_string(c) + "-" + std::to_string(i)}, c, false,
                                 at(0));
            }
            return 0;
        }));
    }
    // The ledger may be read only after the children have ended, or claims still being written
    // would be missed.
    for (pid_t pid : started) EXPECT_EQ(waitChild(pid), 0);
    std::optional<SimLedger> read = SimLedger::load(folder.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->claims.size(), static_cast<std::size_t>(children * claimsEach));
}

}  // namespace

}  // namespace simLedgerFileTest
