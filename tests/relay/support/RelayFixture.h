#pragma once
// The fixture of the relay's tests: a runtime folder of the test's own, so that the relay and
// the stand-in editor meet only each other (never an editor or a test running beside them).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "support/EditorStandIn.h"
#include "support/KrooPty.h"
#include "tests/support/TempDir.h"

class RelayFixture : public testing::Test {
protected:
    // In the constructor, so that members of the tests' fixtures (a stand-in editor) see it.
    RelayFixture()
    {
        const char *old = getenv("XDG_RUNTIME_DIR");
        fHadRuntime = old != nullptr;
        if (fHadRuntime)
            fOldRuntime = old;
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    }
    ~RelayFixture() override
    {
        if (fHadRuntime)
            setenv("XDG_RUNTIME_DIR", fOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    // Starts a relay and waits until its terminal is raw.
    std::unique_ptr<KrooPty> StartRelay(const KrooPty::Options &options = {})
    {
        auto relay = std::make_unique<KrooPty>(options);
        EXPECT_TRUE(relay->Started());
        EXPECT_TRUE(relay->WaitReady()) << "no start-up lines; printed: " << relay->Output();
        return relay;
    }

    TempDir runtime;

private:
    bool fHadRuntime = false;
    std::string fOldRuntime;
};
