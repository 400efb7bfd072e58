#pragma once
// A hardware-monitoring tree with one chip of two PWM fans (1200–5700 rpm), for the fan
// engine and the helper.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

struct FanFixture {
    bool fan1Min = true;             // fan1_min present
    bool fan1Target = false;         // fan1_target present (the chip takes speeds)
    int fan1Enable = 2;
    int fan2Enable = 5;

    // Writes the tree under `sys` and answers the chip's folder.
    std::filesystem::path write(const std::filesystem::path& sys) const {
        const std::filesystem::path chip = sys / "class/hwmon/hwmon0";
        std::filesystem::create_directories(chip);
        put(chip / "name", "nct6775");
        put(chip / "fan1_input", "1200");
        if (fan1Min) put(chip / "fan1_min", "1200");
        put(chip / "fan1_max", "5700");
        if (fan1Target) put(chip / "fan1_target", "1200");
        put(chip / "pwm1", "60");
        put(chip / "pwm1_enable", std::to_string(fan1Enable));
        put(chip / "fan2_input", "2400");
        put(chip / "fan2_min", "1200");
        put(chip / "fan2_max", "5700");
        put(chip / "pwm2", "110");
        put(chip / "pwm2_enable", std::to_string(fan2Enable));
        return chip;
    }

    // Changed in place, as the kernel's attributes change (a link made by `full` goes).
    static void put(const std::filesystem::path& file, const std::string& text) {
        if (std::filesystem::is_symlink(file)) std::filesystem::remove(file);
        std::ofstream(file) << text << "\n";
    }

    static std::optional<std::string> get(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::string text;
        if (!(in >> text)) return std::nullopt;
        return text;
    }

    // The file replaced by a link to /dev/full: it opens, and every write fails.
    static void full(const std::filesystem::path& file) {
        std::filesystem::remove(file);
        std::filesystem::create_symlink("/dev/full", file);
    }
};
