#pragma once
// A thin horizontal rule in the palette's mid colour, between rows or blocks.

class QFrame;
class QWidget;

QFrame* horizontalDivider(QWidget* parent);
