#pragma once
// Fixture snapshots and golden answers of the compact answers' tests.

#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace CompactFixtures {

inline const std::filesystem::path folder = std::filesystem::path(TAVRIN_FIXTURES) / "compact";

// A fixture file's content; fails the test when it cannot be read.
inline std::string text(const std::string& name) {
    std::optional<std::string> content = Files::read(folder / name);
    if (!content) ADD_FAILURE() << "missing fixture " << name;
    std::string out = content.value_or("");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A record decoded from a fixture in the store form.
template <class T> T record(const std::string& name) { return Json::fromJsonOrThrow<T>(text(name), Json::Form::store); }

}  // namespace CompactFixtures
