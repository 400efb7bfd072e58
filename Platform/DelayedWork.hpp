#pragma once
// Work that runs once after a delay, on the process's one thread for delayed work (made
// on first use, kept for the life of the process). Items run one at a time in the order
// they fall due; work must be short and must not throw. Nothing is cancelled.

#include <chrono>
#include <functional>

namespace DelayedWork {

void after(std::chrono::duration<double> delay, std::function<void()> work);

}  // namespace DelayedWork
