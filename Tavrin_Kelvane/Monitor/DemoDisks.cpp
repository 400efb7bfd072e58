/*
 * Builds fixed sample disks and adds them to a render's readings, each picked to show a different
 * state. requested() decides from a text value whether they are wanted, and add() fills the lists,
 * creating those that do not exist yet.
 */
#include "Tavrin_Kelvane/Monitor/DemoDisks.hpp"

#include <chrono>
#include <cstring>

namespace DemoDisks {

namespace {

// Only the id and the raw value vary; the other fields are the same in every row.
std::vector<HDDHealth::ATAAttribute> attributes(std::initializer_list<std::pair<std::uint8_t, std::uint64_t>> raws) {
    std::vector<HDDHealth::ATAAttribute> table;
    for (const auto& [id, raw] : raws) table.push_back({id, 0x0032, 100, 100, raw});
    return table;
}

}  // namespace

// Null, as for an unset variable, counts as no, and so do "true" and "01".
bool requested(const char* value) { return value != nullptr && std::strcmp(value, "1") == 0; }

void add(MonitorExtras& extras, Date now) {
    if (!extras.hdds) extras.hdds.emplace();
    std::vector<HDDHealth>& hdds = *extras.hdds;
    // Dated 86,400 seconds, one day, before `now`, while the other two are current.
    HDDHealth myBook = HDDHealth::make(std::nullopt, "WD My Book 25EE", true,
                                       attributes({{5, 8}, {197, 2}, {194, 47}, {9, 31204}, {12, 410}}),
                                       now - std::chrono::seconds(86'400));
    // Below the raw value 8 of attribute 5, so the count reads as grown by five.
    myBook.reallocatedBefore = 3;
    HDDHealth elements = HDDHealth::make(std::nullopt, "WD Elements 25A3", true,
                                         attributes({{5, 0}, {199, 14}, {194, 41}, {9, 8800}, {12, 95}}), now);
    // Likewise 9 before against 14 now.
    elements.crcErrorsBefore = 9;
    HDDHealth easystore = HDDHealth::make(std::nullopt, "WD easystore 25FB", std::nullopt,
                                          attributes({{5, 0}, {197, 0}, {198, 0}, {194, 38}}), now);
    hdds.push_back(std::move(myBook));
    hdds.push_back(std::move(elements));
    hdds.push_back(std::move(easystore));
    // Replaces any waiting list, whereas the other two lists are extended.
    extras.hddsWaiting = std::vector<std::string>{"WD Elements 25A2"};
    if (!extras.noSMART) extras.noSMART.emplace();
    extras.noSMART->push_back("Samsung Portable SSD T7");
}

}  // namespace DemoDisks
