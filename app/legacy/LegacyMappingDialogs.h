// The legacy mapping dialogs as the main window's mapping commands use them:
// the I/O mapping dialog, the communications-fail dialog and the start-up
// poll dialog, each shown modally on one mapping of a unit's list.
//
// The caller has the mapping's row in the main window's mapping list
// (LegacyHost().MainMappingListView); for a new mapping it has already added
// the mapping and its row. Each answers true when the dialog ended with OK
// (the mapping applied; the caller resolves the list's unit references and
// rebuilds the list) and false on Cancel (a new mapping is then deleted by
// the caller; an edited one that failed is left with kind NONE).
#pragma once

#include <QList>

class TMapping;
class TMappings;
class TUnit;

// `multiEditSet`: mappings sharing one destination edited together, the
// first being `mapping` (empty: `mapping` alone).
bool EditIOMapping(TUnit& unit, TMappings& mappings, TMapping& mapping, const QList<TMapping*>& multiEditSet = {});
// The communications-fail mapping (for a 240-C gateway: the "Don't Send In
// Comms Fail" flag of a route). An existing mapping whose failed unit or
// output changed is replaced by a new one (the old pointer is gone then).
bool EditCommsFailMapping(TUnit& unit, TMappings& mappings, TMapping& mapping);
// The start-up poll mapping (for a 240-C gateway: the POLLSTART flag of a
// route, after which the answer is false).
bool EditStartupPollMapping(TUnit& unit, TMappings& mappings, TMapping& mapping);

// The dialogs are made on first use and kept; this frees them (program end,
// tests).
void FreeLegacyMappingDialogs();
