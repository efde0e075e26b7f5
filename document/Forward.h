#pragma once
// Forward declarations of the document layer.

class Buff;
class BufList;
class NoCaseNeedle;
struct ShellRun;
struct UndoOp;
struct WinStats;
