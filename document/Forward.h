#pragma once
// Forward declarations of the document layer.

class Buff;
struct UndoOp;
struct WinStats;
