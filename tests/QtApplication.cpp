// One application object for each windowed test program, on the offscreen platform so
// that widgets paint without a display. The application font is fixed, so measured
// text sizes do not depend on the machine's settings. The program has a home of its own
// beside its data folders: what the monitor runs (the owner's login shell asked where a
// tool is) neither reads the user's profile nor waits on what it does.

#include "TavrinDesign/ControlStyle.hpp"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* data = std::getenv("XDG_DATA_HOME"))
            ::setenv("HOME", (std::filesystem::path(data).parent_path() / "home").c_str(), 1);
        if (qEnvironmentVariableIsEmpty("TAVRIN_TESTS_ON_DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tavrin-tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        // Controls are drawn as the application draws them.
        TavrinDesign::useControlStyle(*application_);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
