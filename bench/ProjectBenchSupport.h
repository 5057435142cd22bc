// What the project benchmarks share: a scratch project folder, a prompt that
// answers without showing anything, the units' IDs, their Unit elements in
// Config.Dat, the table rows of a unit and a stand-in of the legacy mapping
// list.
#pragma once

#include "foundation/services/Prompt.h"
#include "foundation/xml/XMLProject.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <QTemporaryDir>

namespace tarvix::bench {

struct TScratch
{
    QTemporaryDir Dir;
    QString Ini() const { return Dir.filePath(QStringLiteral("Project.ini")); }
};

// Answers OK to every message and cancels every input (the pack of the
// tables reports every round).
class TQuietBenchPrompt final : public IPrompt
{
public:
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
    void ShowMessage(const QString&) override {}
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(const TFileDialogOptions&, QString&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, QString&) override { return false; }
    bool SelectFolder(const QString&, QString&) override { return false; }
};

// The ID of unit n.
inline QString UnitID(int n)
{
    return QStringLiteral("99UNIT%1").arg(n, 18, 10, QLatin1Char('0'));
}

// Adds the Unit element of a unit to Config.Dat; its parts, for more.
inline TProjectUnitNodes AppendUnitElement(TXMLProject& document, const char* type, const QString& name,
                                           const QString& id)
{
    TProjectUnitNodes parts;
    const TXMLNode element = TXMLProject::AddUnitElement(document.UnitsNode());
    TXMLProject::GetUnitNodeParts(element, parts);
    parts.Type.set_value(type);
    parts.Name.set_value(name.toUtf8().constData());
    parts.ID.set_value(id.toUtf8().constData());
    return parts;
}

// Appends a row of a table keyed by a unit and a second text.
inline void AppendKeyedRow(TProjectTable table, const QString& id, const QString& unit, const QString& key)
{
    TCustomDB& wrapper = *GetTableWrapper(table);
    wrapper.Append();
    wrapper.SetFieldText(TCustomDB::FieldID, id);
    wrapper.SetFieldBool(TCustomDB::FieldDeleted, false);
    wrapper.SetFieldText(2, unit);
    wrapper.SetFieldText(3, key);
    wrapper.Post();
}

// The table rows and the Unit element (with a note) of unit u of `count`,
// of the type: its Units row, 2 addresses, 16 update times, 4 pulse inputs, 2
// pulsed outputs, 4 sensitivities, 2 set points, 4 digital I/O pins and 8
// mappings to the next unit (every other one through the unit after it when
// `viaRepeater`); one 240C gateway route and image mapping per 8 units.
// Answers the parts of the Unit element.
inline TProjectUnitNodes AddUnitRows(TXMLProject& document, int u, int count, const char* type, bool viaRepeater)
{
    const QString unit = UnitID(u);
    const QString n = QString::number(u);
    UnitsDB()->WriteRecord({unit, QStringLiteral("Unit ") + n, n, QString::fromLatin1(type), QStringLiteral("0.5"),
                            QStringLiteral("1"), QStringLiteral("2.25"), QStringLiteral("3"), QStringLiteral("1;2"),
                            QStringLiteral("1;2"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("0"), 0,
                            QString()});
    for (int a = 0; a < 2; ++a)
        AddressDB()->WriteRecord({unit + QStringLiteral("A%1").arg(a), unit, QString::number(u + a * 128)});
    for (int t = 1; t <= 16; ++t)
        UpdateTimesDB()->WriteRecord(
            {unit + QStringLiteral("T%1").arg(t), unit, QStringLiteral("DIN%1").arg(t), QStringLiteral("00:00:01:00")});
    for (int i = 1; i <= 4; ++i) {
        AppendKeyedRow(TProjectTable::PulsedIn, unit + QStringLiteral("P%1").arg(i), unit, QString::number(i));
        AppendKeyedRow(TProjectTable::Sensitivity, unit + QStringLiteral("S%1").arg(i), unit,
                       QStringLiteral("AIN%1").arg(i));
        AppendKeyedRow(TProjectTable::Dio, unit + QStringLiteral("D%1").arg(i), unit, QString::number(i));
    }
    for (int i = 1; i <= 2; ++i) {
        AppendKeyedRow(TProjectTable::PulsedOut, unit + QStringLiteral("O%1").arg(i), unit, QString::number(i));
        AppendKeyedRow(TProjectTable::Setpoints, unit + QStringLiteral("E%1").arg(i), unit, QString::number(i));
    }
    for (int m = 1; m <= 8; ++m) {
        const QString repeater =
            viaRepeater && m % 2 ? QStringLiteral("#%1").arg((u + 1) % count + 1) : QStringLiteral("-1");
        MappingsDB()->WriteRecord({unit + QStringLiteral("M%1").arg(m), QStringLiteral("M%1").arg(m),
                                   QStringLiteral("IO"), unit, QStringLiteral("DIN%1").arg(m), false,
                                   QStringLiteral("#%1").arg(u % count + 1), QStringLiteral("DOT%1").arg(m), repeater,
                                   QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"),
                                   QStringLiteral("-1")});
    }
    if (u % 8 == 0) {
        Rmts240cDB()->WriteRecord({0, unit + QStringLiteral("R"), QStringLiteral("#1"), QStringLiteral("#%1").arg(u),
                                   QStringLiteral("#%1").arg(u - 1), QStringLiteral("-1"), QStringLiteral("-1"),
                                   QStringLiteral("-1"), QStringLiteral("-1"), true, false, false});
        Maps240cDB()->WriteRecord({0, unit + QStringLiteral("G"), QStringLiteral("G") + n, QStringLiteral("DIN"),
                                   unit + QStringLiteral("R"), QStringLiteral("DIN1"), n, QStringLiteral("-1")});
    }
    const TProjectUnitNodes parts = AppendUnitElement(document, type, QStringLiteral("Unit ") + n, unit);
    TXMLBase::SetNodeText(parts.Note, QStringLiteral("Pump house ") + n);
    return parts;
}

// The routes of a unit's mappings, read from their rows and resolved through
// the unit list (again on every resolution), as the legacy mapping list does.
class TBenchMaps : public IUnitMapList
{
public:
    explicit TBenchMaps(TUnit& unit) : FUnit(unit) {}

    struct TRoute
    {
        QString Destination;
        QStringList Repeaters;
    };
    std::vector<TRoute> Routes;

    bool IsGatewayImage() const override { return false; }
    bool IsPlainMappingList() const override { return true; }
    void DeleteAllMappings(bool) override { Routes.clear(); }
    void CopyMappingsFromUnit(const QString&) override {}
    bool HasGatewayDestination() const override { return false; }
    bool ReferencesUnit(const TUnit*) const override { return false; }
    void RemoveReferencesToUnit(const TUnit*) override {}
    void ResolveAllUnitRefs() override
    {
        const TUnits* units = TUnits::AsUnits(TheUnitList());
        for (TRoute& route : Routes) {
            QStringList& r = route.Repeaters;
            units->ResolveMappingUnitRefs(&FUnit, r[0], false, 2, route.Destination, r[4], r[3], r[2], r[1]);
        }
    }
    void MarkOutputsInUse() override {}
    QString FindUnknownRouteUnit() const override { return QString(); }
    void ChangeGatewayConfig(int) override {}
    // Each Mapping row of the unit keeps its route (read by the list, or
    // as the project load read it; its texts taken, and room for a few
    // routes made at the first, as the legacy list does).
    void LoadMappingRow(int rowIndex) override
    {
        TMappingsRecord record;
        if (MappingsDB()->ReadRecord(rowIndex, record))
            LoadMappingRecord(rowIndex, std::move(record));
    }
    void LoadMappingRecord(int, TMappingsRecord&& record) override
    {
        if (Routes.capacity() == 0)
            Routes.reserve(8);
        QStringList repeaters(5);
        QString* texts = repeaters.data();
        texts[0] = std::move(record.SANDF1);
        texts[1] = std::move(record.SANDF2);
        texts[2] = std::move(record.SANDF3);
        texts[3] = std::move(record.SANDF4);
        texts[4] = std::move(record.SANDF5);
        Routes.push_back({std::move(record.TOADDR), std::move(repeaters)});
    }

private:
    TUnit& FUnit;
};

} // namespace tarvix::bench
