#pragma once
// A one-way signal between threads in tests, on a kit port: Fire from one thread, Wait (with a
// generous limit that fails the test) or Quiet (nothing may arrive for a short while) on another.

#include <gtest/gtest.h>

#include "kit/kernel/OS.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace test {

class Signal {
public:
    explicit Signal(const char *name = "test signal") : fPort(create_port(1000, name)) {}
    ~Signal() { delete_port(fPort); }
    Signal(const Signal &) = delete;
    Signal &operator=(const Signal &) = delete;

    void Fire(int32 value = 0) { write_port(fPort, value, nullptr, 0); }
    // True when a signal arrived within the patience limit; its value in *value.
    bool Wait(int32 *value = nullptr)
    {
        int32 code = 0;
        bool arrived = read_port_etc(fPort, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience) >= 0;
        if (value != nullptr)
            *value = code;
        return arrived;
    }
    // True when nothing arrives for a short while.
    bool Quiet()
    {
        int32 code;
        return read_port_etc(fPort, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kShortWatch) ==
               B_TIMED_OUT;
    }

private:
    port_id fPort;
};

}  // namespace test
