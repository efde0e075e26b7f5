#pragma once
// Handing files to an editor that is already running ("ondle --remote"). The files travel as
// an ordinary B_REFS_RECEIVED message to the editor's signature (the newest running editor
// listens there), each ref with its line in kFieldLine at the same index (0 for none).

#include "app/Options.h"
#include "kit/support/SupportDefs.h"

class BMessage;

// Line of each item of "refs", at the same index.
inline constexpr const char *kFieldLine = "ondle:line";

// The message that opens the files of options (standard input is never part of it); paths are
// made absolute against the working directory, since the receiver has its own.
void MakeRemoteOpen(const OndleOptions &options, BMessage *message);
// Sends the files to the newest running editor. B_OK once it has them in its queue; an error
// (B_BAD_PORT_ID when none runs) leaves the caller to start an editor of its own.
status_t HandToRunningEditor(const OndleOptions &options, bigtime_t timeout);
