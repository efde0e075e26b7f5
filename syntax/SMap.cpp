// SMap: bitmap, drawing view and the record of what the pixels show.

#include "syntax/SMap.h"

SMap::SMap(color_space space, int32 width, int32 height)
    : BBitmap(BRect(0, 0, width - 1, height - 1), space, true, false),
      right(width - 1),
      bottom(height - 1),
      space(space),
      area(0, 0, -1, -1),
      age(0),
      stamp(-1),
      view(nullptr)
{
    Lock();
    view = new BView(BRect(0, 0, width - 1, height - 1), "TextDraw", 0, 0);
    AddChild(view);
    Unlock();
}

SMap::~SMap()
{
    Lock();
    RemoveChild(view);
    Unlock();
    delete view;
}
