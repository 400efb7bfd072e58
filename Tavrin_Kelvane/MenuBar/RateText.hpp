#pragma once
// The traffic numbers of the menu bar: a rate in bytes per second as a short text.

#include <string>

// "123M" from 100 MiB/s, "1.5M" from 1 MiB/s, "512K" from 1 KiB/s, and "0" below that
// (also for a rate that is not a finite number).
std::string rateText(double bytesPerSecond);
