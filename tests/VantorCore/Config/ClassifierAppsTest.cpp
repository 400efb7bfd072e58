#include "VantorCore/Config/Classifier.hpp"

#include <gtest/gtest.h>

namespace classifierAppsTest {

namespace {

// The desktop entries and install roots of the application-roots fixture tree.
std::shared_ptr<const AppRoots::Catalogue> fixtureCatalogue() {
    AppRoots::Places places;
    places.fileSystemRoot = TAVRIN_FIXTURES "/approots/root";
    places.procRoot = TAVRIN_FIXTURES "/approots/proc";
    places.applicationFolders = {"/usr/share/applications"};
    places.searchPath = {"/usr/local/bin", "/usr/bin"};
    return std::make_shared<const AppRoots::Catalogue>(places);
}

TEST(ClassifierApps, AProgramInAnApplicationsInstallRootIsTheOwnersApplication) {
    ProcessReading browser;
    browser.pid = 300;
    browser.ppid = 1;
    browser.uid = 1000;
    browser.name = "firefox";
    browser.path = "/usr/lib/firefox/firefox";
    ProcessMap table{{300, browser}};

    Classifier bare(VantorConfig::defaults(), table, 999, {}, 1000);
    EXPECT_EQ(bare.classify(browser).category, ProcessCategory::system);  // /usr/lib/ is the system's

    Classifier withApps(VantorConfig::defaults(), table, 999, {}, 1000);
    withApps.catalogue = fixtureCatalogue();
    EXPECT_EQ(withApps.classify(browser).category, ProcessCategory::userApp);

    // A /usr/lib program that no desktop entry starts stays the system's.
    ProcessReading daemon = browser;
    daemon.pid = 301;
    daemon.path = "/usr/lib/systemd/systemd-journald";
    EXPECT_EQ(withApps.classify(daemon).category, ProcessCategory::system);
}

}  // namespace

}  // namespace classifierAppsTest
