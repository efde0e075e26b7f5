#pragma once
// Points and rectangles in messages, as the window kit writes them: "where" of mouse messages,
// "_drop_point_" of drops, and so on, stored as B_POINT_TYPE (two floats) and B_RECT_TYPE (four
// floats: left, top, right, bottom).

#include "kit/app/Message.h"
#include "kit/interface/Rect.h"

inline status_t add_point(BMessage *message, const char *name, BPoint point)
{
    float xy[2] = {point.x, point.y};
    return message->AddData(name, B_POINT_TYPE, xy, sizeof xy);
}

inline status_t find_point(const BMessage *message, const char *name, BPoint *point)
{
    const void *data;
    ssize_t size;
    status_t status = message->FindData(name, B_POINT_TYPE, &data, &size);
    if (status != B_OK)
        return status;
    if (size != 2 * (ssize_t)sizeof(float))
        return B_BAD_DATA;
    const float *xy = static_cast<const float *>(data);
    *point = BPoint(xy[0], xy[1]);
    return B_OK;
}

inline status_t replace_point(BMessage *message, const char *name, BPoint point)
{
    float xy[2] = {point.x, point.y};
    if (message->ReplaceData(name, B_POINT_TYPE, xy, sizeof xy) == B_OK)
        return B_OK;
    return message->AddData(name, B_POINT_TYPE, xy, sizeof xy);
}

inline status_t add_rect(BMessage *message, const char *name, BRect rect)
{
    float v[4] = {rect.left, rect.top, rect.right, rect.bottom};
    return message->AddData(name, B_RECT_TYPE, v, sizeof v);
}

inline status_t find_rect(const BMessage *message, const char *name, BRect *rect)
{
    const void *data;
    ssize_t size;
    status_t status = message->FindData(name, B_RECT_TYPE, &data, &size);
    if (status != B_OK)
        return status;
    if (size != 4 * (ssize_t)sizeof(float))
        return B_BAD_DATA;
    const float *v = static_cast<const float *>(data);
    *rect = BRect(v[0], v[1], v[2], v[3]);
    return B_OK;
}
