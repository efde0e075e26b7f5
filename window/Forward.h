#pragma once
// Forward declarations of the window layer.

class FFont;
class OndleWindow;
class STextView;
class StatusView;
struct MenIt;
