// A scope that keeps a state while the outermost of nested scopes of its kind
// lives, for work that repeats within one operation (a project load, say):
// Active() answers that state, nullptr outside any scope.
//
// The state's type may stay incomplete where scopes are made; the file that
// completes it includes OutermostScopeImpl.h and instantiates the scope
// (`template class TOutermostScope<TState>;`).
#pragma once

#include <memory>

template <class TState> class TOutermostScope
{
public:
    TOutermostScope();
    ~TOutermostScope();
    TOutermostScope(const TOutermostScope&) = delete;
    TOutermostScope& operator=(const TOutermostScope&) = delete;

    static TState* Active() { return Current; }

private:
    static inline thread_local TState* Current = nullptr;
    std::unique_ptr<TState> FState;
};
