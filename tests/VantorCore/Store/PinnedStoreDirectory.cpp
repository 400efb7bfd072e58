// The data directory is resolved once per process. It is resolved here, before the first
// test, while TAVVAN_STORE_DIR names the program's fresh folder (TestMain.cpp): a test that
// points the variable elsewhere for the programs it starts must not move every later test's
// store out of the folder that is emptied before each test.

#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

namespace pinnedStoreDirectory {
namespace {

class PinStoreDirectory : public ::testing::Environment {
public:
    void SetUp() override { VantorStore::directory(); }
};

[[maybe_unused]] ::testing::Environment* const pinned = ::testing::AddGlobalTestEnvironment(new PinStoreDirectory);

}  // namespace
}  // namespace pinnedStoreDirectory
