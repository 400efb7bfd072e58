#pragma once
// Value equality of records that list their members with `fields(io, self)`: members
// compared in order, texts up to canonical equivalence, numbers by value (a number that
// is not one equals nothing, itself included), optionals, lists and tables member by
// member, nested records by their own equality.
//
//     friend bool operator==(const Thing& a, const Thing& b) { return Json::sameRecord(a, b); }

#include "VantorCore/Text/CanonicalText.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Json {

template <class T> bool sameRecord(const T& a, const T& b);

namespace equalityDetail {

// Every overload is declared before any is defined, so that each finds the others.
template <class T> bool same(const T& a, const T& b);
template <class T> bool same(const std::optional<T>& a, const std::optional<T>& b);
template <class T> bool same(const std::vector<T>& a, const std::vector<T>& b);
template <class K, class V, class C> bool same(const std::map<K, V, C>& a, const std::map<K, V, C>& b);
bool same(const std::string& a, const std::string& b);

template <class T> bool same(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}

template <class T> bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

template <class K, class V, class C> bool same(const std::map<K, V, C>& a, const std::map<K, V, C>& b) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (!(x->first == y->first) || !same(x->second, y->second)) return false;
    }
    return true;
}

inline bool same(const std::string& a, const std::string& b) { return Text::canonicallyEqual(a, b); }

// Everything else by its own equality: numbers, dates, flags, nested records.
template <class T> bool same(const T& a, const T& b) { return a == b; }

// Takes the addresses of one record's members, in order.
struct Addresses {
    std::vector<const void*> of;
    template <class F> Addresses& operator()(std::string_view, const F& member) {
        of.push_back(&member);
        return *this;
    }
};

// Compares the other record's members, in the same order, with those addresses.
struct Comparison {
    const std::vector<const void*>& other;
    std::size_t next = 0;
    bool equal = true;
    template <class F> Comparison& operator()(std::string_view, const F& member) {
        if (equal) equal = same(member, *static_cast<const F*>(other[next]));
        ++next;
        return *this;
    }
};

}  // namespace equalityDetail

template <class T> bool sameRecord(const T& a, const T& b) {
    equalityDetail::Addresses addresses;
    T::fields(addresses, b);
    equalityDetail::Comparison comparison{addresses.of};
    T::fields(comparison, a);
    return comparison.equal;
}

}  // namespace Json
