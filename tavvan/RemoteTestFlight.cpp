#include "tavvan/RemoteAnswers.hpp"

namespace RemoteServices {

RemoteResult openTestFlight(const std::string&) {
    // There are no store receipts here, so no installed app counts as TestFlight's and
    // nothing under the path is looked at.
    return result(false, "This app was not installed from TestFlight", "Эта программа установлена не из TestFlight",
                  "היישום הזה לא הותקן מ-TestFlight");
}

}  // namespace RemoteServices
