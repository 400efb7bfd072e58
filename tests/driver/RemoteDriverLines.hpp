#pragma once
// The remote driver's output: one JSON line per event, written whole even when several threads
// report at once.

#include "VantorCore/Json/JsonWriter.hpp"

#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace RemoteDriverLines {

inline std::mutex& outputMutex() {
    static std::mutex mutex;
    return mutex;
}

// One JSON line of text members; an absent value is written as null.
inline void emit(const std::vector<std::pair<std::string, std::optional<std::string>>>& members) {
    Json::Writer w(Json::Form::store);
    w.beginObject();
    for (const auto& [key, value] : members) {
        w.key(key);
        if (value) w.text(*value);
        else w.null();
    }
    w.endObject();
    std::lock_guard lock(outputMutex());
    std::cout << w.finish().value_or("{}") << std::endl;
}

}  // namespace RemoteDriverLines
