// The members of TOutermostScope, for the file that instantiates it.
#pragma once

#include "foundation/core/OutermostScope.h"

template <class TState> TOutermostScope<TState>::TOutermostScope()
{
    if (!Current) {
        FState = std::make_unique<TState>();
        Current = FState.get();
    }
}

template <class TState> TOutermostScope<TState>::~TOutermostScope()
{
    if (FState && Current == FState.get())
        Current = nullptr;
}
