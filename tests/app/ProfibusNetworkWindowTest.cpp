// The Profibus network editor of the running main window over a copy of the
// stored Profibus project, driven as the user drives it: panels double
// clicked, devices and rows dragged, popup commands chosen, the property
// dialogs filled and closed with their buttons. Station addresses stay
// unique, the master's included; a change the bus cannot carry (the watchdog
// is too long for its two factors) is refused whole, in memory and in the
// project's files; a module's new I/O counts in the target rotation time.
#include "ProfibusWindowSupport.h"

#include "gateways/profibus/ProfibusModuleList.h"
#include "gateways/profibus/ProfibusModules.h"
#include "views/profibus/ProfibusListWidget.h"
#include "views/profibus/ProfibusMasterPropertiesForm.h"
#include "views/profibus/ProfibusPropertiesForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <limits>
#include <set>

namespace tarvix::test {
namespace {

const QString DummyModel = QStringLiteral("PYPROFIBUS DUMMY");

class ProfibusNetworkWindow : public TProfibusWindowTest
{
protected:
    QStringList UserFiles() const override { return {SmallModularFile}; }

    TProfibusDatabase& Database() const { return Master()->Database(); }
    QByteArray ProjectFile(const QString& name) const { return ReadFileBytes(QDir(ProjectFolder).filePath(name)); }

    // The station addresses the open project holds: the master's first.
    QList<int> StoredStations() const
    {
        const TProfibusDatabase& database = Database();
        QList<int> stations{database.GetMasterByte(ProfibusMaster::FDLAdd)};
        for (int n = 0; n < database.SlaveCount(); ++n)
            stations.append(database.GetSlave(n)->NodeAddress());
        return stations;
    }
};

// ---- Driving the editor ----

// The panel captions, as the editor shows them.
QStringList Captions(const TTheProfiMstr_Form& form)
{
    QStringList captions;
    for (int index = 0; index < form.PanelCount(); ++index)
        captions.append(form.Panel(index)->Caption());
    return captions;
}

// The station address a slave panel's caption shows: "(n) ...".
int CaptionAddress(const QString& caption)
{
    return caption.mid(1, caption.indexOf(u')') - 1).toInt();
}

QStringList ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// The bus parameters of the page, and the target rotation time it shows.
QStringList ShownBusParameters(const TTheProfiMstrProperties_Form& form)
{
    QStringList shown;
    for (const char* name : {"TSlot_Edit", "Tsdr_max_Edit", "RetryLimit_Edit", "Ttr_Edit", "Watchdog_Edit"})
        shown << MasterEdit(form, QString::fromLatin1(name))->text();
    shown << form.findChild<QLabel*>(QStringLiteral("TimersEquals_Label"))->text();
    shown << form.findChild<QLabel*>(QStringLiteral("WatchdogEquals_Label"))->text();
    return shown;
}

// ---- Station addresses ----

// The master moved to station 2 in its properties: the station list shows it
// there at once, and no device dropped, no slave row dragged and no "Add to
// Network" takes that address (nor any other taken one); the slave dialog
// does not offer it. Saved and opened again, every station has an address of
// its own and the project holds the slaves the editor showed, no others.
TEST_F(ProfibusNetworkWindow, TwoStationsNeverShareAnAddress)
{
    const QList<int> before = StoredStations();
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(before.first(), 0);
    const int fixtureSlave = before.last();
    ASSERT_NE(fixtureSlave, 2);
    QStringList shown;
    TestPrompt().Clear();
    InEditor(
        [&](TTheProfiMstr_Form& form) {
            ASSERT_EQ(StationType(form, 0), QStringLiteral("Master"));
            QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
            // Redrawn at once: the master's row is 2, row 0 is free.
            EXPECT_EQ(StationType(form, 2), QStringLiteral("Master"));
            EXPECT_EQ(StationType(form, 0), QString());
            EXPECT_TRUE(form.Panel(0)->Caption().startsWith(QStringLiteral("(2) ")));

            // A device dropped onto the master's row or the slave's is
            // refused, and so is one dropped onto row 0, free now (a slave's
            // address is never 0); onto a free row it becomes a slave there.
            QTreeWidgetItem* device = DeviceNode(form, RepeaterModel);
            for (const int taken : {2, fixtureSlave, 0}) {
                const TDragAnswer answer = DragNodeOntoRow(form, device, taken);
                EXPECT_FALSE(answer.Moved) << taken;
                EXPECT_FALSE(answer.Dropped) << taken;
            }
            EXPECT_EQ(form.PanelCount(), 2);
            const TDragAnswer free = DragNodeOntoRow(form, device, 7);
            EXPECT_TRUE(free.Dropped);
            ASSERT_EQ(form.PanelCount(), 3);
            EXPECT_EQ(StationType(form, 7), QStringLiteral("Slave"));

            // The new slave's row dragged onto the master's and onto the
            // other slave's is refused; onto a free row it moves.
            for (const int taken : {2, fixtureSlave}) {
                const TDragAnswer answer = DragRowOntoRow(form, 7, taken);
                EXPECT_FALSE(answer.Dropped) << taken;
            }
            EXPECT_EQ(StationType(form, 7), QStringLiteral("Slave"));
            EXPECT_TRUE(DragRowOntoRow(form, 7, 9).Dropped);
            EXPECT_EQ(StationType(form, 9), QStringLiteral("Slave"));
            // Row 0, free now, takes no slave row: a slave's address is
            // never set to 0.
            EXPECT_FALSE(DragRowOntoRow(form, 9, 0).Dropped);
            EXPECT_EQ(StationType(form, 0), QString());
            EXPECT_EQ(StationType(form, 9), QStringLiteral("Slave"));
            EXPECT_EQ(StationType(form, 2), QStringLiteral("Master"));

            // "Add to Network": the lowest address no station has.
            CatalogueCommand(form, RepeaterModel, QStringLiteral("Add to Network"));
            ASSERT_EQ(form.PanelCount(), 4);
            std::set<int> taken{2, fixtureSlave, 9};
            int lowest = 1;
            while (taken.count(lowest) != 0)
                ++lowest;
            EXPECT_TRUE(form.Panel(3)->Caption().startsWith(QStringLiteral("(%1) ").arg(lowest)))
                << form.Panel(3)->Caption().toStdString();
            EXPECT_EQ(StationType(form, lowest), QStringLiteral("Slave"));

            // The slave dialog offers no other station's address, nor 0.
            DoubleClickRow(form, 9);
            shown = Captions(form);
        },
        [&](TScriptedModal& modal) {
            modal.Expect<TTheProfiMstrProperties_Form>([](TTheProfiMstrProperties_Form& form) {
                ClickListRow(form.NodeAddressList(), QStringLiteral("2"));
                ClickButton(form, QDialogButtonBox::Ok);
            });
            modal.Expect<TTheProfiModuleProperties_Form>([&](TTheProfiModuleProperties_Form& form) {
                const QStringList offered = ListTexts(form.NodeAddressList());
                EXPECT_EQ(form.NodeAddressList()->currentItem()->text(), QStringLiteral("9"));
                for (const int other : {0, 2, fixtureSlave})
                    EXPECT_FALSE(offered.contains(QString::number(other))) << other;
                ClickButton(form, QDialogButtonBox::Cancel);
            });
        });
    EXPECT_FALSE(Messages().contains(WatchdogRefused));

    ASSERT_NO_FATAL_FAILURE(Reopen());
    const QList<int> stored = StoredStations();
    EXPECT_EQ(stored.first(), 2);
    EXPECT_EQ(std::set<int>(stored.begin(), stored.end()).size(), std::size_t(stored.size()));
    // The slaves the editor showed, and no others.
    QList<int> shownSlaves;
    for (int panel = 1; panel < shown.size(); ++panel)
        shownSlaves.append(CaptionAddress(shown[panel]));
    EXPECT_EQ(stored.mid(1), shownSlaves);
    InEditor([&](TTheProfiMstr_Form& form) {
        EXPECT_EQ(Captions(form), shown);
        EXPECT_EQ(StationType(form, 2), QStringLiteral("Master"));
    });
}

// ---- Changes the bus cannot carry ----

// With bus parameters that leave no room for more on the bus (the watchdog
// of one more bit time's rotation is too long for its two factors), every
// way of adding a slave or a module and a Universal Module given more I/O is
// refused with the watchdog's message: no panel, no slot, no record, and the
// project's files are as they were. Opened again, the project holds what
// the editor showed.
TEST_F(ProfibusNetworkWindow, AnAdditionTheBusCannotCarryAddsNothing)
{
    // A modular slave with a Universal Module beside the project's slave.
    InEditor([&](TTheProfiMstr_Form& form) {
        CatalogueCommand(form, DummyModel, QStringLiteral("Add to Network"));
        ASSERT_EQ(form.PanelCount(), 3);
        QTest::mouseClick(form.Panel(2), Qt::LeftButton);
        ASSERT_EQ(form.SelectedPanel(), 2);
        EXPECT_TRUE(DragNodeOntoRow(form, ModuleNode(form, DummyModel, TGSDModule::UniversalName), 0).Dropped);
    });
    ASSERT_EQ(Database().SlaveCount(), 2);
    // The project's objects as they are now (the editor's close may make
    // them anew).
    const auto dummySlots = [this]() -> TModuleIdentifiers& { return Database().GetSlave(1)->Slots(); };
    ASSERT_EQ(dummySlots().Count(), 1);
    ASSERT_EQ(dummySlots().Slot(0).GetName(), TGSDModule::UniversalName);

    // "User Defined", Retry Limit 255, and Tslot_Init and max Tsdr raised
    // until the target rotation time is within one bit time per slave of the
    // largest the watchdog takes.
    const quint32 largest = LargestTtr(Database().GetBaudRate(), 255);
    quint32 reached = 0;
    TestPrompt().Clear();
    InEditor([](TTheProfiMstr_Form& form) { QTest::mouseDClick(form.Panel(0), Qt::LeftButton); },
             [&](TScriptedModal& modal) {
                 modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                     qint64 perMaxTsdr = 0;
                     reached = RaiseTtrTowards(form, largest, &perMaxTsdr);
                     EXPECT_EQ(perMaxTsdr, 2);
                     ClickButton(form, QDialogButtonBox::Ok);
                 });
             });
    ASSERT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    ASSERT_LE(reached, largest);
    ASSERT_LT(largest - reached, 2u);
    ASSERT_EQ(Database().GetTtr(), reached);
    const QByteArray config = ProjectFile(QStringLiteral("PMCfg003.bin"));
    const QByteArray modules = ProjectFile(QStringLiteral("PMLst003.bin"));
    ASSERT_FALSE(config.isEmpty());

    QStringList shown;
    InEditor(
        [&](TTheProfiMstr_Form& form) {
            const QStringList captions = Captions(form);
            const auto refused = [&](const char* what) {
                SCOPED_TRACE(what);
                EXPECT_EQ(Messages(), QStringList{WatchdogRefused});
                EXPECT_EQ(Captions(form), captions);
                EXPECT_EQ(Database().SlaveCount(), 2);
                TestPrompt().Clear();
            };
            TestPrompt().Clear();
            QTreeWidgetItem* device = DeviceNode(form, RepeaterModel);
            DragNodeOntoBus(form, device);
            refused("dropped on the bus");
            DragNodeOntoRow(form, device, 20);
            refused("dropped on a free row");
            EXPECT_EQ(StationType(form, 20), QString());
            CatalogueCommand(form, RepeaterModel, QStringLiteral("Add to Network"));
            refused("added to the network");

            // The modular slave's dummySlots: a module of one input byte dropped
            // on them, then the Universal Module given 8 input words.
            QTest::mouseClick(form.Panel(2), Qt::LeftButton);
            ASSERT_EQ(form.SelectedPanel(), 2);
            DragNodeOntoRow(form, ModuleNode(form, DummyModel, QStringLiteral("dummy input module")), 1);
            refused("module dropped");
            EXPECT_EQ(dummySlots().Count(), 1);
            EXPECT_EQ(form.StationList()->topLevelItem(1)->text(3), QString());
            DoubleClickRow(form, 0);
            refused("Universal Module given input");
            EXPECT_EQ(dummySlots().Slot(0).Identifier().CfgText(), QStringLiteral("0x00"));
            EXPECT_EQ(form.StationList()->topLevelItem(0)->text(2), QStringLiteral("0x00"));
            EXPECT_EQ(Database().GetTtr(), reached);
            shown = Captions(form);
        },
        [&](TScriptedModal& modal) {
            modal.Expect<TTheProfiModuleProperties_Form>([](TTheProfiModuleProperties_Form& form) {
                form.IOTypeList()->setCurrentIndex(1);
                form.InputUnitList()->setCurrentIndex(1);
                form.InputLengthEdit()->setValue(8);
                ClickButton(form, QDialogButtonBox::Ok);
            });
        });
    EXPECT_EQ(ProjectFile(QStringLiteral("PMCfg003.bin")), config);
    EXPECT_EQ(ProjectFile(QStringLiteral("PMLst003.bin")), modules);

    TestPrompt().Clear();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_FALSE(Messages().contains(WatchdogRefused));
    EXPECT_EQ(Database().SlaveCount(), 2);
    EXPECT_EQ(Database().GetSlave(1)->Slots().Count(), 1);
    InEditor([&](TTheProfiMstr_Form& form) { EXPECT_EQ(Captions(form), shown); });
}

// "User Defined" with Retry Limit 255 and Tslot_Init 65535: Recalculate and
// OK are refused with the watchdog's message; the page shows the last set
// that could be calculated (the bus parameters and the times beside them
// alike), OK and Cancel close the dialog, and the project's master record is
// byte for byte what it was. Neither the editor's close nor opening the
// project again brings the message back.
TEST_F(ProfibusNetworkWindow, ABusParameterSetTheWatchdogCannotTakeIsRefusedWhole)
{
    InEditor([](TTheProfiMstr_Form&) {});
    const QByteArray config = ProjectFile(QStringLiteral("PMCfg003.bin"));
    ASSERT_FALSE(config.isEmpty());
    const quint32 ttr = Database().GetTtr();

    // Each opening's step ends with OK or Cancel: a dialog they leave open
    // fails the script.
    QStringList consistent;
    const auto typeTheSet = [](TTheProfiMstrProperties_Form& form) {
        TypeInto(MasterEdit(form, QStringLiteral("RetryLimit_Edit")), QStringLiteral("255"));
        TypeInto(MasterEdit(form, QStringLiteral("TSlot_Edit")), QStringLiteral("65535"));
    };
    const auto recalculate = [&](TTheProfiMstrProperties_Form& form) {
        typeTheSet(form);
        TestPrompt().Clear();
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Recalculate_Button")), Qt::LeftButton);
        EXPECT_EQ(Messages(), QStringList{WatchdogRefused});
        EXPECT_EQ(ShownBusParameters(form), consistent);
        EXPECT_EQ(MasterEdit(form, QStringLiteral("Ttr_Edit"))->text(), QString::number(ttr));
    };
    TestPrompt().Clear();
    InEditor(
        [&](TTheProfiMstr_Form& form) {
            QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
            QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
        },
        [&](TScriptedModal& modal) {
            modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                UserDefinedPage(form);
                consistent = ShownBusParameters(form);
                recalculate(form);
                typeTheSet(form);
                TestPrompt().Clear();
                ClickButton(form, QDialogButtonBox::Ok);
                EXPECT_EQ(Messages(), QStringList{WatchdogRefused});
            });
            modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                form.Pages()->setCurrentIndex(1);
                EXPECT_EQ(form.ProfileList()->currentItem()->text(), QStringLiteral("User Defined"));
                EXPECT_EQ(ShownBusParameters(form), consistent);
                recalculate(form);
                ClickButton(form, QDialogButtonBox::Cancel);
            });
        });
    // The second Recalculate's message, and none at the editor's close.
    EXPECT_EQ(Messages(), QStringList{WatchdogRefused});
    TestPrompt().Clear();
    EXPECT_EQ(Database().GetTtr(), ttr);
    EXPECT_EQ(ProjectFile(QStringLiteral("PMCfg003.bin")), config);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    InEditor([](TTheProfiMstr_Form&) {});
    EXPECT_FALSE(Messages().contains(WatchdogRefused)) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(ProjectFile(QStringLiteral("PMCfg003.bin")), config);
}

// A Universal Module given 8 input words and 4 output words in Module
// Properties: the target rotation time grows by 11 bit times per input byte
// and 22 per output byte, the Master Properties show it, and the project
// keeps it.
TEST_F(ProfibusNetworkWindow, AModulesNewIOCountsInTheTargetRotationTime)
{
    quint32 before = 0;
    QString shownTtr;
    InEditor(
        [&](TTheProfiMstr_Form& form) {
            CatalogueCommand(form, DummyModel, QStringLiteral("Add to Network"));
            ASSERT_EQ(form.PanelCount(), 3);
            QTest::mouseClick(form.Panel(2), Qt::LeftButton);
            EXPECT_TRUE(DragNodeOntoRow(form, ModuleNode(form, DummyModel, TGSDModule::UniversalName), 0).Dropped);
            before = Database().GetTtr();
            DoubleClickRow(form, 0);
            EXPECT_EQ(form.StationList()->topLevelItem(0)->text(4), QStringLiteral("0..15"));
            QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
        },
        [&](TScriptedModal& modal) {
            modal.Expect<TTheProfiModuleProperties_Form>([](TTheProfiModuleProperties_Form& form) {
                form.IOTypeList()->setCurrentIndex(3);
                form.InputUnitList()->setCurrentIndex(1);
                form.InputLengthEdit()->setValue(8);
                auto* outputUnit = form.OutputGroup()->findChildren<QComboBox*>().value(0);
                auto* outputLength = form.OutputGroup()->findChild<QSpinBox*>();
                ASSERT_NE(outputUnit, nullptr);
                ASSERT_NE(outputLength, nullptr);
                outputUnit->setCurrentIndex(1);
                outputLength->setValue(4);
                ClickButton(form, QDialogButtonBox::Ok);
            });
            modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                shownTtr = MasterEdit(form, QStringLiteral("Ttr_Edit"))->text();
                ClickButton(form, QDialogButtonBox::Cancel);
            });
        });
    const quint32 expected = before + 11 * 16 + 22 * 8;
    EXPECT_EQ(shownTtr, QString::number(expected));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Database().GetTtr(), expected);
}

// ---- Projects stored with what the editor no longer makes ----

// A project stored with two slaves at one station address and a slave at the
// master's: opening it and the editor rewrites nothing; each station shows
// its stored address (panels, and the property dialogs select it); no drop
// adds a station at a shared address and "Add to Network" takes one no
// station has; a slave dragged away from a shared row leaves the station
// still there shown in it, and Module Properties are refused nothing.
TEST_F(ProfibusNetworkWindow, AProjectStoredWithStationsSharingAnAddressOpensAsStored)
{
    const int fixtureSlave = Database().GetSlave(0)->NodeAddress();
    ASSERT_NE(fixtureSlave, 0);
    {
        TProfibusDatabase& database = Database();
        const auto file = database.GetSlave(0)->GetGSDFile();
        for (const int address : {fixtureSlave, 0}) {
            const int index = database.AddSlave(-1, file);
            database.GetSlave(index)->SetRecordWord(ProfibusSlave::StationAddress, quint16(address));
        }
        database.SaveToFile();
    }
    const QByteArray stored = ProjectFile(QStringLiteral("PMCfg003.bin"));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(StoredStations(), (QList<int>{0, fixtureSlave, fixtureSlave, 0}));
    InEditor([](TTheProfiMstr_Form&) {});
    EXPECT_EQ(ProjectFile(QStringLiteral("PMCfg003.bin")), stored);

    TestPrompt().Clear();
    QStringList offered;
    QString slaveSelected;
    QString masterSelected;
    InEditor(
        [&](TTheProfiMstr_Form& form) {
            const QStringList captions = Captions(form);
            ASSERT_EQ(captions.size(), 4);
            EXPECT_EQ(CaptionAddress(captions[1]), fixtureSlave);
            EXPECT_EQ(CaptionAddress(captions[2]), fixtureSlave);
            EXPECT_EQ(CaptionAddress(captions[3]), 0);
            DoubleClickRow(form, fixtureSlave);
            QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
            EXPECT_EQ(Captions(form), captions);

            // No device drops onto a shared address.
            QTreeWidgetItem* device = DeviceNode(form, RepeaterModel);
            for (const int shared : {0, fixtureSlave})
                EXPECT_FALSE(DragNodeOntoRow(form, device, shared).Dropped) << shared;
            EXPECT_EQ(form.PanelCount(), 4);
            CatalogueCommand(form, RepeaterModel, QStringLiteral("Add to Network"));
            ASSERT_EQ(form.PanelCount(), 5);
            const int added = CaptionAddress(form.Panel(4)->Caption());
            EXPECT_NE(added, 0);
            EXPECT_NE(added, fixtureSlave);

            // Each slave dragged off a shared row: the station still there
            // shows in it.
            EXPECT_TRUE(DragRowOntoRow(form, fixtureSlave, 90).Dropped);
            EXPECT_EQ(StationType(form, fixtureSlave), QStringLiteral("Slave"));
            EXPECT_EQ(StationType(form, 90), QStringLiteral("Slave"));
            EXPECT_TRUE(DragRowOntoRow(form, 0, 91).Dropped);
            EXPECT_EQ(StationType(form, 0), QStringLiteral("Master"));
            EXPECT_EQ(StationType(form, 91), QStringLiteral("Slave"));
            // The rows show every station: one row each now.
            std::set<int> rows;
            for (int row = 0; row <= 125; ++row)
                if (!StationType(form, row).isEmpty())
                    rows.insert(row);
            EXPECT_EQ(rows, (std::set<int>{0, fixtureSlave, 90, 91, added}));
        },
        [&](TScriptedModal& modal) {
            modal.Expect<TTheProfiModuleProperties_Form>([&](TTheProfiModuleProperties_Form& form) {
                offered = ListTexts(form.NodeAddressList());
                if (form.NodeAddressList()->currentItem() != nullptr)
                    slaveSelected = form.NodeAddressList()->currentItem()->text();
                ClickButton(form, QDialogButtonBox::Ok);
            });
            modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                if (form.NodeAddressList()->currentItem() != nullptr)
                    masterSelected = form.NodeAddressList()->currentItem()->text();
                ClickButton(form, QDialogButtonBox::Ok);
            });
        });
    EXPECT_EQ(slaveSelected, QString::number(fixtureSlave));
    EXPECT_FALSE(offered.contains(QStringLiteral("0")));
    EXPECT_EQ(masterSelected, QStringLiteral("0"));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();

    ASSERT_NO_FATAL_FAILURE(Reopen());
    const QList<int> stations = StoredStations();
    EXPECT_EQ(stations.mid(0, 4), (QList<int>{0, fixtureSlave, 90, 91}));
    EXPECT_EQ(std::set<int>(stations.begin(), stations.end()).size(), std::size_t(stations.size()));
}

// A project stored with bus parameters whose watchdog cannot be calculated
// (an older version could store such a set): opening it says so and
// rewrites nothing; Master Properties show the stored set with the times it
// holds (the rotation time of its Ttr, the watchdog its Data_Control_Time
// was worked out for); a slave added is refused with the watchdog's message,
// and the project's files stay as they were.
TEST_F(ProfibusNetworkWindow, AProjectStoredWithBusParametersTheWatchdogCannotTakeOpensAsStored)
{
    {
        Master()->SetBusParameterProfile(1);
        Master()->SaveToFile();
        TProfibusDatabase& database = Database();
        database.SetMasterByte(ProfibusMaster::MaxRetryLimit, 255);
        database.SetMasterWord(ProfibusMaster::Tsl, 65535);
        database.SetMasterWord(ProfibusMaster::Ttr, 0x0100); // the high word
        database.SetModified(true);
        database.SaveToFile();
    }
    const QByteArray stored = ProjectFile(QStringLiteral("PMCfg003.bin"));
    const QByteArray image = ProjectFile(QStringLiteral("UserCfg.bin"));
    TestPrompt().Clear();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().first().startsWith(WatchdogRefused)) << Messages().first().toStdString();
    const TProfibusDatabase& database = Database();
    const quint32 ttr = database.GetTtr();
    ASSERT_GT(ttr, 0x01000000u);
    const double bitRate = double(TProfibusDatabase::BaudRateValue(database.GetBaudRate()));
    const qint64 units = database.GetMasterWord(ProfibusMaster::DataControlTime) / 6;
    ASSERT_GT(units, 0);

    TestPrompt().Clear();
    QStringList shown;
    InEditor(
        [&](TTheProfiMstr_Form& form) {
            QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
            TestPrompt().Clear();
            CatalogueCommand(form, RepeaterModel, QStringLiteral("Add to Network"));
            EXPECT_EQ(Messages(), QStringList{WatchdogRefused});
            EXPECT_EQ(form.PanelCount(), 2);
        },
        [&](TScriptedModal& modal) {
            modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                form.Pages()->setCurrentIndex(1);
                shown = ShownBusParameters(form);
                ClickButton(form, QDialogButtonBox::Cancel);
            });
        });
    EXPECT_EQ(shown, (QStringList{QStringLiteral("65535"), QStringLiteral("150"), QStringLiteral("255"),
                                  QString::number(ttr), QString::number(qRound64(bitRate * double(units) / 100)),
                                  QString::number(ttr / bitRate * 1000, 'f', 2) + QStringLiteral(" ms"),
                                  QString::number(double(units) * 10, 'f', 2) + QStringLiteral(" ms")}));
    EXPECT_EQ(ProjectFile(QStringLiteral("PMCfg003.bin")), stored);
    EXPECT_EQ(ProjectFile(QStringLiteral("UserCfg.bin")), image);
}

// ---- Stations sharing a module list ----

// A project stored with three slaves at one station: they share the module
// list record of its key. One dragged to another station, and one deleted
// from the list's popup menu: the record stays under the station's key for
// the one still there, and the moved one has it under its new key. Opened
// again, each slave has its modules.
TEST_F(ProfibusNetworkWindow, SlavesStoredAtOneStationKeepTheirSharedModuleList)
{
    const int fixtureSlave = Database().GetSlave(0)->NodeAddress();
    // The project's slave given a module.
    InEditor([&](TTheProfiMstr_Form& form) {
        QTest::mouseClick(form.Panel(1), Qt::LeftButton);
        ASSERT_EQ(form.SelectedPanel(), 1);
        QTreeWidgetItem* device = DeviceNode(form, RepeaterModel);
        ASSERT_NE(device, nullptr);
        ASSERT_GT(device->childCount(), 0);
        EXPECT_TRUE(DragNodeOntoRow(form, device->child(0), 0).Dropped);
    });
    const QString listFile = Database().GetSlave(0)->Slots().ModuleList().GetFileName();
    const auto record = [&](int station) {
        return StoredRecordWords(listFile, TModuleList::RecordType, quint16(station));
    };
    const auto stored = record(fixtureSlave);
    ASSERT_TRUE(stored.has_value());
    ASSERT_GT(stored->value(0), 0);
    {
        TProfibusDatabase& database = Database();
        for (int copy = 0; copy < 2; ++copy) {
            const int index = database.AddSlave(-1, database.GetSlave(0)->GetGSDFile());
            for (int n = 0; n < ProfibusSlave::RecordSize; ++n)
                database.GetSlave(index)->SetRecordByte(n, database.GetSlave(0)->GetRecordByte(n));
        }
        database.SetModified(true);
        database.SaveToFile();
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_EQ(StoredStations(), (QList<int>{0, fixtureSlave, fixtureSlave, fixtureSlave}));
    const auto modules = [&](int slave) {
        QStringList names;
        const TModuleIdentifiers& held = Database().GetSlave(slave)->Slots();
        for (int n = 0; n < held.Count(); ++n)
            names.append(held.Slot(n).GetName());
        return names;
    };
    const QStringList names = modules(0);
    ASSERT_FALSE(names.isEmpty());
    ASSERT_FALSE(names.contains(TProfibusDatabaseEntry::ModuleNotFoundText));

    // The project's file as each change leaves it, and as the editor's
    // close leaves it. The row shows the last slave at the station: the one
    // moved, then the one deleted, are not the first.
    InEditor([&](TTheProfiMstr_Form& form) {
        EXPECT_TRUE(DragRowOntoRow(form, fixtureSlave, 90).Dropped);
        EXPECT_EQ(StationType(form, 90), QStringLiteral("Slave"));
        EXPECT_EQ(record(fixtureSlave), stored);
        EXPECT_EQ(record(90), stored);
    });
    EXPECT_EQ(record(fixtureSlave), stored);
    EXPECT_EQ(record(90), stored);
    InEditor([&](TTheProfiMstr_Form& form) {
        TestPrompt().Answer(mrYes);
        PopupCommand(form.StationList(), StationRow(form, fixtureSlave), QStringLiteral("Delete"));
        EXPECT_EQ(form.PanelCount(), 3);
        EXPECT_EQ(StationType(form, fixtureSlave), QStringLiteral("Slave"));
        EXPECT_EQ(record(fixtureSlave), stored);
    });
    EXPECT_EQ(record(fixtureSlave), stored);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    QList<int> stations = StoredStations();
    std::sort(stations.begin(), stations.end());
    EXPECT_EQ(stations, (QList<int>{0, fixtureSlave, 90}));
    for (int slave = 0; slave < Database().SlaveCount(); ++slave)
        EXPECT_EQ(modules(slave), names) << slave;
}

// ---- The station shown selected ----

// One panel shown selected, and the description above the network names
// that panel's station.
void ExpectShownSelected(const TTheProfiMstr_Form& form, int panel)
{
    QList<int> shown;
    for (int index = 0; index < form.PanelCount(); ++index)
        if (form.Panel(index)->IsShownSelected())
            shown.append(index);
    EXPECT_EQ(shown, QList<int>{panel});
    ASSERT_NE(form.Panel(panel), nullptr);
    EXPECT_EQ(form.DescriptionLabel()->text(),
              (panel == 0 ? QStringLiteral("Master ") : QStringLiteral("Slave ")) + form.Panel(panel)->Caption());
}

// In the master's station list: a slave's row double clicked and its dialog
// closed with OK leaves that slave's panel shown selected under its own
// description; a slave deleted from the list's popup menu leaves the
// master's panel selected under the master's description. Both with the
// master at station 0 and moved off it.
TEST_F(ProfibusNetworkWindow, ThePanelShownSelectedIsTheStationDescribed)
{
    const int fixtureSlave = Database().GetSlave(0)->NodeAddress();
    for (const int master : {0, 4}) {
        SCOPED_TRACE(master);
        InEditor(
            [&](TTheProfiMstr_Form& form) {
                // The editor active again as a dialog or the popup menu
                // closes, as on a desktop: the focus returns to the list.
                const auto activate = [&form] {
                    form.activateWindow();
                    return QTest::qWaitForWindowActive(&form);
                };
                ASSERT_TRUE(activate());
                if (master != 0)
                    QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
                CatalogueCommand(form, RepeaterModel, QStringLiteral("Add to Network"));
                ASSERT_EQ(form.PanelCount(), 3);
                const int added = CaptionAddress(form.Panel(2)->Caption());
                ASSERT_TRUE(activate());
                DoubleClickRow(form, fixtureSlave);
                ASSERT_TRUE(activate());
                ExpectShownSelected(form, 1);
                DoubleClickRow(form, added);
                ASSERT_TRUE(activate());
                ExpectShownSelected(form, 2);
                TestPrompt().Answer(mrYes);
                PopupCommand(form.StationList(), StationRow(form, added), QStringLiteral("Delete"));
                ASSERT_TRUE(activate());
                ASSERT_EQ(form.PanelCount(), 2);
                EXPECT_EQ(form.SelectedPanel(), 0);
                ExpectShownSelected(form, 0);
                EXPECT_EQ(StationType(form, master), QStringLiteral("Master"));
            },
            [&](TScriptedModal& modal) {
                if (master != 0)
                    modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                        ClickListRow(form.NodeAddressList(), QString::number(master));
                        ClickButton(form, QDialogButtonBox::Ok);
                    });
                for (int slave = 0; slave < 2; ++slave)
                    modal.Expect<TTheProfiModuleProperties_Form>(
                        [](TTheProfiModuleProperties_Form& form) { ClickButton(form, QDialogButtonBox::Ok); });
            });
    }
}

// ---- Master Properties closed without OK ----

enum class TClosing
{
    Cancel,
    Escape,
    CloseBox
};

const char* ClosingName(TClosing closing)
{
    return closing == TClosing::Cancel ? "Cancel" : closing == TClosing::Escape ? "Escape" : "close box";
}

void CloseWithout(QDialog& form, TClosing closing)
{
    switch (closing) {
    case TClosing::Cancel:
        ClickButton(form, QDialogButtonBox::Cancel);
        break;
    case TClosing::Escape:
        QTest::keyClick(&form, Qt::Key_Escape);
        break;
    case TClosing::CloseBox:
        form.close();
        break;
    }
    EXPECT_FALSE(form.isVisible());
}

// The master record's bus parameters as the database holds them.
QStringList MasterBusParameters(const TProfibusDatabase& database)
{
    using namespace ProfibusMaster;
    return {QString::number(database.GetBaudRate()),
            QString::number(database.GetMasterWord(Tsl)),
            QString::number(database.GetMasterWord(MaxTsdr)),
            QString::number(database.GetMasterByte(Tset)),
            QString::number(database.GetMasterByte(Tqui)),
            QString::number(database.GetMasterByte(MaxRetryLimit)),
            QString::number(database.GetTtr())};
}

// From 1500 kBit/sec Single Master, 12000 kBit/sec and "User Defined"
// clicked, then the dialog closed with Cancel, Escape or its close box: it
// opens again showing the set it had, the project's master record and
// profile are byte for byte what they were, and so they are after the
// project is opened again.
TEST_F(ProfibusNetworkWindow, MasterPropertiesClosedWithoutOKStoreNothing)
{
    InEditor([](TTheProfiMstr_Form&) {});
    const QByteArray config = ProjectFile(QStringLiteral("PMCfg003.bin"));
    const QByteArray image = ProjectFile(QStringLiteral("UserCfg.bin"));
    ASSERT_FALSE(config.isEmpty());
    ASSERT_EQ(Database().GetBaudRate(), 6);
    ASSERT_EQ(Master()->GetBusParameterProfile(), 0);
    const QStringList stored = MasterBusParameters(Database());
    QStringList shownAtOpening;
    for (const TClosing closing : {TClosing::Cancel, TClosing::Escape, TClosing::CloseBox}) {
        SCOPED_TRACE(ClosingName(closing));
        TestPrompt().Clear();
        QStringList shownAgain;
        QString rateAgain;
        QString profileAgain;
        InEditor(
            [](TTheProfiMstr_Form& form) {
                QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
                QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
            },
            [&](TScriptedModal& modal) {
                modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                    form.Pages()->setCurrentIndex(1);
                    shownAtOpening = ShownBusParameters(form);
                    form.Pages()->setCurrentIndex(0);
                    ClickListRow(form.BaudRateList(), QStringLiteral("12000 kBit/sec"));
                    ClickListRow(form.ProfileList(), QStringLiteral("User Defined"));
                    EXPECT_EQ(Database().GetBaudRate(), 9);
                    CloseWithout(form, closing);
                });
                modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                    rateAgain = form.BaudRateList()->currentItem()->text();
                    profileAgain = form.ProfileList()->currentItem()->text();
                    form.Pages()->setCurrentIndex(1);
                    shownAgain = ShownBusParameters(form);
                    ClickButton(form, QDialogButtonBox::Cancel);
                });
            });
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
        EXPECT_EQ(rateAgain, QStringLiteral("1500 kBit/sec"));
        EXPECT_EQ(profileAgain, QStringLiteral("Single Master"));
        EXPECT_EQ(shownAgain, shownAtOpening);
        EXPECT_EQ(MasterBusParameters(Database()), stored);
        EXPECT_EQ(ProjectFile(QStringLiteral("PMCfg003.bin")), config);
        EXPECT_EQ(ProjectFile(QStringLiteral("UserCfg.bin")), image);
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(MasterBusParameters(Database()), stored);
    EXPECT_EQ(Master()->GetBusParameterProfile(), 0);
}

// "User Defined" with Retry Limit 255 at 1500 kBit/sec, then 9.6 kBit/sec
// clicked: refused with the watchdog's message, and the list selects 1500
// kBit/sec again. OK then closes with no message and stores what the dialog
// showed; opened again, the project keeps 1500 kBit/sec.
TEST_F(ProfibusNetworkWindow, ARefusedBaudRateIsNotLeftSelected)
{
    TestPrompt().Clear();
    InEditor([](TTheProfiMstr_Form& form) { QTest::mouseDClick(form.Panel(0), Qt::LeftButton); },
             [&](TScriptedModal& modal) {
                 modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                     UserDefinedPage(form);
                     TypeInto(MasterEdit(form, QStringLiteral("RetryLimit_Edit")), QStringLiteral("255"));
                     ClickButton(form, QDialogButtonBox::Ok);
                 });
             });
    ASSERT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    ASSERT_EQ(Database().GetMasterByte(ProfibusMaster::MaxRetryLimit), 255);
    const QStringList stored = MasterBusParameters(Database());
    QStringList selected;
    QString current;
    QStringList afterOK;
    InEditor([](TTheProfiMstr_Form& form) { QTest::mouseDClick(form.Panel(0), Qt::LeftButton); },
             [&](TScriptedModal& modal) {
                 modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                     QListWidget* rates = form.BaudRateList();
                     const QListWidgetItem* slow =
                         rates->findItems(QStringLiteral("9.6 kBit/sec"), Qt::MatchExactly).value(0);
                     ASSERT_NE(slow, nullptr);
                     QTest::mouseClick(rates->viewport(), Qt::LeftButton, Qt::NoModifier,
                                       rates->visualItemRect(slow).center());
                     EXPECT_EQ(Messages(), QStringList{WatchdogRefused});
                     for (const QListWidgetItem* item : rates->selectedItems())
                         selected.append(item->text());
                     current = rates->currentItem() != nullptr ? rates->currentItem()->text() : QString();
                     TestPrompt().Clear();
                     ClickButton(form, QDialogButtonBox::Ok);
                     afterOK = Messages();
                 });
             });
    EXPECT_EQ(selected, QStringList{QStringLiteral("1500 kBit/sec")});
    EXPECT_EQ(current, QStringLiteral("1500 kBit/sec"));
    EXPECT_TRUE(afterOK.isEmpty()) << afterOK.join(u'\n').toStdString();
    EXPECT_EQ(MasterBusParameters(Database()), stored);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(MasterBusParameters(Database()), stored);
}

// ---- Module Properties closed without OK ----

// The input ranges the module rows show ("a..b" or "a"), as pairs.
QList<QPair<int, int>> InputRanges(const TTheProfiMstr_Form& form)
{
    QList<QPair<int, int>> ranges;
    for (int row = 0; row < form.StationList()->topLevelItemCount(); ++row) {
        const QString text = form.StationList()->topLevelItem(row)->text(4);
        if (text.isEmpty())
            continue;
        const QStringList ends = text.split(QStringLiteral(".."));
        ranges.append({ends.first().toInt(), ends.last().toInt()});
    }
    return ranges;
}

// A Universal Module of 4 input bytes, its Module Properties closed with
// Escape, then with the close box: each time the next module dropped on the
// slave takes input bytes of its own, and so the project keeps them.
TEST_F(ProfibusNetworkWindow, AUniversalModuleClosedWithoutOKKeepsItsBytes)
{
    QList<QPair<int, int>> ranges;
    InEditor(
        [&](TTheProfiMstr_Form& form) {
            CatalogueCommand(form, DummyModel, QStringLiteral("Add to Network"));
            ASSERT_EQ(form.PanelCount(), 3);
            QTest::mouseClick(form.Panel(2), Qt::LeftButton);
            ASSERT_EQ(form.SelectedPanel(), 2);
            EXPECT_TRUE(DragNodeOntoRow(form, ModuleNode(form, DummyModel, TGSDModule::UniversalName), 0).Dropped);
            DoubleClickRow(form, 0);
            ASSERT_EQ(InputRanges(form), (QList<QPair<int, int>>{{0, 3}}));
            for (const int row : {1, 2}) {
                DoubleClickRow(form, 0);
                EXPECT_TRUE(
                    DragNodeOntoRow(form, ModuleNode(form, DummyModel, QStringLiteral("dummy input module")), row)
                        .Dropped);
            }
            ranges = InputRanges(form);
        },
        [&](TScriptedModal& modal) {
            modal.Expect<TTheProfiModuleProperties_Form>([](TTheProfiModuleProperties_Form& form) {
                form.IOTypeList()->setCurrentIndex(1);
                form.InputLengthEdit()->setValue(4);
                ClickButton(form, QDialogButtonBox::Ok);
            });
            for (const TClosing closing : {TClosing::Escape, TClosing::CloseBox})
                modal.Expect<TTheProfiModuleProperties_Form>(
                    [closing](TTheProfiModuleProperties_Form& form) { CloseWithout(form, closing); });
        });
    ASSERT_EQ(ranges.size(), 3);
    for (int one = 0; one < ranges.size(); ++one)
        for (int other = one + 1; other < ranges.size(); ++other)
            EXPECT_TRUE(ranges[one].second < ranges[other].first || ranges[other].second < ranges[one].first)
                << ranges[one].first << ".." << ranges[one].second << " and " << ranges[other].first << ".."
                << ranges[other].second;
    ASSERT_NO_FATAL_FAILURE(Reopen());
    InEditor([&](TTheProfiMstr_Form& form) {
        QTest::mouseClick(form.Panel(2), Qt::LeftButton);
        EXPECT_EQ(InputRanges(form), ranges);
    });
}

// After the master's or a slave's dialog closes, the keys go where they went
// before it opened: to the panel or the station list it was opened from,
// never to the device catalogue.
TEST_F(ProfibusNetworkWindow, TheKeysStayWhereTheStationsDialogWasOpened)
{
    const auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? std::string(focus->metaObject()->className()) + ' ' + focus->objectName().toStdString()
                     : std::string("none");
    };
    InEditor(
        [&](TTheProfiMstr_Form& form) {
            ASSERT_EQ(form.PanelCount(), 2);
            QTreeWidgetItem* catalogueItem = form.Catalogue()->currentItem();
            for (const int panel : {0, 1}) {
                SCOPED_TRACE(panel);
                QTest::mouseClick(form.Panel(panel), Qt::LeftButton);
                ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == form.Panel(panel); }, 2000))
                    << focusName();
                QTest::mouseDClick(form.Panel(panel), Qt::LeftButton);
                EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == form.Panel(panel); }, 2000))
                    << focusName();
                QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Down);
                EXPECT_EQ(form.Catalogue()->currentItem(), catalogueItem);
            }
            // From the master's row of the station list: the list again.
            QTest::mouseClick(form.Panel(0), Qt::LeftButton);
            DoubleClickRow(form, 0);
            EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == form.StationList(); }, 2000))
                << focusName();
            EXPECT_EQ(form.Catalogue()->currentItem(), catalogueItem);
        },
        [&](TScriptedModal& modal) {
            modal.Expect<TTheProfiMstrProperties_Form>(
                [](TTheProfiMstrProperties_Form& form) { ClickButton(form, QDialogButtonBox::Ok); });
            modal.Expect<TTheProfiModuleProperties_Form>(
                [](TTheProfiModuleProperties_Form& form) { ClickButton(form, QDialogButtonBox::Ok); });
            modal.Expect<TTheProfiMstrProperties_Form>(
                [](TTheProfiMstrProperties_Form& form) { ClickButton(form, QDialogButtonBox::Cancel); });
        });
}

} // namespace
} // namespace tarvix::test
