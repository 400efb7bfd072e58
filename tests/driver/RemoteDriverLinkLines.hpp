#pragma once
// JSON lines on standard output, one whole line at a time.

#include <nlohmann/json.hpp>

#include <iostream>
#include <mutex>

inline void emitLine(const nlohmann::json& event) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cout << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}
