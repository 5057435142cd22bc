// The application's error handler: a handler of a user's action runs its
// work through RunHandled, which shows the message of an exception (a
// cancelled operation's to nobody) and carries on. The program's
// application object sends whatever leaves an event handler, a slot, a
// timer or a queued call through the same handler.
#pragma once

#include <functional>

class QDialog;
class TObjectBasic;

// Runs the work; an exception from it is shown to the user, except a
// cancellation (EUserAbort, ECancelProgress), which is dropped. Answers
// whether the work ran through.
bool RunHandled(const std::function<void()>& work);

// Shows the exception being handled as RunHandled does; call it only inside
// a catch block.
void ShowHandledException();

// A user's action on a page that may change the project, run as one command
// of the project the object's unit belongs to: a write that fails puts the
// project back and reads it again (the page with it) before its one
// message; an action that raised without a failed write shows its message
// and puts back only the files. Without a project the work runs handled.
// Answers whether the work ran through; when it did not, the caller touches
// nothing of its own afterwards (it may be gone).
bool RunHandledCommand(TObjectBasic* object, const std::function<void()>& work);

// A dialog's OK or Apply inside a command: runs the work as RunHandled does,
// but a write that failed in the command under way is left to the command
// (which puts the project back and shows it once): nothing is shown and the
// dialog closes as cancelled. Answers whether the work ran through with
// nothing failed.
bool RunHandledInCommand(QDialog& dialog, const std::function<void()>& work);
