#pragma once
// Counting the heavy jobs that take a slot on this machine.

#include <vector>

struct QueueTicket;

// The running tickets without a runner: jobs on this machine, not on a paired one.
// Waiting tickets do not count.
int jobsRunningHere(const std::vector<QueueTicket>& tickets);
