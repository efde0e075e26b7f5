#pragma once
// Forward declarations of the About window's types.

struct blob;
struct SharedFigures;
class TBitmapView;
class TWindow;
