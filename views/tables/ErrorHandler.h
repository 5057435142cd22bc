// The application's error handler: a handler of a user's action runs its
// work through RunHandled, which shows the message of an exception (a
// cancelled operation's to nobody) and carries on. The program's
// application object sends whatever leaves an event handler, a slot, a
// timer or a queued call through the same handler.
#pragma once

#include <functional>

// Runs the work; an exception from it is shown to the user, except a
// cancellation (EUserAbort, ECancelProgress), which is dropped. Answers
// whether the work ran through.
bool RunHandled(const std::function<void()>& work);

// Shows the exception being handled as RunHandled does; call it only inside
// a catch block.
void ShowHandledException();
