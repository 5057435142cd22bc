// A command that changes the project is whole or not at all.
//
// A command opens a change scope before it changes anything. The scope keeps
// the old bytes of the project's files (the tables, Config.Dat, the record
// files, Project.ini). When a step fails (an exception, or a failure a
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

#include "project/folder/ProjectObject.h"

#include <QString>

#include <functional>

class QObject;

class TProjectChangeScope
{
public:
    // Keeps the project's files as they lie now; none without a project.
    explicit TProjectChangeScope(TProject* project);
    ~TProjectChangeScope();
    TProjectChangeScope(const TProjectChangeScope&) = delete;
    TProjectChangeScope& operator=(const TProjectChangeScope&) = delete;

    // A scope is open (a command runs inside one).
    static bool IsOpen();
    // The first failure noted while the scope was open (empty: none).
    const QString& NotedFailure() const { return FNoted; }

    // Every file back as it was and the project read again from them. What
    // could not be put back is answered (empty when every file is back).
    // The project object, its units and everything taken from them are gone
    // afterwards when the project was read again.
    QString PutBack();
    // The files back as they were, memory kept: for a command that was
    // refused and undid in memory what it had begun. Files that did not
    // change are not touched. What could not be put back is answered.
    QString PutBackFiles();
    // The files differ from what the scope kept.
    bool FilesChanged() const;
    // The files as the scope kept them.
    const TProject::TFilesSnapshot& Snapshot() const { return FSnapshot; }

private:
    friend void NoteProjectWriteFailure(const QString& message);

    TProject* FProject = nullptr;
    TProject::TFilesSnapshot FSnapshot;
    QString FFolder;
    QString FNoted;
    TProjectChangeScope* FOuter = nullptr;
};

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
