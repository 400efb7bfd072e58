#pragma once
// Builds one JSON value piece by piece and writes it as text in one of the system's
// forms. Keys of every object come out sorted, whatever order they were given in, except
// in the wire form, which keeps them in the order given.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonForm.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Json {

class Writer {
public:
    explicit Writer(Form form);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Form form() const { return form_; }

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    // A non-finite number spoils the whole value: finish() then gives nothing.
    void real(double value);
    void text(std::string_view value);
    // Written as the form says: ISO text, seconds since 1970 or seconds since 2001.
    void date(Date value);

    void beginObject();
    // Names the member that the next value fills.
    void key(std::string_view name);
    void endObject();
    void beginArray();
    void endArray();

    // The finished text; nothing when a non-finite number was written. With `pretty`
    // the text is indented, one member or element per line.
    std::optional<std::string> finish(bool pretty = false) const;

private:
    struct Tree;
    Form form_;
    std::unique_ptr<Tree> tree_;
};

}  // namespace Json
