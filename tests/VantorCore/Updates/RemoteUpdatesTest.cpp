// What the app-update check of a paired device's page is run against: the store country
// of the default locale and this system's version from its kernel release.

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Updates/RemoteUpdates.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include <unicode/locid.h>

namespace remoteUpdatesTest {
namespace {

TEST(RemoteUpdates, TheStoreCountryIsTheDefaultLocalesRegionElseTheUS) {
    // The default locale belongs to the whole process, so it is kept here and put back after the
    // loop.
    const icu::Locale saved = icu::Locale::getDefault();
    // The region decides, not the language: de_AT gives AT. A locale without a region, such as fr,
    // gives US.
    for (const auto& [locale, country] : {std::pair{"ru_RU", "RU"}, std::pair{"he_IL", "IL"}, std::pair{"de_AT", "AT"},
                                          std::pair{"en", "US"}, std::pair{"fr", "US"}}) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        ASSERT_TRUE(U_SUCCESS(status)) << locale;
        EXPECT_EQ(storeCountry(), country) << locale;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved, status);
}

TEST(RemoteUpdates, TheSystemVersionIsTheNumbersLeadingTheKernelRelease) {
    TestFolder proc;
    std::filesystem::create_directories(proc / "sys/kernel");
    struct Case {
        std::optional<std::string> release;  // none: no file
        std::optional<std::array<int, 3>> version;
    };
    for (const Case& c : {Case{"6.1.0-28-amd64\n", std::array{6, 1, 0}}, Case{"5.15.167.4-microsoft-standard-WSL2", std::array{5, 15, 167}},
                          Case{"6.8", std::array{6, 8, 0}}, Case{"4.19.0+", std::array{4, 19, 0}},
                          Case{"7", std::array{7, 0, 0}}, Case{"6.", std::array{6, 0, 0}}, Case{"unknown", std::nullopt},
                          Case{"", std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        // The previous row's file has to go, or a row without a release would read it. Removing a
        // file that is not there is no error.
        std::filesystem::remove(proc / "sys/kernel/osrelease");
        if (c.release) {
            ASSERT_TRUE(Files::writeAtomically(proc / "sys/kernel/osrelease", *c.release));
        }
        const std::optional<AppUpdates::OsVersion> v = systemVersion(proc.path());
        // Comparing presence first means that past the next line both values exist and can be
        // dereferenced.
        ASSERT_EQ(v.has_value(), c.version.has_value()) << c.release.value_or("(no file)");
        if (!v) continue;
        EXPECT_EQ((std::array{v->major, v->minor, v->patch}), *c.version) << *c.release;
    }
    // This machine's own reads as a version.
    EXPECT_TRUE(systemVersion());
}

}  // namespace
}  // namespace remoteUpdatesTest
