/*
 * Checks the notice text for an ended terminal command and the rule for which devices get it.
 * finished() builds the event with a fixed session id and title, and CommandNotice::message()
 * turns it into a builder that is then called with a language. CommandNotice::wants() is checked
 * apart from the text, since it needs just a device's settings and the run time.
 */
#include "LinkCore/CommandNotice.hpp"

#include <gtest/gtest.h>

namespace commandNoticeTest {
namespace {

CommandNotice::Finished finished(std::optional<std::string> command, std::optional<std::int32_t> code,
                                 double seconds) {
    return {"s-42", "zsh — ~/src", std::move(command), code, seconds};
}

TEST(CommandNotice, TheTextSaysWhatRanHowLongAndHowItEnded) {
    // Minutes round to the nearest: 29 s reads as under a minute, 30 s as 1 and 90 s as 2. A
    // missing exit code counts as success, and a missing command falls back to the text given
    // after the session id.
    const struct Case {
        CommandNotice::Finished f;
        AppLanguage language;
        const char* title;
        const char* body;
    } cases[] = {
        {finished("sleep 61; false", 1, 61), AppLanguage::en, "Command failed", "sleep 61; false — 1 min, exit code 1"},
        {finished("make", 0, 29), AppLanguage::en, "Command finished", "make — under a minute"},
        {finished("make", std::nullopt, 30), AppLanguage::ru, "Команда выполнена", "make — 1 мин"},
        {finished(std::nullopt, 2, 90), AppLanguage::ru, "Команда завершилась с ошибкой",
         "zsh — ~/src — 2 мин, код 2"},
        {finished("make", 2, 90), AppLanguage::he, "הפקודה נכשלה", "make — \u200F2 דק׳\u200F, קוד 2"},
        {finished("deploy --password=hunter2 --to prod", 0, 120), AppLanguage::en, "Command finished",
         "deploy --password=*** --to prod — 2 min"},
    };
    for (const Case& c : cases) {
        PushMessage m = CommandNotice::message(c.f)(c.language);
        EXPECT_EQ(m.kind, "command");
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.body, c.body);
        EXPECT_EQ(m.session, "s-42");
        EXPECT_FALSE(m.quillo);
    }
}

TEST(CommandNotice, LongCommandLinesAreCutAtEightyCharactersAfterTheirSecretsAreMasked) {
    const std::string longLine = std::string(200, 'x');
    EXPECT_EQ(CommandNotice::message(finished(longLine, 0, 60))(AppLanguage::en).body,
              std::string(80, 'x') + " — 1 min");
    // The secret straddles the cut: masked first, nothing of it is left.
    const std::string straddling = std::string(70, 'a') + " --token=abcdefghijklmnop";
    const std::string body = CommandNotice::message(finished(straddling, 0, 60))(AppLanguage::en).body;
    // 70 letters and " --token=" make 79 characters, so one star of the three-star mask fits
    // before the cut.
    EXPECT_EQ(body, std::string(70, 'a') + " --token=*" + " — 1 min");
}

TEST(CommandNotice, DevicesGetCommandsThatRanAtLeastTheirMinutes) {
    // Zero minutes still means at least 60 s. The time is not rounded here: 119 s misses a limit
    // of 2 minutes, though the text would call it 2 min.
    const struct {
        bool commands;
        std::int64_t minutes;
        double ran;
        bool wants;
    } cases[] = {{true, 0, 59, false}, {true, 0, 60, true}, {true, 1, 60, true},  {true, 5, 299, false},
                 {true, 5, 300, true}, {false, 0, 600, false}, {true, 2, 119, false}};
    for (const auto& c : cases) {
        RemotePushRegistration d;
        d.commands = c.commands;
        d.commandMinutes = c.minutes;
        EXPECT_EQ(CommandNotice::wants(d, c.ran), c.wants) << c.commands << " " << c.minutes << " " << c.ran;
    }
}

}  // namespace
}  // namespace commandNoticeTest
