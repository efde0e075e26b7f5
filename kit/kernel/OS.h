#pragma once
// Threads, ports and time: the kernel services of the platform layer, on POSIX threads.
//
// Threads. spawn_thread creates a thread that waits, suspended, until resume_thread (or
// wait_for_thread) lets it run. A thread_id is the thread's kernel id (what find_thread(NULL)
// answers on that thread, and what the OS shows next to the thread's name). The registry of
// spawned threads is guarded by one internal mutex; each thread's record (exit value, state) is
// shared between the registry, the thread itself and any waiters, so any number of threads may
// wait for one thread. Threads run detached; a record stays until the thread is waited for.
// Priorities are kept for information only: Linux gives ordinary processes no real-time classes.
//
// Ports. A port is a bounded FIFO of (int32 code, byte payload) messages. Writers block while it
// is full, readers while it is empty. Payloads are copied in and out. delete_port frees the
// waiting messages and wakes every blocked reader and writer, which fail with B_BAD_PORT_ID.
// Port ids are never reused within a process. All calls are safe from any thread.
//
// Semaphores. A counting semaphore: acquire takes count units, waiting while fewer are there;
// release adds units and wakes waiters in the order they came. delete_sem wakes every waiter with
// B_BAD_SEM_ID. Ids are never reused.

#include <sys/types.h>

#include "kit/base/BaseDefs.h"

// --- threads ------------------------------------------------------------------------------

typedef status_t (*thread_func)(void *arg);

enum : int32 {
    B_IDLE_PRIORITY = 0,
    B_LOWEST_ACTIVE_PRIORITY = 1,
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_URGENT_DISPLAY_PRIORITY = 20,
    B_REAL_TIME_DISPLAY_PRIORITY = 100,
    B_URGENT_PRIORITY = 110,
    B_REAL_TIME_PRIORITY = 120,
};

// The longest thread name kept by the OS, without the terminating NUL (longer names are cut).
const size_t B_OS_THREAD_NAME_LENGTH = 15;
// The longest name kept for a thread or port inside the kit.
const size_t B_OS_NAME_LENGTH = 32;

// Creates a suspended thread that will run entry(arg). Answers its id, or B_NO_MORE_THREADS.
thread_id spawn_thread(thread_func entry, const char *name, int32 priority, void *arg);
// Lets a suspended thread run. B_BAD_THREAD_ID for an unknown thread, B_BAD_THREAD_STATE when it
// already runs.
status_t resume_thread(thread_id thread);
// Waits until the thread has returned from its entry (resuming it first when it is suspended) and
// stores the value it returned in *exitValue (when not null). Fails with B_BAD_THREAD_ID for a
// thread that was not spawned by spawn_thread or was already waited for, and with B_NOT_ALLOWED
// when a thread waits for itself.
status_t wait_for_thread(thread_id thread, status_t *exitValue);
// As wait_for_thread, giving up after timeout microseconds with B_TIMED_OUT.
status_t wait_for_thread_etc(thread_id thread, bigtime_t timeout, status_t *exitValue);
// find_thread(NULL) answers the calling thread's id; with a name, the id of the first spawned,
// not yet waited-for thread of that name, or B_NAME_NOT_FOUND.
thread_id find_thread(const char *name);
// The name given to spawn_thread (whole, up to B_OS_NAME_LENGTH bytes) into buffer; B_BAD_THREAD_ID
// for a thread the kit did not spawn.
status_t get_thread_name(thread_id thread, char *buffer, size_t size);
// Changes a spawned thread's priority (kept for information only).
status_t set_thread_priority(thread_id thread, int32 priority);

// Sleeps for the given number of microseconds (nothing for 0 or less).
status_t snooze(bigtime_t microseconds);
// Microseconds on a monotonic clock (not the time of day).
bigtime_t system_time();
// Adds value to *variable atomically and answers the previous value.
int32 atomic_add(int32 *variable, int32 value);
int64 atomic_add64(int64 *variable, int64 value);
int32 atomic_get(int32 *variable);
void atomic_set(int32 *variable, int32 value);

// Sends a signal to a process (target > 0) or to every process of a group (target = -group).
// B_BAD_TEAM_ID when there is no such process, B_PERMISSION_DENIED, B_BAD_VALUE for a bad signal.
status_t send_signal(pid_t target, int signal);

// --- ports --------------------------------------------------------------------------------

// Flags of the _etc calls.
enum : uint32 {
    B_TIMEOUT = 0x8,            // same as B_RELATIVE_TIMEOUT
    B_RELATIVE_TIMEOUT = 0x8,   // timeout is a duration in microseconds; 0 means do not wait
    B_ABSOLUTE_TIMEOUT = 0x10,  // timeout is a system_time() to give up at
};

// Capacity and payload limits of a port.
const int32 B_MAX_PORT_CAPACITY = 1 << 20;
const size_t B_MAX_PORT_MESSAGE_SIZE = 64u << 20;

// Creates a port holding at most capacity messages. B_BAD_VALUE for a capacity below 1 or above
// B_MAX_PORT_CAPACITY.
port_id create_port(int32 capacity, const char *name);
// Frees the waiting messages and wakes blocked readers and writers with B_BAD_PORT_ID.
status_t delete_port(port_id port);
// The first port of that name, or B_NAME_NOT_FOUND.
port_id find_port(const char *name);

// Appends a message, blocking while the port is full. B_BAD_PORT_ID for a deleted port,
// B_BAD_VALUE for a payload over B_MAX_PORT_MESSAGE_SIZE or a null buffer with a size.
status_t write_port(port_id port, int32 code, const void *buffer, size_t size);
// As write_port, with a timeout (flags B_RELATIVE_TIMEOUT or B_ABSOLUTE_TIMEOUT; without one of
// them it blocks). B_WOULD_BLOCK for a full port and a zero relative timeout, else B_TIMED_OUT.
status_t write_port_etc(port_id port, int32 code, const void *buffer, size_t size, uint32 flags,
                        bigtime_t timeout);

// Takes the first message, blocking while there is none; stores its code and copies the first
// min(size, payload) bytes into buffer. Answers the number of bytes copied (the rest of a longer
// payload is dropped: ask port_buffer_size first when in doubt), or B_BAD_PORT_ID, also when the
// port is deleted while the reader waits.
ssize_t read_port(port_id port, int32 *code, void *buffer, size_t size);
// As read_port, with a timeout (see write_port_etc).
ssize_t read_port_etc(port_id port, int32 *code, void *buffer, size_t size, uint32 flags,
                      bigtime_t timeout);

// The payload size of the first message, waiting for one to arrive.
ssize_t port_buffer_size(port_id port);
ssize_t port_buffer_size_etc(port_id port, uint32 flags, bigtime_t timeout);
// The number of messages waiting, or B_BAD_PORT_ID.
int32 port_count(port_id port);

// --- semaphores -----------------------------------------------------------------------------

// Flag of release_sem_etc: do not let a waiter run at once (accepted, no effect here).
const uint32 B_DO_NOT_RESCHEDULE = 0x2;

// A semaphore holding count units (0 or more).
sem_id create_sem(int32 count, const char *name);
status_t delete_sem(sem_id sem);
// Takes one unit, waiting for it. B_BAD_SEM_ID for an unknown or deleted semaphore (also when it
// is deleted during the wait).
status_t acquire_sem(sem_id sem);
// Takes count units (at least 1), with a timeout as for the port calls.
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t release_sem_etc(sem_id sem, int32 count, uint32 flags);
// The units available now; with threads waiting, minus the units they still lack.
status_t get_sem_count(sem_id sem, int32 *count);
