#pragma once
// A stand-in smartctl: a shell script that answers for each disk what the test put beside
// it (<disk>.json, exit status <disk>.status, seconds to sleep first <disk>.sleep), writes
// its arguments to "calls", its environment to "env" and its pid to <disk>.pid. Also the JSON
// that smartctl gives for an ATA disk behind a bridge that passes commands through.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SmartctlFake {
    std::filesystem::path folder;

    std::filesystem::path program() const { return folder / "smartctl"; }

    // Writes the script; it finds its folder by absolute path, as it runs with no PATH.
    void write() const {
        std::filesystem::create_directories(folder);
        const std::string dir = folder.string();
        std::ofstream(program()) << "#!/bin/sh\n"
                                    "dir='" << dir << "'\n"
                                    "for a; do disk=${a##*/}; done\n"
                                    "echo \"$*\" >> \"$dir/calls\"\n"
                                    "/usr/bin/env > \"$dir/env\"\n"
                                    "echo $$ > \"$dir/$disk.pid\"\n"
                                    "[ -f \"$dir/$disk.sleep\" ] && /bin/sleep \"$(/bin/cat \"$dir/$disk.sleep\")\"\n"
                                    "/bin/cat \"$dir/$disk.json\" 2>/dev/null\n"
                                    "exit \"$(/bin/cat \"$dir/$disk.status\" 2>/dev/null || echo 0)\"\n";
        std::filesystem::permissions(program(), std::filesystem::perms(0755));
    }

    void answer(const std::string& disk, const std::string& json, int status = 0) const {
        std::ofstream(folder / (disk + ".json")) << json;
        std::ofstream(folder / (disk + ".status")) << status;
    }
    void sleepFirst(const std::string& disk, int seconds) const { std::ofstream(folder / (disk + ".sleep")) << seconds; }

    // Every call's arguments, one line each.
    std::vector<std::string> calls() const {
        std::ifstream in(folder / "calls");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string environment() const {
        std::ifstream in(folder / "env");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int pid(const std::string& disk) const {
        std::ifstream in(folder / (disk + ".pid"));
        int pid = 0;
        in >> pid;
        return pid;
    }

    // smartctl's JSON: exit status, overall status when given, attribute table when given
    // (ID and raw value), pretty-printed as smartctl does.
    static std::string json(int exitStatus, std::optional<bool> passed,
                            std::optional<std::vector<std::pair<int, std::uint64_t>>> table) {
        nlohmann::json root{{"json_format_version", {1, 0}},
                            {"smartctl", {{"version", {7, 3}}, {"exit_status", exitStatus}}},
                            {"device", {{"name", "/dev/sdb"}, {"type", "sat"}, {"protocol", "ATA"}}},
                            {"model_name", "WDC WD40EDAZ-11SLVB0"}};
        if (passed) root["smart_status"] = {{"passed", *passed}};
        if (table) {
            nlohmann::json entries = nlohmann::json::array();
            for (const auto& [id, raw] : *table)
                entries.push_back({{"id", id},
                                   {"name", "Attribute_" + std::to_string(id)},
                                   {"value", 100},
                                   {"worst", 100},
                                   {"thresh", 0},
                                   {"flags", {{"value", 50}, {"string", "-O--CK "}}},
                                   {"raw", {{"value", raw}, {"string", std::to_string(raw)}}}});
            root["ata_smart_attributes"] = {{"revision", 16}, {"table", entries}};
        }
        return root.dump(2);
    }
};
