// Ports: bounded FIFOs of (code, payload) messages in a registry keyed by port id.

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/kernel/IdTable.h"
#include "kit/kernel/OS.h"
#include "kit/kernel/TimeoutClock.h"

namespace {

// Callers look a port up by id and then work on it under its own mutex, through a shared pointer
// that keeps it valid if it is deleted meanwhile. Writers, readers and size queries all block in
// wait_on, which turns deletion and timeouts into error codes. A successful write wakes those
// waiting for a message and a successful read those waiting for room. Payload bytes are copied
// with the mutex released, so it is held just for queue changes.
struct PortMessage {
    int32 code;
    std::vector<char> payload;
};

// One port. Everything in it is guarded by its mutex. A deleted port stays alive while a caller
// still holds it, so that blocked callers can wake up and see `deleted`.
struct Port {
    std::mutex mutex;
    std::condition_variable notEmpty;
    std::condition_variable notFull;
    std::deque<PortMessage> messages;
    // Set once before the port enters the registry; create_port keeps it between 1 and
    // B_MAX_PORT_CAPACITY.
    int32 capacity = 0;
    bool deleted = false;
    // Threads blocked in notEmpty / notFull; a change wakes them only when there are some.
    int32 readersWaiting = 0;
    int32 writersWaiting = 0;
    std::string name;
};

kit_private::IdTable<Port> &registry()
{
    static auto *instance = new kit_private::IdTable<Port>;  // outlives threads still using ports
    return *instance;
}

std::shared_ptr<Port> lookup(port_id id)
{
    return registry().Find(id);
}

// Waits on `cond` until `ready` holds, the port is deleted, or the timeout of flags/timeout ends.
// Answers B_OK when ready, else the failure to report.
template <typename Ready>
status_t wait_on(Port &port, std::unique_lock<std::mutex> &lock, std::condition_variable &cond,
                 int32 &waiting, uint32 flags, bigtime_t timeout, Ready ready)
{
    // Tested before any timeout is looked at, so a call that can proceed at once succeeds even
    // with a zero timeout or a deadline already past.
    auto done = [&] { return port.deleted || ready(); };
    if (done())
        return port.deleted ? B_BAD_PORT_ID : B_OK;
    // The count drops on every way out, timeouts included. The condition wait takes the mutex
    // again before it returns, so both changes happen under the lock.
    struct Count {
        int32 &n;
        explicit Count(int32 &n) : n(n) { n++; }
        ~Count() { n--; }
    } count(waiting);
    // The absolute flag wins when both are given. A deadline already past answers B_TIMED_OUT,
    // unlike a relative timeout of 0, which answers B_WOULD_BLOCK.
    if ((flags & B_ABSOLUTE_TIMEOUT) != 0) {
        if (!cond.wait_until(lock, kit_private::deadline_at(timeout), done))
            return B_TIMED_OUT;
    } else if ((flags & B_RELATIVE_TIMEOUT) != 0 && timeout != B_INFINITE_TIMEOUT) {
        if (timeout <= 0) {
            if (!done())
                return B_WOULD_BLOCK;
        } else if (!cond.wait_until(lock, kit_private::deadline_after(timeout), done)) {
            return B_TIMED_OUT;
        }
    } else {
        cond.wait(lock, done);
    }
    // Deletion must be tested again here: delete_port empties the queue, so a woken writer finds
    // room and would otherwise append to a dead port.
    return port.deleted ? B_BAD_PORT_ID : B_OK;
}

}  // namespace

port_id create_port(int32 capacity, const char *name)
{
    if (capacity < 1 || capacity > B_MAX_PORT_CAPACITY)
        return B_BAD_VALUE;
    auto port = std::make_shared<Port>();
    port->capacity = capacity;
    // A longer name is cut here, and find_port compares against the cut form.
    port->name = name != nullptr ? std::string(name).substr(0, B_OS_NAME_LENGTH) : "unnamed port";
    return registry().Add(std::move(port), B_NO_MORE_PORTS);
}

status_t delete_port(port_id id)
{
    std::shared_ptr<Port> port = registry().Remove(id);
    if (!port)
        return B_BAD_PORT_ID;
    // Declared outside the locked block so that the payloads are freed after the mutex is
    // released.
    std::deque<PortMessage> dropped;
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        port->deleted = true;
        dropped.swap(port->messages);
        port->notEmpty.notify_all();
        port->notFull.notify_all();
    }
    return B_OK;
}

port_id find_port(const char *name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    // A negative value means nothing found yet. The lowest matching id wins whatever order the
    // table is walked in: visiting 7 and then 3 answers 3.
    port_id best = B_NAME_NOT_FOUND;
    registry().ForEach([&](port_id id, const Port &port) {
        if (port.name == name && (best < 0 || id < best))
            best = id;
    });
    return best;
}

status_t write_port_etc(port_id id, int32 code, const void *buffer, size_t size, uint32 flags,
                        bigtime_t timeout)
{
    if (size > B_MAX_PORT_MESSAGE_SIZE || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    std::shared_ptr<Port> port = lookup(id);
    if (!port)
        return B_BAD_PORT_ID;
    // Copy before taking the lock: readers need not wait for the copy.
    PortMessage message{code, std::vector<char>(static_cast<const char *>(buffer),
                                                static_cast<const char *>(buffer) + size)};
    std::unique_lock<std::mutex> lock(port->mutex);
    // The cast cannot overflow, since the queue never grows past the capacity, at most 1 << 20.
    status_t status = wait_on(*port, lock, port->notFull, port->writersWaiting, flags, timeout,
                              [&] { return int32(port->messages.size()) < port->capacity; });
    if (status != B_OK)
        return status;
    port->messages.push_back(std::move(message));
    // Waking a single thread would not do: port_buffer_size callers wait here too and take
    // nothing, so the one wake-up could go to them while a reader sleeps on.
    if (port->readersWaiting > 0)
        port->notEmpty.notify_all();
    return B_OK;
}

status_t write_port(port_id port, int32 code, const void *buffer, size_t size)
{
    return write_port_etc(port, code, buffer, size, 0, B_INFINITE_TIMEOUT);
}

ssize_t read_port_etc(port_id id, int32 *code, void *buffer, size_t size, uint32 flags,
                      bigtime_t timeout)
{
    if (buffer == nullptr && size > 0)
        return B_BAD_VALUE;
    std::shared_ptr<Port> port = lookup(id);
    if (!port)
        return B_BAD_PORT_ID;
    PortMessage message;
    {
        std::unique_lock<std::mutex> lock(port->mutex);
        status_t status = wait_on(*port, lock, port->notEmpty, port->readersWaiting, flags,
                                  timeout, [&] { return !port->messages.empty(); });
        if (status != B_OK)
            return status;
        // Moved out so that the copy into the caller's buffer can happen after the lock is
        // released.
        message = std::move(port->messages.front());
        port->messages.pop_front();
        if (port->writersWaiting > 0)
            port->notFull.notify_all();
    }
    if (code != nullptr)
        *code = message.code;
    // With a 10-byte payload and a size of 4, 4 bytes are copied and 4 is answered; the other 6
    // are gone, as the message has already left the queue.
    size_t n = std::min(size, message.payload.size());
    if (n > 0)
        memcpy(buffer, message.payload.data(), n);
    return static_cast<ssize_t>(n);
}

ssize_t read_port(port_id port, int32 *code, void *buffer, size_t size)
{
    return read_port_etc(port, code, buffer, size, 0, B_INFINITE_TIMEOUT);
}

ssize_t port_buffer_size_etc(port_id id, uint32 flags, bigtime_t timeout)
{
    std::shared_ptr<Port> port = lookup(id);
    if (!port)
        return B_BAD_PORT_ID;
    std::unique_lock<std::mutex> lock(port->mutex);
    status_t status = wait_on(*port, lock, port->notEmpty, port->readersWaiting, flags, timeout,
                              [&] { return !port->messages.empty(); });
    if (status != B_OK)
        return status;
    // The message stays queued, so with several readers another one may take it before the caller
    // reads, and the next message may differ in size.
    ssize_t size = static_cast<ssize_t>(port->messages.front().payload.size());
    return size;
}

ssize_t port_buffer_size(port_id port)
{
    return port_buffer_size_etc(port, 0, B_INFINITE_TIMEOUT);
}

int32 port_count(port_id id)
{
    std::shared_ptr<Port> port = lookup(id);
    if (!port)
        return B_BAD_PORT_ID;
    std::lock_guard<std::mutex> lock(port->mutex);
    return static_cast<int32>(port->messages.size());
}
