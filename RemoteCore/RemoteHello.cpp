#include "RemoteCore/RemoteHello.hpp"

#include "VantorCore/Json/JsonCoding.hpp"

namespace Remote {

bool withinJsonBounds(std::string_view text, std::size_t depth, std::size_t values) {
    std::size_t nesting = 0, count = 1;
    bool inText = false, escaped = false;
    for (char c : text) {
        if (inText) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inText = false;
            continue;
        }
        switch (c) {
        case '"': inText = true; break;
        case '[':
        case '{':
            if (++nesting > depth) return false;
            break;
        case ']':
        case '}':
            if (nesting > 0) --nesting;
            break;
        case ',':
        case ':':
            if (++count > values) return false;
            break;
        default: break;
        }
    }
    return true;
}

std::optional<std::string> RemoteHello::encoded() const { return Json::toJson(*this, Json::Form::store); }

std::optional<RemoteHello> RemoteHello::decoded(std::string_view bytes) {
    if (!withinJsonBounds(bytes)) return std::nullopt;
    return Json::fromJson<RemoteHello>(bytes, Json::Form::store);
}

}  // namespace Remote
