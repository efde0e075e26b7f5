#pragma once
// Forward declarations of the storage layer.
class BDirectory;
class BEntry;
class BFile;
class BNode;
class BNodeInfo;
class BPath;
class BResources;
struct attr_info;
struct entry_ref;
