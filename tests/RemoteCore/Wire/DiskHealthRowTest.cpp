/*
 * Checks how a monitor record becomes disk rows with verdicts, how those rows are ordered, and how
 * the worst verdict is picked from a list. The helpers fill in the fields a verdict can depend on,
 * and ids flattens rows to "id=verdict" so that one comparison covers identity, verdict and order
 * together. A last test reduces a list of disk troubles to a single level.
 */
#include "RemoteCore/Wire/DiskHealthRow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diskHealthRowTest {
namespace {

using Verdict = DiskHealthRow::Verdict;

RemoteDrive drive(std::string name, std::int64_t percentUsed, bool failing = false,
                  std::optional<std::string> verdict = std::nullopt) {
    RemoteDrive d;
    d.name = std::move(name);
    d.percentUsed = percentUsed;
    d.failing = failing;
    d.verdict = std::move(verdict);
    return d;
}

// With counted off, passed and the three counts stay unset, so the row comes out unknown unless
// warning lifts it to watch.
RemoteHDD hdd(std::string id, bool counted, bool failing = false, bool warning = false) {
    RemoteHDD h;
    h.id = id;
    h.name = "Disk " + id;
    h.failing = failing;
    h.warning = warning;
    if (counted) {
        h.passed = true;
        h.reallocated = 900;  // high counts do not matter, only that they are known
        h.pending = 900;
        h.uncorrectable = 900;
    }
    return h;
}

std::vector<std::string> ids(const std::vector<DiskHealthRow>& rows) {
    std::vector<std::string> out;
    for (const DiskHealthRow& r : rows) out.push_back(r.id + "=" + std::string(DiskHealthRow::rawValue(r.verdict)));
    return out;
}

TEST(DiskHealthRow, VerdictsFromTheMachineOrFromTheFigures) {
    RemoteMonitor m;
    // A verdict of exactly "ok" outranks both the failing flag and 99 percent wear. "Ok" is not
    // recognised, so that drive is judged by its figures and fails. Wear alone turns to watch at
    // 80: 79 is still ok.
    m.drives = {drive("worn79", 79), drive("worn80", 80), drive("failing", 5, true), drive("toldOk", 99, true, "ok"),
                drive("capital", 1, true, "Ok")};
    // The disk id takes the place of the name in the row id, giving ssd:SERIAL instead of
    // ssd:worn79.
    m.drives[0].diskID = "ssd:SERIAL";
    m.hdds = {{hdd("counted", true), hdd("uncounted", false), hdd("warn", false, false, true)}};
    m.hddsWaiting = {{"USB"}};
    m.noSMART = {{"Card"}};
    // Rows are grouped as fail, watch, ok, unknown. Inside a group they keep the order drives,
    // hard disks, waiting, no SMART, and the input order within each of those.
    EXPECT_EQ(ids(DiskHealthRow::rows(m)),
              (std::vector<std::string>{"ssd:failing=fail", "ssd:capital=fail", "ssd:worn80=watch", "hdd:warn=watch",
                                        "ssd:SERIAL=ok", "ssd:toldOk=ok", "hdd:counted=ok", "hdd:uncounted=unknown",
                                        "waiting:USB=unknown", "none:Card=unknown"}));
    const std::vector<DiskHealthRow> rows = DiskHealthRow::rows(m);
    // Sorting moved the third drive to the front, and its row still carries that drive as its
    // source.
    EXPECT_EQ(rows[0].source, DiskHealthRow::Source(m.drives[2]));
    EXPECT_EQ(rows[8].source, DiskHealthRow::Source(DiskHealthRow::Waiting{}));
    EXPECT_EQ(rows[9].source, DiskHealthRow::Source(DiskHealthRow::NoSMART{}));

    // Two drives without an identity and with one name share their row id.
    RemoteMonitor twins;
    twins.drives = {drive("Same", 1), drive("Same", 2)};
    const auto twinRows = DiskHealthRow::rows(twins);
    EXPECT_EQ(twinRows[0].id, twinRows[1].id);
}

TEST(DiskHealthRow, WorstCountsUnknownAboveOk) {
    auto row = [](Verdict v) { return DiskHealthRow{"id", "n", v, std::nullopt, DiskHealthRow::Waiting{}}; };
    EXPECT_EQ(DiskHealthRow::worst({}), std::nullopt);
    EXPECT_EQ(DiskHealthRow::rows(RemoteMonitor{}).size(), 0u);
    // The ranking here differs from the row order above: unknown is listed after ok, yet it beats
    // ok as the worst verdict, and watch beats unknown.
    EXPECT_EQ(DiskHealthRow::worst({row(Verdict::ok), row(Verdict::unknown), row(Verdict::ok)}), Verdict::unknown);
    EXPECT_EQ(DiskHealthRow::worst({row(Verdict::ok), row(Verdict::unknown), row(Verdict::watch)}), Verdict::watch);
    EXPECT_EQ(DiskHealthRow::worst({row(Verdict::watch), row(Verdict::fail)}), Verdict::fail);
    EXPECT_EQ(DiskHealthRow::worst({row(Verdict::ok)}), Verdict::ok);
}

TEST(DiskTroubleLine, FailWinsElseWatch) {
    auto line = [](std::vector<std::string> levels) {
        std::vector<RemoteDiskTrouble> list;
        for (auto& l : levels) list.push_back({"id", "n", l, ""});
        return DiskTroubleLine::level(list);
    };
    EXPECT_EQ(DiskTroubleLine::level(std::nullopt), std::nullopt);
    EXPECT_EQ(line({}), std::nullopt);
    EXPECT_EQ(line({"watch", "fail"}), "fail");
    // Only the exact lower-case "fail" gives fail; a list holding just "Fail" falls to watch
    // instead of being ignored.
    EXPECT_EQ(line({"Fail"}), "watch");
    EXPECT_EQ(line({"watch"}), "watch");
}

}  // namespace
}  // namespace diskHealthRowTest
