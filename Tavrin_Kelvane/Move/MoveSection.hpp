#pragma once
// The main window's move section: the move window's view on a model of its own, with the
// move window's seams, started without a proposal.

class MoveWindowController;
class QWidget;

QWidget* makeMoveSection(const MoveWindowController& window, QWidget* parent);
