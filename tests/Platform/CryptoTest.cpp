/*
 * Compares the keyed and plain hashes with published vectors, mostly written in Base64 because the
 * functions return raw bytes.
 */
#include "Platform/Base64.hpp"
#include "Platform/Crypto.hpp"
#include "Platform/Signatures.hpp"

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
    // Secrets of different lengths are unequal, even when one is the tail of the other.
    EXPECT_FALSE(Crypto::sameSecret(one, one.substr(1)));
}

TEST(Crypto, Sha256InPiecesMatchesTheStandardVector) {
    // FIPS 180-2, "abc".
    EXPECT_EQ(Crypto::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // However the text is cut, the digest is that of the joined pieces, and an empty piece changes
    // nothing.
    Crypto::Sha256 pieces;
    pieces.add("a");
    pieces.add("");
    pieces.add("bc");
    const std::string digest = pieces.digest();
    // The same digest as the hex above: its first bytes, ba 78 16, are "ungW" in Base64.
    EXPECT_EQ(Base64::encoded(digest), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    EXPECT_EQ(digest, Crypto::sha256("abc"));
}

TEST(Crypto, Sha1MatchesTheStandardVectors) {
    // FIPS 180-2, "abc"; RFC 6455's example of a WebSocket upgrade's accept key.
    EXPECT_EQ(Base64::encoded(Crypto::sha1("abc")), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    EXPECT_EQ(Base64::encoded(Crypto::sha1("dGhlIHNhbXBsZSBub25jZQ==258EAFA5-E914-47DA-95CA-C5AB0DC85B11")),
              "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

}  // namespace

}  // namespace cryptoTest
