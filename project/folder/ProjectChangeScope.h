// A command that changes the project is whole or not at all.
//
// A command opens a change scope before it changes anything. Every project
// file (the tables, Config.Dat, the record files, Project.ini) is written
// through the write door (foundation/core/WriteDoor.h), and the scope's
// journal keeps the old bytes of each file the first time the command
// writes it (TProjectFilesJournal); every failed write is noted for the
// scope at the door before the writer raises it, so a failure that a step
// shows and goes past still fails the command. When a step fails (an exception, or a failure a
// writer could only note because it could not raise, such as an image saved
// as it is freed), every file is put back byte for byte and the project is
// read again from them, so that memory, tree and pages show what the files
// hold; only then is the failure's message shown, once. A command counts as
// done only after it returned with every file stored.
//
// Reading the project again is the main window's (its session closes and
// opens the project and selects the node that was selected): it is supplied
// through TProjectHost::ReloadProject. Without it the files are put back and
// memory is left to the caller.
//
// Window thread only.
#pragma once

#include "project/folder/ProjectFilesJournal.h"
#include "project/folder/ProjectObject.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

class TProjectChangeScope
{
public:
    // Opens the journal of the files the command writes.
    explicit TProjectChangeScope(TProject* project);
    ~TProjectChangeScope();
    TProjectChangeScope(const TProjectChangeScope&) = delete;
    TProjectChangeScope& operator=(const TProjectChangeScope&) = delete;

    // A scope is open (a command runs inside one).
    static bool IsOpen();
    // The first failure noted while the scope was open (empty: none).
    const QString& NotedFailure() const { return FNoted; }
    // A write failed in the command under way (its outermost scope noted
    // it at the door): a step that catches failures of its own (a read it
    // cannot make sense of) lets this one pass, for the command to fail
    // whole.
    static bool FailureNoted();

    // Every file back as it was and the project read again from them. What
    // could not be put back is answered (empty when every file is back).
    // The project object, its units and everything taken from them are gone
    // afterwards when the project was read again.
    QString PutBack();
    // The files back as they were, memory kept: for a command that was
    // refused and undid in memory what it had begun. Files that did not
    // change are not touched. What could not be put back is answered.
    QString PutBackFiles();
    // The files the command wrote differ from what the scope kept.
    bool FilesChanged() const;
    // What the scope kept, taken over by the caller (to put back later).
    std::unique_ptr<TProjectFilesJournal> TakeJournal();
    bool BackedUp() const { return FBackedUp; }

private:
    friend void NoteProjectWriteFailure(const QString& message);

    TProject* FProject = nullptr;
    std::unique_ptr<TProjectFilesJournal> FJournal;
    bool FBackedUp = false;
    QString FNoted;
    TProjectChangeScope* FOuter = nullptr;
};

// Opening or closing a project writes its files outside any command (the
// tables made or upgraded, references resolved as the project is read):
// such writes are expected while one of these is alive. Nothing is kept
// or put back.
class TProjectOpenCloseScope
{
public:
    TProjectOpenCloseScope();
    ~TProjectOpenCloseScope();
    TProjectOpenCloseScope(const TProjectOpenCloseScope&) = delete;
    TProjectOpenCloseScope& operator=(const TProjectOpenCloseScope&) = delete;
};

// The write door's journal: the files of the projects alive are project
// files. A project attaches itself as it is made and detaches as it goes.
void AttachProjectToWriteDoor(const TProject* project);
void DetachProjectFromWriteDoor(const TProject* project);

// A write that failed where nothing can be raised (a destructor, a step that
// goes on): inside a change scope it is noted for the scope, which then puts
// everything back and shows it; outside one it is shown as an error now.
void NoteProjectWriteFailure(const QString& message);

// While the project is being put back its objects are freed without saving
// themselves (an image freed does not write what it held).
bool ProjectChangesDiscarded();

// Counts the times a failed command had the project read again: a caller
// that holds model objects across a command compares it before and after,
// and on a change looks up again what it holds (the old objects are gone).
int ProjectReadAgainCount();

// Runs a command that changes the project inside a change scope; the
// command answers whether it went through. True when it did and nothing
// failed. A failure (an exception of the program's own, or one noted
// meanwhile) puts everything back and then shows its message once; a cancel
// (ECancelProgress, EUserAbort) or a command that answers false (refused)
// puts back the files it changed, keeps memory and shows nothing. Inside an
// open scope the command just runs and its failures pass on: the outermost
// scope answers for the whole.
bool RunProjectChange(TProject* project, const std::function<bool()>& command);

// RunProjectChange for a command that runs where the project cannot be read
// again at once (while the tree's selection is moving, or the project is
// being closed). On a failure the files are put back now; with `readAgain` a
// queued call whose context is `context` then reads the project again and
// shows the message once; without it the message is shown now and memory is
// left as it is, for a caller that closes the project anyway. Until the
// queued call ran (or was dropped with its context) nothing the project
// frees writes itself.
bool RunProjectChangeQueued(TProject* project, QObject* context, const std::function<bool()>& command,
                            bool readAgain = true);
