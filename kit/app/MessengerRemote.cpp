// BMessenger by application signature: the file manager, or a listening application.

#include "kit/app/Messenger.h"

#include <strings.h>

#include <cstring>

#include "kit/app/RemoteSocket.h"
#include "kit/app/RemoteTargets.h"
#include "kit/app/Roster.h"

BMessenger::BMessenger(const char *signature, team_id team, status_t *result)
{
    status_t status = B_OK;
    if (signature == nullptr || signature[0] == '\0' || strlen(signature) >= 256) {
        status = B_BAD_VALUE;
    } else if (strcasecmp(signature, B_FILE_MANAGER_SIGNATURE) == 0) {
        auto opener = std::make_shared<kit_private::DesktopOpenerTarget>();
        if (opener->IsValid())
            fRemote = opener;
        else
            status = B_BAD_VALUE;
    } else {
        // The most recently started live listener, or the one of the given process.
        status = B_BAD_VALUE;
        for (const kit_private::RemoteEndpoint &endpoint :
             kit_private::find_remote_listeners(signature)) {
            if (team >= 0 && endpoint.pid != team)
                continue;
            fRemote = std::make_shared<kit_private::SocketTarget>(endpoint.path, endpoint.pid);
            status = B_OK;
            break;
        }
    }
    if (result != nullptr)
        *result = status;
}
