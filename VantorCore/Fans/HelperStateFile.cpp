/*
 * Reads and writes the helper's holdings as a JSON document tied to one boot. load returns
 * holdings that already carry the current boot id, so a later save files them under this boot even
 * if the old content was discarded. The key names in load and save have to match.
 */
#include "VantorCore/Fans/HelperStateFile.hpp"

#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"

#include <nlohmann/json.hpp>

namespace HelperStateFile {

std::string bootId(const std::filesystem::path& procRoot) {
    return TextFile::readTrimmed(procRoot / "sys/kernel/random/boot_id").value_or("");
}

HelperHoldings load(const std::filesystem::path& file, const std::string& bootId) {
    HelperHoldings holdings;
    holdings.bootId = bootId;
    std::optional<std::string> text = Files::read(file);
    if (!text) return holdings;
    // With exceptions off, broken JSON gives a discarded value, which is not an object and so
    // fails the next test.
    const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
    // An empty id means the boot is unknown. Without the last test, a file saved under an empty id
    // would match any other unknown boot.
    if (!document.is_object() || document.value("bootId", std::string()) != bootId || bootId.empty()) return holdings;
    try {
        for (const nlohmann::json& fan : document.value("fans", nlohmann::json::array())) {
            TakenFan taken{fan.at("chip").get<std::string>(), fan.at("channel").get<int>(), std::nullopt};
            // save writes null for a fan without a previous value; null is not an integer, so it
            // comes back as nothing.
            if (fan.contains("previous") && fan["previous"].is_number_integer())
                taken.previous = fan["previous"].get<long long>();
            holdings.fans.push_back(std::move(taken));
        }
        for (const nlohmann::json& held : document.value("limited", nlohmann::json::array()))
            holdings.limited.push_back({held.at("pid").get<std::int32_t>(), held.at("startTicks").get<std::uint64_t>(),
                                        held.at("cgroup").get<std::string>()});
    } catch (const nlohmann::json::exception&) {
        // A damaged entry: what could be read is kept, the rest is lost with it.
    }
    return holdings;
}

bool save(const std::filesystem::path& file, const HelperHoldings& holdings) {
    nlohmann::json fans = nlohmann::json::array();
    for (const TakenFan& fan : holdings.fans)
        fans.push_back({{"chip", fan.chip},
                        {"channel", fan.channel},
                        {"previous", fan.previous ? nlohmann::json(*fan.previous) : nlohmann::json()}});
    nlohmann::json limited = nlohmann::json::array();
    for (const HeldCeiling& held : holdings.limited)
        limited.push_back({{"pid", held.pid}, {"startTicks", held.startTicks}, {"cgroup", held.cgroup}});
    const nlohmann::json document{{"bootId", holdings.bootId}, {"fans", fans}, {"limited", limited}};
    if (!file.parent_path().empty()) Files::createDirectories(file.parent_path(), 0700);
    // The replace handler swaps invalid UTF-8 for a substitute character, where the default
    // handler would throw and stop the save.
    return Files::writeAtomically(file, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                                  0600);
}

}  // namespace HelperStateFile
