/*
 * Works out the free job slots of an assessment.
 */
#include "VantorCore/Advisor/Assessment.hpp"

#include <algorithm>
#include <climits>

int Assessment::freeSlots(int runningHere) const {
    // Widened first, since subtracting a negative `runningHere` could overflow an int.
    long long left = static_cast<long long>(admissionSlots.value_or(recommendedParallelJobs)) - runningHere;
    return static_cast<int>(std::clamp(left, 0LL, static_cast<long long>(INT_MAX)));
}
