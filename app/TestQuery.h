#pragma once
// The test query: a way for a test driving the whole program from outside (keys through the X
// server) to read what the user reads in each window, its title and its status bar.
//
// It is off unless the program was started with ONDLE_TEST_QUERY in its environment, naming the
// file that receives the answers. Then a message MSG_TEST_QUERY sent to the editor's signature
// (a socket only its user can reach) makes the application write, to a fresh file moved over
// that one, the query's serial number and each window's title, status bar message and cursor
// position. The message names nothing: whoever started the program chose where answers go.
//
// The documents' sizes and the heap are there for a soak run that tells the memory the texts
// and their histories account for from the rest.
//
// Answer format, one "key value" line each, "\" and line breaks of values written as \\ and \n:
//   query SERIAL
//   window TITLE        (then, for that window:)
//   status MESSAGE
//   line LINE           (the status bar's line field, 1-based)
//   column COLUMN
//   document NAME       (after the windows, once per open document:)
//   bytes BYTES         (the text's length)
//   tree NODES OWNED SHARED  (the text tree's memory: its nodes and places, which come from
//                        pools; the leaves' own buffers and places lists, from the allocator;
//                        leaf buffers in the shared blocks of loaded text)
//   undo RECORDS BYTES  (the undo history's records and the memory they hold, texts included)
//   heap BYTES          (last: the memory the allocator has handed out and not had back, -1
//                        where it cannot tell)

#include <string>
#include <vector>

#include "kit/support/SupportDefs.h"

inline constexpr const char *kTestQueryEnv = "ONDLE_TEST_QUERY";
inline constexpr uint32 MSG_TEST_QUERY = 0x6F6E5451;  // 'onTQ': "serial" (int64)
inline constexpr const char *kFieldQuerySerial = "serial";

// One window as the answer reports it.
struct QueriedWindow {
    std::string title;
    std::string status;
    std::string line;
    std::string column;
};

// The memory a text tree holds, by where it comes from (see the answer's "tree" line).
struct TreeBytes {
    int64 nodes = 0;
    int64 owned = 0;
    int64 shared = 0;
};

// One open document as the answer reports it.
struct QueriedDocument {
    std::string name;
    int64 bytes = 0;
    TreeBytes tree;
    int64 undoRecords = 0;
    int64 undoBytes = 0;
};

// The answer's text for a serial, the windows, the documents and the heap, in the format above.
std::string FormatQueryAnswer(int64 serial, const std::vector<QueriedWindow> &windows,
                              const std::vector<QueriedDocument> &documents = {}, int64 heap = -1);

class CList;
class nnode;
// Adds what the tree under node holds to bytes (nothing for null).
void AddTreeBytes(const nnode *node, TreeBytes *bytes);
// What an undo history (a list of UndoOp records) holds in memory: the records, their texts and
// the list's cells.
int64 UndoHistoryBytes(const CList *history);
