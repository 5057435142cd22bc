/*
 * Exchanges the GSD files of slaves across several databases as one step, when the library gains
 * or loses a file. A lookup decides which file each slave gets; Apply notes the old state of a
 * database, hands out the files and recalculates the bus parameters. If one database fails, all
 * those already reached are put back and the error goes on to the caller. The notes remain after a
 * success, so Undo can still take the change back later.
 */
#include "gateways/profibus/ProfibusGSDChange.h"

#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitListInterface.h"

#include <algorithm>

TProfibusGSDChange::TProfibusGSDChange(std::vector<TProfibusDatabase*> databases)
{
    for (TProfibusDatabase* database : databases) {
        if (database == nullptr)
            continue;
        // One state per database: a second one would be noted after the first had already changed
        // it, and Undo, which runs forward, would end by putting the changed files back.
        const bool seen = std::any_of(FStates.begin(), FStates.end(),
                                      [database](const TState& state) { return state.Database == database; });
        if (!seen)
            FStates.push_back(TState{database, {}, {}, {}, false});
    }
}

TProfibusGSDChange::TLookup TProfibusGSDChange::Installed(const TGSDLibrary& library)
{
    // The lookup holds the library by reference, so the library must outlive it. A slave that
    // already has a file keeps it, and ident 0 stays without one.
    return [&library](const std::shared_ptr<const TGSDFile>& current, quint16 ident) {
        if (current || ident == 0)
            return current;
        return library.FindByIdent(ident);
    };
}

TProfibusGSDChange::TLookup TProfibusGSDChange::Uninstalled(const TGSDLibrary& library, const TGSDFile* removed)
{
    // The return type is spelled out because the branches return both a shared pointer and
    // nullptr. The removed file is only compared by address, never read.
    return [&library, removed](const std::shared_ptr<const TGSDFile>& current,
                               quint16 ident) -> std::shared_ptr<const TGSDFile> {
        if (current.get() != removed)
            return current;
        for (int n = 0; n < library.Count(); ++n) {
            const std::shared_ptr<const TGSDFile>& file = library.Files(n);
            // The removed file may still be in the library, so it is skipped. Another file of the
            // same ident takes over; without one the slave is left with no file.
            if (file.get() != removed && file->IdentNumber == ident)
                return file;
        }
        return nullptr;
    };
}

void TProfibusGSDChange::Apply(const TLookup& lookup)
{
    try {
        for (TState& state : FStates) {
            TProfibusDatabase& database = *state.Database;
            state.Master = database.SaveMasterState();
            state.Files.clear();
            state.Factors.clear();
            state.Changed = false;
            // All slaves are noted before the first one changes, so a failure halfway through the
            // next loop finds a complete set to restore.
            for (int n = 0; n < database.SlaveCount(); ++n) {
                const TProfibusDatabaseEntry& slave = *database.GetSlave(n);
                state.Files.push_back(slave.GetGSDFile());
                state.Factors.emplace_back(slave.GetRecordByte(ProfibusSlave::WDFact1),
                                           slave.GetRecordByte(ProfibusSlave::WDFact2));
            }
            for (int n = 0; n < database.SlaveCount(); ++n) {
                TProfibusDatabaseEntry& slave = *database.GetSlave(n);
                if (slave.TakeGSDFile(lookup(slave.GetGSDFile(), slave.IdentNumber())))
                    state.Changed = true;
            }
            if (state.Changed) {
                // Calculated once, after every slave has its new file. An error here, such as a
                // watchdog that cannot be reached, leads to Undo for all databases.
                database.CalcBusParameters();
                database.SetModified(true);
            }
        }
    } catch (...) {
        Undo();
        throw;
    }
}

void TProfibusGSDChange::Undo()
{
    for (TState& state : FStates)
        Restore(state);
}

void TProfibusGSDChange::Restore(TState& state)
{
    TProfibusDatabase& database = *state.Database;
    // Only what Apply reached: the slaves whose files it noted.
    const int noted = std::min(database.SlaveCount(), static_cast<int>(state.Files.size()));
    if (noted == 0 && !state.Changed)
        return;
    for (int n = 0; n < noted; ++n) {
        TProfibusDatabaseEntry& slave = *database.GetSlave(n);
        // Does nothing for a slave that still has its noted file; otherwise its slots are rebuilt
        // with the old one.
        slave.TakeGSDFile(state.Files[static_cast<std::size_t>(n)]);
        slave.SetRecordByte(ProfibusSlave::WDFact1, state.Factors[static_cast<std::size_t>(n)].first);
        slave.SetRecordByte(ProfibusSlave::WDFact2, state.Factors[static_cast<std::size_t>(n)].second);
    }
    database.RestoreMasterState(state.Master);
    // With the notes gone, a second Undo finds nothing to restore and returns early.
    state.Files.clear();
    state.Factors.clear();
    state.Changed = false;
}

std::vector<TProfibusDatabase*> TProfibusGSDChange::Changed() const
{
    std::vector<TProfibusDatabase*> changed;
    for (const TState& state : FStates)
        if (state.Changed)
            changed.push_back(state.Database);
    return changed;
}

std::vector<TProfibusDatabase*> ProjectProfibusDatabases(TProfibusDatabase* current)
{
    std::vector<TProfibusDatabase*> databases;
    if (current != nullptr)
        databases.push_back(current);
    // The current database comes first and is skipped here, so it appears once whether or not its
    // master is in the unit list. Without a TUnits list the result is the current one alone, or
    // empty for nullptr.
    if (const TUnits* units = TUnits::AsUnits(TheUnitList()))
        for (TProfibusMstrConfig* master : ProjectProfibusMasters(*units))
            if (&master->Database() != current)
                databases.push_back(&master->Database());
    return databases;
}
