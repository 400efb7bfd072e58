// One application object for the program's tests: the session-bus objects they put up
// answer while a test waits in the event loop.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CoreApplication : public ::testing::Environment {
public:
    void SetUp() override {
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
