// A change timed as a command makes it, inside its change scope, against the
// same change alone ("ratio": in scope / alone).
#pragma once

#include "bench/FloorSupport.h"
#include "project/folder/ProjectChangeScope.h"

#include <benchmark/benchmark.h>

namespace tarvix::bench {

// Times `change` inside a change scope of `project` against `change` alone,
// the order alternating; a scope that fails skips the benchmark.
template <class TChange> void TimeInScopeAgainstAlone(benchmark::State& state, TProject* project, TChange change)
{
    TAgainstFloor timing;
    bool failed = false;
    for (auto _ : state)
        timing.Time(
            state,
            [&] {
                failed |= !RunProjectChange(project, [&] {
                    change();
                    return true;
                });
            },
            change);
    timing.Report(state);
    if (failed)
        state.SkipWithError("the change failed in its scope");
}

} // namespace tarvix::bench
