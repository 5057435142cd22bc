// A progress display for tests that counts its cancel checks and can press
// Cancel at one of them; installed while it lives.
#pragma once

#include "foundation/services/Progress.h"

namespace tarvix::test {

class TCancellingProgress : public TProgress
{
public:
    TCancellingProgress() : FInstall(ProgressSeam(), this) { Reset(); }
    int CancelAtCheck = 0; // press Cancel at this cancel check (1-based); 0 never
    int Checks = 0;
    int WaitTurns = 0; // messages let through while an operation waited

protected:
    void DoProcessEvents() override
    {
        if (++Checks == CancelAtCheck)
            RequestCancel();
    }
    void DoLetMessagesThrough() override { ++WaitTurns; }

private:
    TScopedInstall<TProgress*> FInstall;
};

} // namespace tarvix::test
