// One application object for the program's tests: the session-bus objects they put up
// answer while a test waits in the event loop. The programs the tests start get a home of
// their own beside the data folders, so they neither read the user's profile (the owner's
// login shell asked where a tool is) nor wait on what it does.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

class CoreApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* data = std::getenv("XDG_DATA_HOME"))
            ::setenv("HOME", (std::filesystem::path(data).parent_path() / "home").c_str(), 1);
        static int argc = 1;
        static char name[] = "tavrin-kelvane-tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QCoreApplication> application_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new CoreApplication);

}  // namespace
