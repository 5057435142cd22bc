// The application's error handler as the table code uses it: a handler of a
// user's action runs its work through RunHandled, which shows the message
// of an exception (a cancelled operation's to nobody) and carries on.
#pragma once

#include <functional>

// Runs the work; an exception from it is shown to the user, except a
// cancellation (EUserAbort, ECancelProgress), which is dropped. Answers
// whether the work ran through.
bool RunHandled(const std::function<void()>& work);
