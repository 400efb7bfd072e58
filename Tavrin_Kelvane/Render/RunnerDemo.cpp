/*
 * Builds fixed sample records tied together by id strings: the same "air" stands in the paired
 * Macs, the offers and the list of ids, so an id changed in one place must change in the others.
 */
#include "Tavrin_Kelvane/Render/RunnerDemo.hpp"

namespace Render::RunnerDemo {

std::vector<RunnersSettingsView::Paired> macs() {
    // Any four distinct 32-byte keys: each repeats a byte of its own.
    return {{"air", "MacBook Air", std::string(32, '\x11')},
            {"studio", "Mac Studio", std::string(32, '\x22')},
            {"pro", "MacBook Pro", std::string(32, '\x33')},
            {"new", "iMac", std::string(32, '\x44')}};
}

std::vector<RunnerOffer> offers(Date seen) {
    // Only the free Mac carries a number; the other two hold nullopt.
    return {{"air", "MacBook Air", true, {}, seen, "free", 6144},
            {"studio", "Mac Studio", false, {}, seen, "inUse", std::nullopt},
            {"pro", "MacBook Pro", false, {}, seen, "off", std::nullopt}};
}

RunnersSettingsView::Demo off() { return {false, {}, {macs().front()}, {}}; }

// "new" is paired and listed but has no entry among the offers, so this picture also covers a Mac
// without one.
RunnersSettingsView::Demo lending(Date seen) {
    return {true, {"air", "studio", "pro", "new"}, macs(), offers(seen)};
}

RunnersSettingsView::Demo none() { return {true, {}, {}, {}}; }

}  // namespace Render::RunnerDemo
