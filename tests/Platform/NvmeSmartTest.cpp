/*
 * Reads a health log from paths that are no controller, where the result must be empty, and from
 * /dev/nvme0 where that exists, where it must be one whole page.
 */
#include "Platform/NvmeSmart.hpp"

#include "TestFolder.hpp"
#include "Platform/Files.hpp"

#include <gtest/gtest.h>

TEST(NvmeSmart, AnythingButAControllerGivesNothing) {
    TestFolder folder;
    ASSERT_TRUE(Files::writeAtomically(folder / "nvme0", std::string(512, '\0')));
    EXPECT_FALSE(NvmeSmart::readHealthLog(folder / "nvme0"));    // a regular file
    EXPECT_FALSE(NvmeSmart::readHealthLog(folder / "missing"));
    EXPECT_FALSE(NvmeSmart::readHealthLog(folder.path()));       // a folder
    EXPECT_FALSE(NvmeSmart::readHealthLog("/dev/null"));         // a device that is no controller
}

TEST(NvmeSmart, ReadsARealControllerWhenThereIsOne) {
    if (!Files::exists("/dev/nvme0")) GTEST_SKIP() << "no NVMe controller";
    auto page = NvmeSmart::readHealthLog("/dev/nvme0");
    // Lack of privilege shows only as an empty result, so such a run skips instead of failing.
    if (!page) GTEST_SKIP() << "the controller cannot be read without privilege";
    EXPECT_EQ(page->size(), NvmeSmart::pageSize);
}
