#pragma once
// The colours the queue views name for their symbols and texts; a view resolves them
// against its own palette when it paints.

enum class Tint { primary, secondary, tertiary, green, yellow, orange, red };
