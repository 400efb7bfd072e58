#pragma once
// The hooks through which the agents' proposals reach the application's windows: what
// the checks of AgentRequests see of the cleanup, move and uninstaller windows, over
// their controllers. The controllers must outlive the hooks.

#include "Tavrin_Kelvane/Requests/AgentRequests.hpp"

#include <memory>

class CleanupWindowController;
class MoveWindowController;
class UninstallWindowController;
struct SoundSink;

AgentRequests::CleanupWindow requestWindow(CleanupWindowController& window, std::shared_ptr<SoundSink> sound);
AgentRequests::MoveWindow requestWindow(MoveWindowController& window, std::shared_ptr<SoundSink> sound);
AgentRequests::UninstallWindow requestWindow(UninstallWindowController& window, std::shared_ptr<SoundSink> sound);
