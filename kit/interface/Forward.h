#pragma once
// Forward declarations of the interface kit's classes.

class BPoint;
class BRect;
class BRegion;
class BFont;
class BView;
class BBitmap;
class BDrawingTarget;
struct rgb_color;
struct pattern;
struct font_height;
struct edge_info;
class BWindow;
class BAlert;
