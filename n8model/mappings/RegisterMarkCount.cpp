/*
 * Recounts register marks in two passes and reports where the result departs from the kept usage.
 * The first pass gives each N8 unit that has I/Os an empty count, the second adds the blocks each
 * mapping reports through GetRegisterMarks. The two passes must stay apart, because a mapping may
 * mark registers at a unit other than the one that holds it. A merge walk over the two ordered
 * lists then yields the text lines; the units themselves are only read.
 */
#include "n8model/mappings/RegisterMarkCount.h"

#include "n8model/core/AddressIntegerList.h"
#include "n8model/io/IOList.h"
#include "n8model/mappings/MappingList.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/units/UnitN8Class.h"
#include "project/unitlist/UnitsObject.h"

#include <QHash>

namespace {

QString CountsText(const TAddressIntegerList::TCounts& counts)
{
    return QString::number(counts.Count0) + QLatin1Char('/') + QString::number(counts.Count1);
}

} // namespace

QStringList RegisterMarkDifferences(const TUnits& units)
{
    // A unit stays in the hash even when no mapping marks it, so marks left over at a unit without
    // mappings still show up as differences.
    QHash<const TUnit*, TAddressIntegerList> counted;
    const QList<TUnit*> all = units.Units();
    for (const TUnit* unit : all)
        if (const auto* n8 = dynamic_cast<const TUnitN8Class*>(unit); n8 && n8->GetIOs())
            counted.insert(unit, {});
    for (const TUnit* unit : all) {
        const auto* n8 = dynamic_cast<const TUnitN8Class*>(unit);
        const TMappings2* mappings = n8 ? n8->GetMappings() : nullptr;
        if (!mappings)
            continue;
        for (const TMappingList* list : mappings->Lists())
            for (int i = 0; i < list->GetCount(); ++i) {
                const TMapping2* mapping = list->Mapping(i);
                if (!mapping)
                    continue;
                const TMapping2::TRegisterMarks marks = mapping->GetRegisterMarks();
                const auto at = counted.find(marks.Unit);
                // Marks at a unit that got no entry in the first pass are left out.
                if (at == counted.end())
                    continue;
                // A block with a count of 0 or less is counted as one register.
                for (const TMapping2::TRegisterBlock& block : marks.Blocks)
                    at->AddUsageRange(block.First, qMax(block.Count, 1), marks.Kind);
            }
    }
    QStringList differences;
    for (const TUnit* unit : all) {
        const auto found = counted.constFind(unit);
        if (found == counted.constEnd())
            continue;
        // The cast needs no check: only units that passed the dynamic_cast above have an entry.
        const TAddressIntegerList* kept = static_cast<const TUnitN8Class*>(unit)->GetIOs()->GetUsage();
        const TAddressIntegerList::TEntries none;
        const TAddressIntegerList::TEntries& keptEntries = kept ? kept->Entries() : none;
        const TAddressIntegerList::TEntries& countedEntries = found->Entries();
        const QString name = QStringLiteral("Unit '") + unit->GetUnitName() + QStringLiteral("' register ");
        // Both in register order: one walk over the two.
        auto k = keptEntries.begin();
        auto c = countedEntries.begin();
        while (k != keptEntries.end() || c != countedEntries.end()) {
            const TAddressIntegerList::TCounts zero;
            // With kept registers 3 and 5 and counted registers 5 and 7, 3 is reported as counted
            // 0/0, 5 is compared, and 7 is reported as kept 0/0. The end tests come first so that
            // a finished side is not dereferenced.
            if (c == countedEntries.end() || (k != keptEntries.end() && k->first < c->first)) {
                differences.append(name + QString::number(k->first) + QStringLiteral(": kept ") +
                                   CountsText(k->second) + QStringLiteral(", counted ") + CountsText(zero));
                ++k;
            } else if (k == keptEntries.end() || c->first < k->first) {
                differences.append(name + QString::number(c->first) + QStringLiteral(": kept ") + CountsText(zero) +
                                   QStringLiteral(", counted ") + CountsText(c->second));
                ++c;
            } else {
                if (k->second.Count0 != c->second.Count0 || k->second.Count1 != c->second.Count1)
                    differences.append(name + QString::number(k->first) + QStringLiteral(": kept ") +
                                       CountsText(k->second) + QStringLiteral(", counted ") + CountsText(c->second));
                ++k;
                ++c;
            }
        }
    }
    return differences;
}
