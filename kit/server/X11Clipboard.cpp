// The desktop clipboards: be_clipboard's store on CLIPBOARD and the "primary" clipboard's on
// PRIMARY, through the selection thread.

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "kit/app/ClipboardStore.h"
#include "kit/app/Message.h"
#include "kit/server/X11Selection.h"

namespace kit_private {

namespace {

// A clipboard store backed by an X selection; the program's own copy (with any non-text data)
// answers while the program owns the selection, and without X.
class X11Store final : public ClipboardStore {
public:
    explicit X11Store(x11_selection which) : fWhich(which) {}

    status_t Write(const BMessage &data) override
    {
        std::string text;
        const void *bytes;
        ssize_t size;
        if (data.FindData("text/plain", B_MIME_TYPE, &bytes, &size) == B_OK && size > 0)
            text.assign(static_cast<const char *>(bytes), (size_t)size);
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fLocal = data;
            fLocalCount++;
        }
        if (x11_available())
            x11_own(fWhich, text);
        return B_OK;
    }

    status_t Read(BMessage *data) override
    {
        if (!x11_available() || x11_owns(fWhich)) {
            std::lock_guard<std::mutex> lock(fMutex);
            *data = fLocal;
            return B_OK;
        }
        std::string text, error;
        bool ok = x11_read(fWhich, &text, &error);
        data->MakeEmpty();
        if (!ok) {
            fprintf(stderr, "%s: could not paste from the %s: %s\n",
                    program_invocation_short_name,
                    fWhich == X11_CLIPBOARD ? "clipboard" : "primary selection", error.c_str());
            return B_ERROR;
        }
        if (!text.empty())
            data->AddData("text/plain", B_MIME_TYPE, text.data(), (ssize_t)text.size(), false);
        return B_OK;
    }

    uint32 Count() override
    {
        uint32 local;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            local = fLocalCount;
        }
        return local + (x11_available() ? x11_count(fWhich) : 0);
    }

private:
    x11_selection fWhich;
    std::mutex fMutex;
    BMessage fLocal;
    uint32 fLocalCount = 0;
};

}  // namespace

void install_x11_clipboards()
{
    set_clipboard_store("system", std::make_unique<X11Store>(X11_CLIPBOARD));
    set_clipboard_store("primary", std::make_unique<X11Store>(X11_PRIMARY));
}

bool testing::x11_selections_available()
{
    return x11_available();
}

}  // namespace kit_private
