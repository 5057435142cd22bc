// Change Unit Type from the tree's menu of the running main window on a
// unit that relays other units' mappings, and on a unit that N8 block
// mappings write to or read from. On the stored "linking" project with an
// N8 unit "N8#40" added, the 240-3 "Tank Valves" at 20 relays: a mapping of
// "Well Pump" into the gateway (its route), one into the N8 (its incoming
// entry), one to "Well Pump"; the gateway's output mapping to "Well Pump"
// and the N8's write to "Well Pump". What the pages show, the routes, the
// Mapping table, the N8's entries in Config.Dat and every project file
// agree after the change and once the project is opened again.
#include "RetypeWindowSupport.h"

#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/mappings/Maps.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"

#include <QStringDecoder>

namespace tarvix::test {
namespace {

// The rows one a line, as a failed comparison prints them.
std::string RowsText(const QStringList& rows)
{
    return rows.join(u'\n').toStdString();
}

class RetypeRepeater : public TRetypeWindowTest
{
protected:
    void SetUp() override
    {
        TRetypeWindowTest::SetUp();
        // The units' driver libraries are found: a new unit asks nothing
        // about them.
        ASSERT_TRUE(QFile::link(TestBinDir() + QStringLiteral("/Drivers"), FilePath(QStringLiteral("Drivers"))));
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 40));
        TUnit* well = Named(QStringLiteral("Well Pump"));
        TUnit* pond = Named(QStringLiteral("Pond North"));
        TUnit* tank = Named(QStringLiteral("Tank Valves"));
        TUnit* gateway = Named(QStringLiteral("Control Room"));
        TUnitN8* n8 = TUnitN8::AsUnitN8(Named(QStringLiteral("N8#40")));
        ASSERT_TRUE(pond && well && tank && gateway && n8);
        const QStringList path = {tank->GetUnitID()};
        // Linked at the location as the I/O mapping dialog links a mapping
        // to a unit of the 240-C kind.
        const auto linked = [&](const char* input, TUnit* to, const char* location) {
            TMap* mapping = MapsOf(well)->AddMappingFromValues(TMappingKind::IO, QLatin1String(input), path, {},
                                                               to->GetUnitID(), QStringLiteral("None"), false, false);
            ASSERT_NE(mapping, nullptr);
            Made << mapping->GetID();
            QString destinationIO;
            ASSERT_TRUE(to->FindIncomingMapping(mapping, QLatin1String(location), destinationIO));
            mapping->SetDestinationIO(destinationIO);
        };
        ASSERT_NO_FATAL_FAILURE(linked("DIN1", gateway, "50"));
        ASSERT_NO_FATAL_FAILURE(linked("DIN2", n8, "40003"));
        TMap* plain = MapsOf(well)->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), path, {},
                                                         pond->GetUnitID(), QStringLiteral("DOT1"), false, false);
        ASSERT_NE(plain, nullptr);
        Made << plain->GetID();
        ASSERT_NE(TMaps240c::Of(gateway)->AddMappingFromValues(TMappingKind::OP, QStringLiteral("#45"), path, {},
                                                               well->GetUnitID(), QStringLiteral("DOT2"), false, true),
                  nullptr);
        TMappingEditorValues values;
        values.Destination = well->GetUnitID();
        values.RemoteRegister = QStringLiteral("DOT3");
        values.RegLocal = 40012;
        values.RepeaterPath = path;
        ASSERT_NE(n8->GetMappings()->GetLegacyWrite()->CreateFromEditor(nullptr, values), nullptr);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        TestPrompt().Clear();
    }

    QString NameOf(const QString& reference) const
    {
        const TUnit* unit = Units().FindByRef(reference);
        return unit ? unit->GetUnitName() : reference;
    }
    QString PathOf(const QStringList& path) const
    {
        QStringList names;
        for (const QString& reference : path)
            names << NameOf(reference);
        return QStringLiteral(" via [") + names.join(u',') + u']';
    }

    // Every mapping and link that relays through a unit, with the names of
    // the units its path names: Well Pump's mappings (to a unit of the
    // 240-C kind with the place of their link there), the gateway's routes
    // and output mappings, the N8's incoming entries and writes. Sorted.
    QStringList Paths() const
    {
        QStringList rows;
        TUnit* source = Named(QStringLiteral("Well Pump"));
        TUnit* gateway = Named(QStringLiteral("Control Room"));
        TUnitN8* n8 = TUnitN8::AsUnitN8(Named(QStringLiteral("N8#40")));
        if (TMaps* maps = MapsOf(source))
            for (int i = 0; i < maps->Count(); ++i) {
                TMap* m = maps->Item(i);
                TUnit* to = Units().FindByRef(m->GetDestinationUnitRef());
                const QString io = to && to->IsType240C() ? QStringLiteral("link ") + to->GetIncomingMappingText(m)
                                                          : m->GetDestinationIOName();
                rows << QStringLiteral("mapping ") + m->GetSourceIOName() + QStringLiteral(" > ") +
                            NameOf(m->GetDestinationUnitRef()) + u' ' + io + PathOf(m->GetRepeaterPath());
            }
        if (TMaps240c* image = TMaps240c::Of(gateway))
            for (TMap240c* m : image->AllMappings()) {
                if (m->IsInputMapping() && m->GetImageLocationText() == QStringLiteral("50"))
                    rows << QStringLiteral("route at ") + m->GetImageLocationText() + PathOf(m->GetRemote()->GetPath());
                else if (m->IsOutputMapping240c() && m->GetImageLocationText() == QStringLiteral("45"))
                    rows << QStringLiteral("gateway 45 > ") + NameOf(m->RemoteRef()) + u' ' +
                                m->GetDestinationIOName() + PathOf(m->GetRemote()->GetPath());
            }
        if (n8) {
            const TMappingsV1Incoming* incoming = n8->GetMappings()->GetLegacyIncoming();
            for (int i = 0; i < incoming->GetCount(); ++i)
                rows << QStringLiteral("entry from ") + NameOf(incoming->Incoming(i)->GetSourceText()) +
                            QStringLiteral(" at ") + QString::number(incoming->Incoming(i)->GetIMReg()) +
                            PathOf(incoming->Incoming(i)->GetRepeaterPath());
            const TMappingsV1Write* writes = n8->GetMappings()->GetLegacyWrite();
            for (int i = 0; i < writes->GetCount(); ++i)
                rows << QStringLiteral("write ") + QString::number(writes->Write(i)->GetRegLocal()) +
                            QStringLiteral(" > ") + NameOf(writes->Write(i)->GetDestinationText()) + u' ' +
                            writes->Write(i)->GetRegRemoteText() + PathOf(writes->Write(i)->GetRepeaterPath());
        }
        rows.sort();
        return rows;
    }
    // The stored routes through a unit: the unit they come from and their
    // repeaters, by name.
    QStringList StoredRelayedRoutes() const
    {
        QStringList rows;
        for (const auto& [id, row] : StoredRoutes()) {
            QStringList path;
            for (const QString& repeater : {row.SANDF1, row.SANDF2, row.SANDF3, row.SANDF4})
                if (!repeater.isEmpty() && repeater != QStringLiteral("-1"))
                    path << NameOf(repeater);
            if (!path.isEmpty())
                rows << NameOf(row.REMOTEADDR) + PathOf(path);
        }
        return rows;
    }
    // The Mapping table's rows of the mappings made here: destination and
    // repeaters by name.
    QStringList StoredMappings() const
    {
        QStringList rows;
        for (const auto& [id, row] : StoredRows<TMappingsRecord>(MappingsDB()))
            if (Made.contains(id)) {
                QStringList path;
                for (const QString& repeater : {row.SANDF1, row.SANDF2, row.SANDF3, row.SANDF4, row.SANDF5})
                    if (!repeater.isEmpty() && repeater != QStringLiteral("-1"))
                        path << NameOf(repeater);
                rows << NameOf(row.TOADDR) + PathOf(path);
            }
        rows.sort();
        return rows;
    }
    QString ConfigDat() const
    {
        QStringDecoder decode(QStringConverter::Utf16);
        return decode(StoredFile(QStringLiteral("Config.Dat")));
    }
    // The repeater column of each row of Well Pump's Mappings page.
    QStringList WellPumpPageRows()
    {
        QStringList rows = MappingsPageRows(QStringLiteral("Well Pump"));
        rows.sort();
        return rows;
    }
    // The question's paragraph that names the mappings whose path the unit
    // leaves, one a line.
    QStringList NamedAsLeavingPaths() const
    {
        for (const TPromptRecord& record : TestPrompt().Records())
            if (record.Text.startsWith(QStringLiteral("Changing the Unit Type of "))) {
                const QStringList parts = record.Text.split(QStringLiteral("\r\n\r\n"));
                for (int i = 0; i + 1 < parts.size(); ++i)
                    if (parts.at(i).contains(QStringLiteral("out of the repeater path")))
                        return parts.at(i + 1).split(QStringLiteral("\r\n"));
            }
        return {};
    }

    // The IDs of the legacy mappings made here.
    QStringList Made;
};

// A new type that can relay takes the old unit's place in every path: the
// mappings, the gateway's route and output mapping, the N8's incoming
// entry and write name the new unit, asked nothing, with their links where
// they were; no stored row names the old unit, also after a reopen.
TEST_F(RetypeRepeater, ANewTypeThatRelaysTakesTheOldUnitsPlaceInEveryPath)
{
    const QStringList paths = Paths();
    ASSERT_EQ(RowsText(paths), "entry from Well Pump at 40003 via [Tank Valves]\n"
                               "gateway 45 > Well Pump DOT2 via [Tank Valves]\n"
                               "mapping DIN1 > Control Room link 50 via [Tank Valves]\n"
                               "mapping DIN1 > Pond North DOT1 via [Tank Valves]\n"
                               "mapping DIN2 > N8#40 link 40003 via [Tank Valves]\n"
                               "route at 50 via [Tank Valves]\n"
                               "write 40012 > Well Pump DOT3 via [Tank Valves]");
    const QStringList pageRows = WellPumpPageRows();
    const QString oldID = Named(QStringLiteral("Tank Valves"))->GetUnitID();
    ASSERT_TRUE(Click(QStringLiteral("Units/Tank Valves")));
    ChangeSelectedType(QStringLiteral("240-1"));
    ASSERT_EQ(Named(QStringLiteral("Tank Valves"))->GetStoredTypeName(), QStringLiteral("240-1"))
        << RowsText(TestPrompt().Texts());
    EXPECT_EQ(RowsText(NamedInQuestion()), "");
    const auto expectKept = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(RowsText(Paths()), RowsText(paths));
        EXPECT_EQ(RowsText(StoredRelayedRoutes()), "Well Pump via [Tank Valves]");
        EXPECT_EQ(RowsText(StoredMappings()),
                  "Control Room via [Tank Valves]\nN8#40 via [Tank Valves]\nPond North via [Tank Valves]");
        EXPECT_EQ(RowsText(WellPumpPageRows()), RowsText(pageRows));
        EXPECT_FALSE(ConfigDat().contains(oldID));
        EXPECT_TRUE(ConfigDat().contains(Named(QStringLiteral("Tank Valves"))->GetUnitID()));
    };
    expectKept("after the change");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    expectKept("after a reopen");
}

// A transmit-only new type (the 240-2) at an address that mappings relay
// through is refused as Add Unit refuses it, and nothing changes.
TEST_F(RetypeRepeater, ATransmitOnlyTypeIsRefusedWhileMappingsRelayThroughTheUnit)
{
    const QStringList paths = Paths();
    const QMap<QString, QByteArray> files = FolderFiles();
    ASSERT_TRUE(Click(QStringLiteral("Units/Tank Valves")));
    ChangeSelectedType(QStringLiteral("240-2"));
    EXPECT_EQ(Named(QStringLiteral("Tank Valves"))->GetStoredTypeName(), QStringLiteral("240-3"));
    EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(QStringLiteral("but the unit you are adding is TX Only!")))
        << RowsText(TestPrompt().Texts());
    EXPECT_EQ(RowsText(ChangedFiles(files, FolderFiles())), "");
    EXPECT_EQ(RowsText(Paths()), RowsText(paths));
}

// A new type that cannot relay (the receive-only 720R-MR): the mappings
// through the unit are named before anything changes, and No leaves every
// file as it was. Yes takes the unit out of their paths as Delete Unit
// does: the legacy mappings and the gateway's output mapping stay, the
// gateway's route and the N8's incoming entry following their mappings'
// paths with their links where they were; the N8's write through it goes,
// as Delete Unit deletes it. Also after a reopen.
TEST_F(RetypeRepeater, ANewTypeThatCannotRelayLeavesThePathsOnlyWhenAsked)
{
    const QString oldID = Named(QStringLiteral("Tank Valves"))->GetUnitID();
    const QStringList paths = Paths();
    const QMap<QString, QByteArray> files = FolderFiles();
    const QStringList leaving = {
        QStringLiteral("Control Room: I/O Reg 45 to Well Pump Digital Output 2"),
        QStringLiteral("Well Pump: Digital Input 1 to Control Room I/O Reg 50"),
        QStringLiteral("Well Pump: Digital Input 2 to N8#40 I/O Reg 40003"),
        QStringLiteral("Well Pump: Digital Input 1 to Pond North DOT1"),
    };
    ASSERT_TRUE(Click(QStringLiteral("Units/Tank Valves")));
    ChangeSelectedType(QStringLiteral("720R-MR"), {mrNo});
    EXPECT_EQ(Named(QStringLiteral("Tank Valves"))->GetStoredTypeName(), QStringLiteral("240-3"));
    EXPECT_TRUE(NamedInQuestion().contains(QStringLiteral("N8#40: Register 40012 to Well Pump Digital Output 3")))
        << RowsText(TestPrompt().Texts());
    EXPECT_EQ(RowsText(NamedAsLeavingPaths()), RowsText(leaving)) << RowsText(TestPrompt().Texts());
    EXPECT_EQ(RowsText(ChangedFiles(files, FolderFiles())), "");
    EXPECT_EQ(RowsText(Paths()), RowsText(paths));

    TestPrompt().Clear();
    ASSERT_TRUE(Click(QStringLiteral("Units/Tank Valves")));
    ChangeSelectedType(QStringLiteral("720R-MR"), {mrYes});
    ASSERT_EQ(Named(QStringLiteral("Tank Valves"))->GetStoredTypeName(), QStringLiteral("720R-MR"))
        << RowsText(TestPrompt().Texts());
    EXPECT_EQ(RowsText(NamedAsLeavingPaths()), RowsText(leaving));
    const auto expectLeft = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(RowsText(Paths()), "entry from Well Pump at 40003 via []\n"
                                     "gateway 45 > Well Pump DOT2 via []\n"
                                     "mapping DIN1 > Control Room link 50 via []\n"
                                     "mapping DIN1 > Pond North DOT1 via []\n"
                                     "mapping DIN2 > N8#40 link 40003 via []\n"
                                     "route at 50 via []");
        EXPECT_EQ(RowsText(StoredRelayedRoutes()), "");
        EXPECT_EQ(RowsText(StoredMappings()), "Control Room via []\nN8#40 via []\nPond North via []");
        EXPECT_FALSE(ConfigDat().contains(oldID));
        for (const QString& row : WellPumpPageRows())
            EXPECT_FALSE(row.contains(QStringLiteral("Tank Valves"))) << row.toStdString();
    };
    expectLeft("after the change");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    expectLeft("after a reopen");
}

// An N8 unit's block write and block read to a 720R-MR "720R-MR#21" added
// to the project, as the N8's mapping dialog makes them.
class RetypeBlockDestination : public TRetypeWindowTest
{
protected:
    void SetUp() override
    {
        TRetypeWindowTest::SetUp();
        ASSERT_TRUE(QFile::link(TestBinDir() + QStringLiteral("/Drivers"), FilePath(QStringLiteral("Drivers"))));
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 40));
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("720R-MR"), 21));
        TUnitN8* n8 = TUnitN8::AsUnitN8(Named(QStringLiteral("N8#40")));
        ASSERT_TRUE(n8 && Named(Bank));
        TMappingEditorValues values;
        values.Destination = Named(Bank)->GetUnitID();
        values.Name = QStringLiteral("Levels");
        values.RegLocal = 40001;
        values.RegRemote = 1;
        values.Count = 2;
        ASSERT_NE(n8->GetMappings()->GetBlockWrite()->CreateFromEditor(nullptr, values), nullptr);
        values.Name = QStringLiteral("Flows");
        values.RegLocal = 40011;
        ASSERT_NE(n8->GetMappings()->GetBlockRead()->CreateFromEditor(nullptr, values), nullptr);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        TestPrompt().Clear();
    }
    // The N8's mappings as stored: name and the name of the unit its
    // destination names (the reference as it stands when no unit has it).
    QStringList N8Mappings() const { return N8MappingsOf(QStringLiteral("N8#40")); }

    const QString Bank = QStringLiteral("720R-MR#21");
};

// A new type the N8's mapping dialog offers for a kind keeps the block
// mappings of that kind, naming the new unit; the others are named before
// anything changes (No changes no file) and go with Yes, also as stored.
TEST_F(RetypeBlockDestination, BlockMappingsStayOnlyWithATypeTheDialogOffersForTheirKind)
{
    const QString write = QStringLiteral("N8#40: Write Block 'Levels' to 720R-MR#21");
    const QString read = QStringLiteral("N8#40: Read Block 'Flows' to 720R-MR#21");
    const struct
    {
        const char* Type;
        QStringList Named;
        QStringList Kept;
    } cases[] = {
        // Receive-only: a block read cannot reach it.
        {"720R-MR", {read}, {QStringLiteral("Levels > 720R-MR#21")}},
        // No block mappings at all.
        {"240-1", {write}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        const QMap<QString, QByteArray> files = FolderFiles();
        const QStringList before = N8Mappings();
        TestPrompt().Clear();
        ASSERT_TRUE(Click(QStringLiteral("Units/") + Bank));
        ChangeSelectedType(QLatin1String(c.Type), {mrNo});
        EXPECT_EQ(RowsText(NamedInQuestion()), RowsText(c.Named)) << RowsText(TestPrompt().Texts());
        EXPECT_EQ(RowsText(ChangedFiles(files, FolderFiles())), "");
        EXPECT_EQ(RowsText(N8Mappings()), RowsText(before));

        TestPrompt().Clear();
        ASSERT_TRUE(Click(QStringLiteral("Units/") + Bank));
        ChangeSelectedType(QLatin1String(c.Type), {mrYes});
        ASSERT_EQ(Named(Bank)->GetStoredTypeName(), QLatin1String(c.Type)) << RowsText(TestPrompt().Texts());
        EXPECT_EQ(RowsText(N8Mappings()), RowsText(c.Kept));
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(RowsText(N8Mappings()), RowsText(c.Kept));
    }
}

} // namespace
} // namespace tarvix::test
