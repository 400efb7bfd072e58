/*
 * Composes the sentences of the simulator-service line from a health state or a list of users.
 */
#include "Tavrin_Kelvane/Queue/SimulatorsDownText.hpp"

#include "VantorCore/Text/Joined.hpp"

#include <vector>

namespace SimulatorsDownText {

std::string headline(const std::string& timeOfDay) { return "Служба симуляторов не отвечает с " + timeOfDay; }

std::string outcome(const SimHealth& health) {
    switch (health.state) {
    case SimHealth::State::ok:
        return "Служба отвечает. Задачи с симулятором пойдут сами.";
    case SimHealth::State::notResponding:
        return "Служба по-прежнему не отвечает.";
    case SimHealth::State::unavailable:
        break;
    }
    // Only the unavailable state gets here, as the other two return above; without a detail the
    // text ends after the colon.
    return "simctl недоступен: " + health.detail.value_or("");
}

std::string confirmation(const SimService::Users& users) {
    const std::string restarts =
        "Служба запустится заново сама. Если она и после этого не ответит, причина, скорее всего, в simdiskimaged "
        "(работает от имени системы): тогда поможет перезагрузка Mac.";
    std::vector<std::string> all = users.jobs;
    all.insert(all.end(), users.devices.begin(), users.devices.end());
    all.insert(all.end(), users.apps.begin(), users.apps.end());
    // With nobody to name, the warning about broken tests is left out and only the effect of the
    // restart is told. Otherwise the three lists form one, so a job and an app read as "job, app".
    if (all.empty()) return restarts;
    return "Сейчас симуляторами пользуются: " + Text::joined(all, ", ") +
           ". Их запущенные тесты оборвутся, Xcode и Simulator потеряют устройства.\n\n" + restarts;
}

}  // namespace SimulatorsDownText
