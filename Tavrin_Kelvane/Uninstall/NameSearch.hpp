#pragma once
// A search of many names for a text they contain as the locale's collation sees it at
// secondary strength: letter case ignored, accents counted (as Text::localeContains
// answers for one pair). The names' collation elements are worked out once, so a search
// per keystroke compares numbers only. A match does not end inside a letter's accents.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NameSearch {
public:
    explicit NameSearch(const std::vector<std::string>& names);
    ~NameSearch();
    NameSearch(NameSearch&&) noexcept;
    NameSearch& operator=(NameSearch&&) noexcept;

    // Whether the name at `index` contains `part`; an empty part is contained in nothing.
    bool contains(std::size_t index, std::string_view part) const;
    // The indices of the names that contain `part`, in order.
    std::vector<std::size_t> matching(std::string_view part) const;

    std::size_t size() const { return names_.size(); }

private:
    using Elements = std::vector<std::uint32_t>;
    Elements elementsOf(std::string_view text) const;
    static bool holds(const Elements& name, const Elements& part);

    struct Rules;
    std::unique_ptr<Rules> rules_;  // the collation, kept for the queries
    std::vector<Elements> names_;
};
