/*
 * Checks which session titles Term::quilloAddress turns into an address: the lower-case word
 * quillo, one space, then one piece or two joined by a slash.
 */
#include "TermCore/Host/QuilloAddress.hpp"

#include <gtest/gtest.h>

namespace quilloAddressTest {
namespace {

TEST(QuilloAddress, OnlyATitleOfOneOrTwoWellFormedPiecesNamesATerminal) {
    struct Case {
        const char* title;
        std::optional<std::string> address;
    };
    // An absent address means the title names no terminal. Empty pieces, a third piece, an inner
    // space and the byte 0xff, which never occurs in UTF-8, are refused.
    const Case cases[] = {
        {"quillo main/3", "main/3"},
        {"quillo build", "build"},
        {"quillo wörk-ёлка_1.2/9", "wörk-ёлка_1.2/9"},
        {"quillo a\xcc\x81/x", "a\xcc\x81/x"},  // a combining mark counts as a letter's part
        {"quillo a/b/c", std::nullopt},
        {"quillo /a", std::nullopt},
        {"quillo a/", std::nullopt},
        {"quillo a b", std::nullopt},
        {"quillo ", std::nullopt},
        {"quillo a/b$", std::nullopt},
        {"quillo a\xff", std::nullopt},
        {"Quillo main/3", std::nullopt},
        {"main/3", std::nullopt},
    };
    for (const Case& c : cases) {
        Term::TermSessionInfo info;
        info.title = c.title;
        EXPECT_EQ(Term::quilloAddress(info), c.address) << c.title;
    }
}

}  // namespace
}  // namespace quilloAddressTest
