/*
 * Checks the queue's wording at three points: the job's name, the notices shown on this computer,
 * and the pushes composed in each device's language. The texts are pure results of their
 * arguments, so whole titles and bodies are compared without any notification service.
 */
#include "Tavrin_Kelvane/Notices/QueueNoticeTexts.hpp"
#include "Tavrin_Kelvane/Queue/QueueTexts.hpp"

#include <gtest/gtest.h>

namespace queueNoticeTextsTest {
namespace {

using namespace QueueNoticeTexts;

// The right-to-left mark. A line's direction is commonly taken from its first strong letter, so
// without the mark a Hebrew body that opens with a Latin job name would be laid out from left to
// right.
const std::string rlm = "\u200F";

TEST(QueueNoticeTexts, TheJobNameIsTheProjectAndTheLabel) {
    QueueTicket t;
    t.label = "build";
    // The project is the folder's last part, and the slash at the end must not make it empty. With
    // no folder the label stands alone, without the separator.
    t.folder = "/home/me/Projects/App/";
    EXPECT_EQ(QueueTexts::jobName(t), "App · build");
    t.folder = "";
    EXPECT_EQ(QueueTexts::jobName(t), "build");
}

TEST(QueueNoticeTexts, LocalNoticesAreInRussian) {
    // The arguments are the job's name, the silent minutes and the number of jobs waiting behind
    // it.
    EXPECT_EQ(silentJob("App · test", 12, 3),
              (Local{"Задача ИИ молчит",
                     "App · test: молчит 12 мин, в очереди за ней: 3. Остановить её можно в очереди ИИ."}));
    EXPECT_EQ(simulatorStall(2), (Local{"Служба симуляторов не отвечает",
                                        "Задачи с симулятором ждут: 2. Остальные задачи идут. Перезапустить службу "
                                        "можно в очереди ИИ."}));
}

// The Hebrew titles begin with a Hebrew letter and stay as they are; the silent-job body
// begins with the job's Latin name and gets the mark; the stall body begins in Hebrew.
TEST(QueueNoticeTexts, PushesSpeakTheDevicesLanguage) {
    const struct {
        AppLanguage language;
        PushMessage silent;
        PushMessage stall;
    } cases[] = {
        {AppLanguage::en,
         {"queue", "AI job is silent on Studio", "App · build: silent 10 min, 2 waiting behind it.", {}, {}},
         {"queue", "Simulators not responding on Studio",
          "Simulator jobs waiting: 3. Other jobs go on. Restart the service in the AI queue on the Mac.", {}, {}}},
        {AppLanguage::ru,
         {"queue", "Задача ИИ молчит на Studio", "App · build: молчит 10 мин, в очереди за ней: 2.", {}, {}},
         {"queue", "Симуляторы не отвечают на Studio",
          "Задачи с симулятором ждут: 3; остальные идут. Перезапустить службу можно в очереди ИИ на Mac.", {}, {}}},
        {AppLanguage::he,
         {"queue", "משימת AI שותקת ב-Studio", rlm + "App · build: שותקת 10 דק׳, ממתינות אחריה: 2.", {}, {}},
         {"queue", "הסימולטורים לא מגיבים ב-Studio",
          "משימות סימולטור ממתינות: 3; השאר ממשיכות. אפשר להפעיל מחדש את השירות בתור ה-AI ב-Mac.", {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Language::rawValue(c.language)));
        // The computer's name goes into the titles only, the job's name into the body. Both
        // messages are compared whole, including the queue kind and the two fields left empty.
        EXPECT_EQ(silentJobPush(c.language, "Studio", "App · build", 10, 2), c.silent);
        EXPECT_EQ(simulatorStallPush(c.language, "Studio", 3), c.stall);
    }
}

}  // namespace
}  // namespace queueNoticeTextsTest
