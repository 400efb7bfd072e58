/*
 * Walks one book through a fixed run of calls: begin fills the single slot and returns a rising
 * number, while finish, take and clear each empty it. The steps share that book, so each expected
 * number depends on the calls before it. A separate table checks which error texts count as
 * answers to a create or open request.
 */
#include "RemoteCore/Wire/CreationBook.hpp"
#include "RemoteCore/Wire/CreationError.hpp"

#include <gtest/gtest.h>

#include <string>

namespace creationBookTest {
namespace {

TEST(CreationBook, KeepsOneCreationInFlightAndNeverReusesANumber) {
    CreationBook<std::string> book;
    EXPECT_FALSE(book.busy());
    EXPECT_EQ(book.begin("first"), 1);
    EXPECT_TRUE(book.busy());
    // The refused begin neither replaces the held ticket nor uses up a number: the next accepted
    // one gets 2.
    EXPECT_EQ(book.begin("second"), std::nullopt);
    EXPECT_EQ(book.pending->ticket, "first");

    EXPECT_FALSE(book.finish(2));
    EXPECT_TRUE(book.busy());
    EXPECT_TRUE(book.finish(1));
    EXPECT_FALSE(book.busy());
    EXPECT_FALSE(book.finish(1));

    EXPECT_EQ(book.begin("third"), 2);
    EXPECT_EQ(book.take(), "third");
    EXPECT_EQ(book.take(), std::nullopt);

    EXPECT_EQ(book.begin("fourth"), 3);
    book.clear();
    EXPECT_FALSE(book.busy());
    EXPECT_EQ(book.begin("fifth"), 4);
}

TEST(CreationError, TellsCreateAndOpenAnswersFromOthers) {
    struct Case {
        std::string_view text;
        bool creation;
    } cases[] = {
        {CreationError::hostNotConnected, true},
        {"create: anything", true},
        {"quillo: the request could not be read", true},
        {"no such quillo terminal", true},
        {"unknown op vantor.quillo.open", true},
        {"unknown op vantor.quillo.new", true},
        {"quillo kill: this quillo terminal has already ended", false},
        {"unknown op vantor.quillo.kill", false},
        {"unknown op vantor.status", false},
        {"no such quillo terminal ", false},
        {"", false},
    };
    // The text without a prefix must match whole, so a trailing space turns "no such quillo
    // terminal" into a non-match.
    for (const Case& c : cases) EXPECT_EQ(CreationError::isCreationError(c.text), c.creation) << c.text;
}

}  // namespace
}  // namespace creationBookTest
