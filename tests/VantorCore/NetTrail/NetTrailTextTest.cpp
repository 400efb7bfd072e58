/*
 * Checks the title and body of an alert in three languages and the form of the collapse keys. The
 * expected texts are written out in full, so any change of wording has to be repeated here.
 */
#include "VantorCore/NetTrail/NetTrailText.hpp"


#include <gtest/gtest.h>

#include <set>

namespace netTrailTextTest {
namespace {

// Date, session and network number are fixed because no expected text contains them; only agent
// and host name vary.
NetTrailAlert alert(const std::string& agent, std::optional<std::string> name = std::nullopt) {
    return NetTrailAlert{Date{}, "claude-1-2", agent, "EXAMPLE-NET", 64500, std::move(name)};
}

TEST(NetTrailTextTest, TitleAndBodyPerLanguage) {
    using Texts = std::pair<std::string, std::string>;
    EXPECT_EQ(NetTrailText::alert(alert("claude"), "ru"),
              (Texts{"Claude: новый владелец сети",
                     "Сессия Claude впервые обратилась к EXAMPLE-NET. Раньше ни одна ИИ-сессия туда не ходила."}));
    EXPECT_EQ(NetTrailText::alert(alert("claude", "api.example.com"), "en"),
              (Texts{"Claude: new network owner",
                     "A Claude session reached EXAMPLE-NET (api.example.com) for the first time. No AI session went "
                     "there before."}));
    EXPECT_EQ(NetTrailText::alert(alert("codex"), "he"),
              (Texts{"Codex: בעל רשת חדש", "סשן Codex פנה לראשונה אל EXAMPLE-NET. אף סשן AI לא פנה לשם קודם."}));
    // The language has to match exactly. Capitals, a region as in "he-IL" or an unknown code all
    // end in English.
    for (const char* language : {"", "HE", "RU", "he-IL", "de"}) {
        EXPECT_EQ(NetTrailText::alert(alert("codex"), language).first, "Codex: new network owner") << language;
    }
    EXPECT_EQ(NetTrailText::alert(alert(""), "en").first, ": new network owner");
}

TEST(NetTrailTextTest, AgentsOutsideTheTableKeepTheirIdWithACapital) {
    EXPECT_EQ(NetTrailText::alert(alert("aider"), "en").first, "Aider: new network owner");
    // This id does not come out as "Kiro-cli": its suffix is dropped, unlike the plain capital
    // that "aider" gets.
    EXPECT_EQ(NetTrailText::alert(alert("kiro-cli"), "ru").first, "Kiro: новый владелец сети");
}

TEST(NetTrailTextTest, CollapseKeys) {
    std::set<std::string> keys;
    for (int i = 0; i < 200; ++i) {
        std::string key = NetTrailText::collapseKey();
        // Sixteen characters are the "nt" in front and 14 letters from a to z.
        ASSERT_EQ(key.size(), 16u);
        EXPECT_EQ(key.substr(0, 2), "nt");
        for (char c : key.substr(2)) EXPECT_TRUE(c >= 'a' && c <= 'z') << key;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 200u);
}

}  // namespace
}  // namespace netTrailTextTest
