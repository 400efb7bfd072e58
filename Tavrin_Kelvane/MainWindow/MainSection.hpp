#pragma once
// The sections of the main window.

enum class MainSection { overview, activity, power, queue, nettrail, cleanup, disk, move, updates, uninstall, terminal, macs, access };
