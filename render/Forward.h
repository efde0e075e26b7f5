#pragma once
// Forward declarations of the rendering layer.

class ViewBase;
