// Every test program runs with its own data, configuration and cache folders under a
// fresh temporary folder, so no test can touch the user's real ones; every test finds
// them empty (FreshStatePerTest.hpp).

#include "FreshStatePerTest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    char pattern[] = "/tmp/tavrin-tests-XXXXXX";
    const char* root = ::mkdtemp(pattern);
    if (root == nullptr) return 1;
    std::string base = root;
    ::setenv("TAVVAN_STORE_DIR", (base + "/store").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStatePerTest(base));
    int status = RUN_ALL_TESTS();
    FreshStatePerTest::emptyFolder(base);
    std::error_code ignored;
    std::filesystem::remove(base, ignored);
    return status;
}
