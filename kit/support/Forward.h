#pragma once
// Forward declarations of the support layer.
class BAutolock;
class BFlattenable;
class BList;
class BLocker;
