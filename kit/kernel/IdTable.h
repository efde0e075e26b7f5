#pragma once
// The table of a kind of kernel object (ports, semaphores) keyed by id.
//
// Any thread may call. The table's mutex is taken shared for lookups, which every call on an
// object makes, and exclusive to add and remove; it guards only the map and the next id, while
// each object guards its own state. The table holds one reference to each live object; a
// caller's reference from Find keeps a removed object alive, so that callers blocked on it can
// wake up and see it deleted. Ids are handed out once, counting up from 1.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "kit/base/BaseDefs.h"

namespace kit_private {

template <typename T>
class IdTable {
public:
    // The object with this id, or null.
    std::shared_ptr<T> Find(int32 id)
    {
        std::shared_lock<std::shared_mutex> lock(fMutex);
        auto it = fObjects.find(id);
        return it == fObjects.end() ? nullptr : it->second;
    }

    // Adds the object under a new id and returns the id, or `exhausted` when ids have run out.
    int32 Add(std::shared_ptr<T> object, int32 exhausted)
    {
        std::lock_guard<std::shared_mutex> lock(fMutex);
        if (fNextId == INT32_MAX)
            return exhausted;
        int32 id = fNextId++;
        fObjects.emplace(id, std::move(object));
        return id;
    }

    // Takes the object out of the table and returns it, or null when there is none with this id.
    std::shared_ptr<T> Remove(int32 id)
    {
        std::lock_guard<std::shared_mutex> lock(fMutex);
        auto it = fObjects.find(id);
        if (it == fObjects.end())
            return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        fObjects.erase(it);
        return object;
    }

    // Calls visit(id, object) for each object, in no particular order, under the shared lock.
    template <typename Visit>
    void ForEach(Visit visit)
    {
        std::shared_lock<std::shared_mutex> lock(fMutex);
        for (auto &entry : fObjects)
            visit(entry.first, *entry.second);
    }

private:
    std::shared_mutex fMutex;
    std::unordered_map<int32, std::shared_ptr<T>> fObjects;
    int32 fNextId = 1;
};

}  // namespace kit_private
