#pragma once
// Forward declarations of the text store: the growable list and the text tree.

class CList;
class nnode;
class ntree;
class ndata;
class nplace;
