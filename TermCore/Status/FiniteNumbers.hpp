#pragma once
// A record about to go to a paired device keeps only numbers JSON can carry: a number
// that is not finite becomes absent where the field is optional and 0 where it is
// required, in lists too, through every nested record.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace FiniteNumbers {

template <class T> void keep(T& value);

namespace detail {

struct Visitor {
    template <class T> Visitor& operator()(std::string_view, T& value) {
        keep(value);
        return *this;
    }
};

}  // namespace detail

template <class T> void keep(T& value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) value = 0;
    } else if constexpr (Json::detail::IsOptional<T>::value) {
        if (!value) return;
        if constexpr (std::is_floating_point_v<typename T::value_type>) {
            if (!std::isfinite(*value)) value.reset();
        } else {
            keep(*value);
        }
    } else if constexpr (Json::detail::IsVector<T>::value) {
        for (auto& item : value) keep(item);
    } else if constexpr (Json::detail::IsTextTable<T>::value) {
        for (auto& [key, item] : value) keep(item);
    } else if constexpr (requires(detail::Visitor& v, T& self) { T::fields(v, self); }) {
        detail::Visitor visitor;
        T::fields(visitor, value);
    }
}

}  // namespace FiniteNumbers
