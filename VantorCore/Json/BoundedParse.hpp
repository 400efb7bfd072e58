#pragma once
// Parsing JSON that comes from outside: the tool server's requests, the agent hook's
// events, the settings files the assistants write, the messages of paired devices and of
// the session host. Nesting is cut while the text is parsed, before anything deeper is
// built, so that no code walking a tree recursively (a copy, a comparison, a dump) meets
// one deep enough to exhaust its stack. Every reader of outside JSON goes through here.
// The nlohmann header comes with this one: include it only where that header is used.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace Json {

// How far a document may go: levels of nesting (the top object or array is level 1),
// and values in all (each scalar, array and object; keys are not counted).
struct Bounds {
    int depth = 64;
    std::size_t values = std::numeric_limits<std::size_t>::max();
};

// The bounds of the wire form, whose peers are paired devices and the session host.
inline constexpr Bounds wireBounds{64, 1'000'000};

// A SAX handler that hands each event of a parse on to `Inner` while the document stays
// inside `bounds`, and stops the parse at the first event beyond them.
template <class Inner> class BoundedEvents {
public:
    using json = nlohmann::json;

    BoundedEvents(Inner& inner, Bounds bounds) : inner_(inner), bounds_(bounds) {}

    // True when the parse stopped at the bounds rather than at malformed text.
    bool beyondBounds() const { return beyond_; }
    // Why the parse stopped: the bound passed, or the parser's words for malformed text;
    // empty while it goes on.
    const std::string& error() const { return error_; }

    bool null() { return counted() && inner_.null(); }
    bool boolean(bool value) { return counted() && inner_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return counted() && inner_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return counted() && inner_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return counted() && inner_.number_float(value, text);
    }
    bool string(json::string_t& value) { return counted() && inner_.string(value); }
    bool binary(json::binary_t& value) { return counted() && inner_.binary(value); }
    bool start_object(std::size_t size) { return entered() && inner_.start_object(size); }
    bool end_object() {
        --depth_;
        return inner_.end_object();
    }
    bool start_array(std::size_t size) { return entered() && inner_.start_array(size); }
    bool end_array() {
        --depth_;
        return inner_.end_array();
    }
    bool key(json::string_t& key) { return inner_.key(key); }
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& failure) {
        error_ = failure.what();
        return inner_.parse_error(at, token, failure);
    }

private:
    bool counted() {
        if (++values_ <= bounds_.values) return true;
        return stopped("more than " + std::to_string(bounds_.values) + " values");
    }
    bool entered() {
        if (++depth_ <= bounds_.depth) return counted();
        return stopped("nested deeper than " + std::to_string(bounds_.depth) + " levels");
    }
    bool stopped(std::string why) {
        beyond_ = true;
        error_ = std::move(why);
        return false;
    }

    Inner& inner_;
    Bounds bounds_;
    int depth_ = 0;
    std::size_t values_ = 0;
    bool beyond_ = false;
    std::string error_;
};

// What a bounded parse found: the document, or why there is none.
struct Parsed {
    enum class Outcome { read, malformed, beyondBounds };
    Outcome outcome = Outcome::malformed;
    // Discarded unless read.
    nlohmann::json document = nlohmann::json(nlohmann::json::value_t::discarded);
    // Why it was not read: the bound passed, or the parser's words.
    std::string reason;

    bool read() const { return outcome == Outcome::read; }
};

// The whole of `text` as one document within `bounds`. Malformed text and text beyond the
// bounds give no document (their outcome tells which); nothing deeper than the bounds is
// ever built.
Parsed parseBounded(std::string_view text, Bounds bounds = {});

// The document in `text` when it is read whole within `bounds`, else a discarded value
// (is_discarded()), as nlohmann's own parse without exceptions gives for malformed text.
nlohmann::json parsedOrDiscarded(std::string_view text, Bounds bounds = {});

}  // namespace Json
