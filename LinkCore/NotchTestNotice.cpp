// The notch gateway's test push, apart from the gateway itself: the push senders use it, and
// they must not take in the gateway's relay session.

#include "LinkCore/NotchGateway.hpp"

#include "VantorCore/Text/AppLanguage.hpp"

PushMessage NotchGateway::testNotice(AppLanguage language, const std::string& macName) {
    std::string body;
    switch (language) {
    case AppLanguage::en: body = "Test: notifications from " + macName + " arrive."; break;
    case AppLanguage::ru: body = "Проверка: уведомления от " + macName + " приходят."; break;
    case AppLanguage::he: body = Language::rtlMarked("בדיקה: ההתראות מ-" + macName + " מגיעות."); break;
    }
    return PushMessage{"test", "Lintra", std::move(body), std::nullopt, std::nullopt};
}
