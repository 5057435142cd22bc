// What a change of the program's GSD library does to the Profibus masters of
// the open project. A file installed gives the slaves that waited for it
// (their ident had no file) their file; a file uninstalled leaves its slaves
// with the next file of their ident, or with none. Either way the slaves that
// count in a master's target rotation time change, so every master whose
// slaves changed has its bus parameters calculated again: Ttr, the watchdog,
// Data_Control_Time and the slaves' watchdog factors.
//
// The change is whole or not at all: when the watchdog of one master cannot
// be calculated, every master returns to what it was (its slaves' files and
// slots, its master record, its slaves' factors, its modified flag) and the
// error is raised. A change that went through can be taken back the same way
// (the file could not be deleted after all).
#pragma once

#include "gateways/profibus/ProfibusDatabase.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TGSDFile;
class TGSDLibrary;

class TProfibusGSDChange
{
public:
    // The file a slave takes, from the file it has (nullptr for none) and
    // its ident.
    using TLookup =
        std::function<std::shared_ptr<const TGSDFile>(const std::shared_ptr<const TGSDFile>& current, quint16 ident)>;

    explicit TProfibusGSDChange(std::vector<TProfibusDatabase*> databases);

    // The library took a new file: a slave without a file takes the
    // library's file of its ident; the others keep theirs.
    static TLookup Installed(const TGSDLibrary& library);
    // `removed` is leaving the library: its slaves take the first other file
    // of their ident, or none; the others keep theirs.
    static TLookup Uninstalled(const TGSDLibrary& library, const TGSDFile* removed);

    // Every slave takes the file the lookup gives it; each database whose
    // slaves changed calculates its bus parameters again. Whole or not at
    // all (see above).
    void Apply(const TLookup& lookup);
    // What Apply changed returns.
    void Undo();
    // The databases whose slaves changed.
    std::vector<TProfibusDatabase*> Changed() const;

private:
    struct TState
    {
        TProfibusDatabase* Database = nullptr;
        TProfibusDatabase::TMasterState Master;
        std::vector<std::shared_ptr<const TGSDFile>> Files;
        std::vector<std::pair<quint8, quint8>> Factors;
        bool Changed = false;
    };
    static void Restore(TState& state);

    std::vector<TState> FStates;
};

// The databases of the open project's Profibus masters, `current` first
// (also when the project does not hold it; none for nullptr).
std::vector<TProfibusDatabase*> ProjectProfibusDatabases(TProfibusDatabase* current);
