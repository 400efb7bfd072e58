#include "Platform/UnixAddress.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace unixAddressTest {
namespace {

// A path that fits is named whole; one a byte too long is refused, never cut to a
// shorter path that would name another file.
TEST(UnixAddress, APathIsNamedWholeOrNotAtAll) {
    const std::size_t room = sizeof(sockaddr_un::sun_path) - 1;
    struct Case {
        std::string path;
        bool fits;
    } cases[] = {
        {"/run/user/1000/TavrinVantor/term.sock", true},
        {"/" + std::string(room - 1, 'a'), true},
        {"/" + std::string(room, 'a'), false},
        {"/" + std::string(300, 'a'), false},
    };
    for (const Case& c : cases) {
        const std::optional<sockaddr_un> address = unixAddress(c.path);
        ASSERT_EQ(address.has_value(), c.fits) << c.path.size();
        if (!address) continue;
        EXPECT_EQ(address->sun_family, AF_UNIX);
        EXPECT_EQ(std::string(address->sun_path), c.path);
    }
}

}  // namespace
}  // namespace unixAddressTest
