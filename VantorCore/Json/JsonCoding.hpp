#pragma once
// Generic encoding and decoding of the system's records.
//
// A record lists its members once, for both directions:
//
//     struct Thing {
//         std::string name;
//         std::optional<Date> since;
//         template <class Io, class Self> static void fields(Io& io, Self& self) {
//             io("name", self.name)("since", self.since);
//         }
//     };
//
// Absent optionals are left out; on reading a missing or null member is absent, a
// missing required member fails the whole value and unknown members are ignored.
// A type that needs its own JSON shape (an enumeration written as text, say) provides
// `void jsonEncode(Json::Writer&, const T&)` and `void jsonDecode(const Json::Value&, T&)`
// next to it instead.

#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Json/JsonWriter.hpp"

#include <concepts>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Json {

template <class T> void encode(Writer& w, const T& value);
template <class T> void decode(const Value& v, T& out);

namespace detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsSet : std::false_type {};
template <class T> struct IsSet<std::set<T>> : std::true_type {};
template <class T> struct IsTextTable : std::false_type {};
template <class T> struct IsTextTable<std::map<std::string, T>> : std::true_type {};
template <class T> struct IsPidTable : std::false_type {};
template <class T> struct IsPidTable<std::map<std::int32_t, T>> : std::true_type {};

struct FieldWriter {
    Writer& w;
    template <class T> FieldWriter& operator()(std::string_view key, const T& value) {
        if constexpr (IsOptional<T>::value) {
            if (!value) return *this;
        }
        w.key(key);
        encode(w, value);
        return *this;
    }
};

struct FieldReader {
    const Value& object;
    template <class T> FieldReader& operator()(std::string_view key, T& out) {
        std::optional<Value> m = object.member(key);
        if constexpr (IsOptional<T>::value) {
            if (!m || m->isNull()) {
                out.reset();
            } else {
                typename T::value_type inner{};
                decode(*m, inner);
                out = std::move(inner);
            }
        } else {
            if (!m) throw JsonError("missing member \"" + std::string(key) + "\"");
            decode(*m, out);
        }
        return *this;
    }
};

template <class T>
concept Record = requires(FieldWriter& fw, FieldReader& fr, const T& c, T& m) {
    T::fields(fw, c);
    T::fields(fr, m);
};

template <class T>
concept CustomCoded = requires(Writer& w, const Value& v, const T& c, T& m) {
    jsonEncode(w, c);
    jsonDecode(v, m);
};

}  // namespace detail

template <class T> void encode(Writer& w, const T& value) {
    if constexpr (detail::Record<T>) {
        w.beginObject();
        detail::FieldWriter fw{w};
        T::fields(fw, value);
        w.endObject();
    } else if constexpr (detail::CustomCoded<T>) {
        jsonEncode(w, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.boolean(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        w.integer(value);
    } else if constexpr (std::is_integral_v<T>) {
        w.unsignedInteger(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        w.real(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.text(value);
    } else if constexpr (std::is_same_v<T, Date>) {
        w.date(value);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (value) encode(w, *value); else w.null();
    } else if constexpr (detail::IsVector<T>::value || detail::IsSet<T>::value) {
        // A set is an array of its members.
        w.beginArray();
        for (const auto& e : value) encode(w, e);
        w.endArray();
    } else if constexpr (detail::IsTextTable<T>::value) {
        w.beginObject();
        for (const auto& [k, v] : value) {
            w.key(k);
            encode(w, v);
        }
        w.endObject();
    } else if constexpr (detail::IsPidTable<T>::value) {
        // Tables keyed by process id: a flat array alternating key and value.
        w.beginArray();
        for (const auto& [k, v] : value) {
            w.integer(k);
            encode(w, v);
        }
        w.endArray();
    } else {
        static_assert(sizeof(T) == 0, "no JSON coding for this type");
    }
}

template <class T> void decode(const Value& v, T& out) {
    if constexpr (detail::Record<T>) {
        if (!v.isObject()) throw JsonError("expected an object");
        detail::FieldReader fr{v};
        T::fields(fr, out);
    } else if constexpr (detail::CustomCoded<T>) {
        jsonDecode(v, out);
    } else if constexpr (std::is_same_v<T, bool>) {
        out = v.asBool();
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        std::int64_t i = v.asInteger();
        if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) throw JsonError("integer out of range");
        out = static_cast<T>(i);
    } else if constexpr (std::is_integral_v<T>) {
        std::uint64_t u = v.asUnsigned();
        if (u > std::numeric_limits<T>::max()) throw JsonError("integer out of range");
        out = static_cast<T>(u);
    } else if constexpr (std::is_floating_point_v<T>) {
        out = static_cast<T>(v.asReal());
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = v.asText();
    } else if constexpr (std::is_same_v<T, Date>) {
        out = v.asDate();
    } else if constexpr (detail::IsOptional<T>::value) {
        if (v.isNull()) {
            out.reset();
        } else {
            typename T::value_type inner{};
            decode(v, inner);
            out = std::move(inner);
        }
    } else if constexpr (detail::IsVector<T>::value || detail::IsSet<T>::value) {
        out.clear();
        for (const Value& e : v.elements()) {
            typename T::value_type item{};
            decode(e, item);
            out.insert(out.end(), std::move(item));
        }
    } else if constexpr (detail::IsTextTable<T>::value) {
        out.clear();
        for (const auto& [k, e] : v.members()) decode(e, out[k]);
    } else if constexpr (detail::IsPidTable<T>::value) {
        out.clear();
        std::vector<Value> items = v.elements();
        if (items.size() % 2 != 0) throw JsonError("a keyed table needs key and value pairs");
        for (size_t i = 0; i < items.size(); i += 2) {
            std::int32_t key = 0;
            decode(items[i], key);
            decode(items[i + 1], out[key]);
        }
    } else {
        static_assert(sizeof(T) == 0, "no JSON coding for this type");
    }
}

// The value as JSON text in `form`; nothing when it holds a non-finite number.
template <class T> std::optional<std::string> toJson(const T& value, Form form, bool pretty = false) {
    Writer w(form);
    encode(w, value);
    return w.finish(pretty);
}

// Decodes a whole document; throws JsonError when it does not decode as T.
template <class T> T fromJsonOrThrow(std::string_view text, Form form) {
    T out{};
    decode(Value::parse(text, form), out);
    return out;
}

// Decodes a whole document; nothing when it does not decode as T.
template <class T> std::optional<T> fromJson(std::string_view text, Form form) {
    try {
        return fromJsonOrThrow<T>(text, form);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

}  // namespace Json
