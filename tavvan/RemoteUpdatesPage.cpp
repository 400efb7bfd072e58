/*
 * Serves the updates page straight from currentAppUpdates, adding nothing itself.
 */
#include "tavvan/RemoteAnswers.hpp"

namespace RemoteServices {

RemoteUpdates updatesPage() { return currentAppUpdates(); }

}  // namespace RemoteServices
