#include "Platform/Base64.hpp"
#include "Platform/Crypto.hpp"

#include <gtest/gtest.h>

namespace cryptoTest {

namespace {

TEST(Crypto, HmacSha256MatchesTheStandardVectors) {
    // RFC 4231, test cases 1 and 2.
    std::string one = Crypto::hmacSha256(std::string(20, '\x0b'), "Hi There");
    EXPECT_EQ(Base64::encoded(one), "sDRMYdjbOFNcqK/OrwvxK4gdwgDJgz2nJuk3bC4yz/c=");
    std::string two = Crypto::hmacSha256("Jefe", "what do ya want for nothing?");
    EXPECT_EQ(Base64::encoded(two), "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
    EXPECT_TRUE(Crypto::sameSecret(one, one));
    EXPECT_FALSE(Crypto::sameSecret(one, two));
    EXPECT_FALSE(Crypto::sameSecret(one, one.substr(1)));
}

}  // namespace

}  // namespace cryptoTest
