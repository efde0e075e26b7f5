// Cursors: BApplication::SetCursor and friends, applied by the display server.

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>

#include "kit/app/ApplicationHooks.h"
#include "kit/interface/Cursor.h"
#include "kit/server/DisplayServer.h"
#include "kit/server/ServerEvents.h"
#include "kit/server/ServerTesting.h"

namespace kit_private {

namespace {

// Server thread only.
std::map<int32, SDL_Cursor *> sSystemCursors;
// The last cursor built from caller bytes. It stays allocated while a system cursor is in use,
// until apply_data replaces it or release_cursors frees it.
SDL_Cursor *sDataCursor = nullptr;
// Obscuring lasts until the next pointer movement, hiding until CURSOR_SHOW. The two flags are
// separate so that ending one does not undo the other.
bool sObscured = false;
bool sHidden = false;

// What the program asked for last (tests read it).
std::atomic<int32> sCurrent{B_CURSOR_ID_SYSTEM_DEFAULT};

// Ids with no case here, B_CURSOR_ID_SYSTEM_DEFAULT among them, get the arrow.
SDL_SystemCursor sdl_cursor_for(int32 id)
{
    switch (id) {
    case B_CURSOR_ID_I_BEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case B_CURSOR_ID_CROSS_HAIR: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case B_CURSOR_ID_FOLLOW_LINK: return SDL_SYSTEM_CURSOR_HAND;
    case B_CURSOR_ID_PROGRESS: return SDL_SYSTEM_CURSOR_WAITARROW;
    case B_CURSOR_ID_NOT_ALLOWED: return SDL_SYSTEM_CURSOR_NO;
    case B_CURSOR_ID_MOVE: return SDL_SYSTEM_CURSOR_SIZEALL;
    case B_CURSOR_ID_RESIZE_EAST_WEST: return SDL_SYSTEM_CURSOR_SIZEWE;
    case B_CURSOR_ID_RESIZE_NORTH_SOUTH: return SDL_SYSTEM_CURSOR_SIZENS;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// B_CURSOR_ID_NO_CURSOR hides the pointer without setting sHidden, so the next ordinary cursor
// brings it back.
void apply_system(int32 id)
{
    sCurrent = id;
    if (id == B_CURSOR_ID_NO_CURSOR) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // The reference points into the map, so a cursor created below is cached under its id. A
    // failed creation leaves a null entry, and the next request for that id tries again.
    SDL_Cursor *&cursor = sSystemCursors[id];
    if (cursor == nullptr)
        cursor = SDL_CreateSystemCursor(sdl_cursor_for(id));
    if (cursor != nullptr)
        SDL_SetCursor(cursor);
    if (!sHidden)
        SDL_ShowCursor(SDL_ENABLE);
}

// The 68 bytes are a 4-byte header, 32 bytes of image and 32 of mask, each 16 by 16 at one bit a
// pixel. Byte 2 is the hot spot's y and byte 3 its x; the & 15 keeps both inside the image, so 17
// becomes 1.
void apply_data(const std::array<unsigned char, 68> &data)
{
    sCurrent = 0;
    SDL_Cursor *cursor = SDL_CreateCursor(data.data() + 4, data.data() + 36, 16, 16,
                                          data[3] & 15, data[2] & 15);
    if (cursor == nullptr)
        return;
    // The new cursor is set before the old one is freed, so the cursor in use is never the one
    // freed.
    SDL_SetCursor(cursor);
    if (sDataCursor != nullptr)
        SDL_FreeCursor(sDataCursor);
    sDataCursor = cursor;
    if (!sHidden)
        SDL_ShowCursor(SDL_ENABLE);
}

// Runs on the caller's thread: it copies what the job needs, and the job changes the cursor state
// on the server thread.
void request(cursor_request what, const void *cursor, bool sync)
{
    DisplayServer &server = DisplayServer::Get();
    if (!server.Running())
        return;
    std::function<void()> job;
    switch (what) {
    case CURSOR_SET_DATA: {
        const unsigned char *bytes = static_cast<const unsigned char *>(cursor);
        // The built-in cursors are known by address, not content. A copy of the same bytes is
        // treated as ordinary cursor data.
        if (bytes == B_HAND_CURSOR || bytes == nullptr) {
            job = [] { apply_system(B_CURSOR_ID_SYSTEM_DEFAULT); };
        } else if (bytes == B_I_BEAM_CURSOR) {
            // apply_data reads one fixed layout, so data with any other first two bytes leaves the
            // job empty and the request is dropped.
            job = [] { apply_system(B_CURSOR_ID_I_BEAM); };
        } else if (bytes[0] == 16 && bytes[1] == 1) {
            std::array<unsigned char, 68> data;
            // Reads 68 bytes whatever the caller passed. The job holds its own copy, because a
            // posted job may run after the caller's buffer is gone.
            memcpy(data.data(), bytes, data.size());
            job = [data] { apply_data(data); };
        }
        break;
    }
    case CURSOR_SET_OBJECT: {
        const BCursor *object = static_cast<const BCursor *>(cursor);
        if (object == nullptr) {
            job = [] { apply_system(B_CURSOR_ID_SYSTEM_DEFAULT); };
        } else if (object->ID() != 0) {
            int32 id = object->ID();
            job = [id] { apply_system(id); };
        } else {
            std::array<unsigned char, 68> data;
            memcpy(data.data(), object->Data(), data.size());
            job = [data] { apply_data(data); };
        }
        break;
    }
    case CURSOR_HIDE:
        job = [] { sHidden = true; SDL_ShowCursor(SDL_DISABLE); };
        break;
    case CURSOR_SHOW:
        job = [] { sHidden = false; if (!sObscured) SDL_ShowCursor(SDL_ENABLE); };
        break;
    case CURSOR_OBSCURE:
        job = [] { sObscured = true; SDL_ShowCursor(SDL_DISABLE); };
        break;
    }
    if (!job)
        return;
    if (sync)
        server.Call(job);
    else
        server.Post(job);
}

}  // namespace

void install_cursor_hook()
{
    set_cursor_hook(request);
}

// Called for pointer movement over a known window. It ends obscuring, but leaves the pointer off
// if it is hidden or the program chose no cursor.
void cursor_mouse_moved()
{
    if (sObscured) {
        sObscured = false;
        if (!sHidden && sCurrent.load() != B_CURSOR_ID_NO_CURSOR)
            SDL_ShowCursor(SDL_ENABLE);
    }
}

// Emptying the map and clearing the pointer keeps later code from using freed cursors. Null
// entries from failed creations are harmless, as SDL_FreeCursor ignores null.
void release_cursors()
{
    for (auto &[id, cursor] : sSystemCursors)
        SDL_FreeCursor(cursor);
    sSystemCursors.clear();
    if (sDataCursor != nullptr)
        SDL_FreeCursor(sDataCursor);
    sDataCursor = nullptr;
}

int32 testing::current_cursor()
{
    return sCurrent.load();
}

}  // namespace kit_private
