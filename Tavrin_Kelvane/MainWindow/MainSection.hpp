#pragma once
// The sections of the main window, in the order of its sidebar, each with its raw value
// (as stored under "mainSection" and named in requests), its title, its symbol and the
// sidebar group it stands in.

#include <optional>
#include <string>
#include <string_view>

enum class MainSection { overview, activity, power, queue, nettrail, cleanup, disk, move, updates, uninstall, terminal, macs, access };

// The sidebar's groups, in order; `top` stands at the head without a header.
enum class MainGroup { top, ai, storage, apps, tools, devices };

inline constexpr MainSection allMainSections[] = {
    MainSection::overview, MainSection::activity, MainSection::power,   MainSection::queue,     MainSection::nettrail,
    MainSection::cleanup,  MainSection::disk,     MainSection::move,    MainSection::updates,   MainSection::uninstall,
    MainSection::terminal, MainSection::macs,     MainSection::access};

inline constexpr MainGroup allMainGroups[] = {MainGroup::top,  MainGroup::ai,    MainGroup::storage,
                                              MainGroup::apps, MainGroup::tools, MainGroup::devices};

namespace MainSections {

std::string_view raw(MainSection section);
// Exactly the thirteen raw values; none for any other text.
std::optional<MainSection> fromRaw(std::string_view raw);
std::string_view title(MainSection section);
std::string_view symbol(MainSection section);
MainGroup group(MainSection section);
// The group's header; empty for `top`.
std::string_view groupTitle(MainGroup group);

}  // namespace MainSections
