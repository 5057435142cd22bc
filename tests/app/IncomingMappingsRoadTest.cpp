// Mappings that end in a unit that keeps incoming mappings, made through the
// main window on the stored legacy project with an N8 unit added to it:
// I/O mappings of the 240-1 "Well Pump" into the N8 and into the 240-C
// "Control Room", and a legacy-protocol write mapping of the N8 into the
// gateway; each end as it should be, also after the project is opened
// again; and the Communications Log naming the N8 register that a captured
// command of the "Well Pump" writes.
#include "FixtureProjects.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "legacy/LegacyTestSupport.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/dialogs/UnitViewList.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8/registers/IOSelectorCombo.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

namespace tarvix::test {
namespace {

class IncomingMappingsRoad : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        Folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), Folder));
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(AddN8());
        TestPrompt().Clear();
    }

    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const QString& name) const { return dynamic_cast<TUnit*>(Units().FindByName(name)); }
    TUnit* Well() const { return Named(QStringLiteral("Well Pump")); }
    TUnit* Gateway() const { return Named(QStringLiteral("Control Room")); }
    TUnitN8* N8() const { return TUnitN8::AsUnitN8(Named(N8Name)); }

    // "&New Unit" of the Unit Options menu: an N8 at address 40.
    void AddN8()
    {
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 40));
        ASSERT_NE(N8(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_EQ(N8()->GetAddressText(), QStringLiteral("40"));
    }

    // The project closed and opened again through the window.
    void Reopen()
    {
        Window->Projects->CloseProject();
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }

    // The unit's setting-group node of the kind selected; its page.
    template <class TPageClass> TPageClass* ShowPage(TUnit* unit, int kind)
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(unit, kind);
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TPageClass*>(Window->Pages->MadePageOfKind(kind));
    }

    // "New IO mapping" on the "Well Pump" mappings page: the inputs
    // captioned to the destination, the register typed when given.
    void MapWellInputs(const QStringList& inputs, TUnit* destination, const QString& location,
                       const QStringList& repeaters = {})
    {
        auto* page = ShowPage<TMappingsPage>(Well(), NodeKinds::Mappings);
        ASSERT_NE(page, nullptr);
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            TLegacyRowsList& list = *form.OrigIO_ListView;
            for (const QString& input : inputs)
                for (int row = 0; row < list.Count(); ++row)
                    if (list.Caption(row) == input)
                        list.AddToSelection(row);
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(destination));
            if (!location.isEmpty())
                form.DestIO_Edit->setText(location);
            for (int i = 0; i < repeaters.size(); ++i)
                form.SandF_ComboBox[std::size_t(i)]->ShowText(repeaters.at(i));
            form.OK_BitBtn->click();
        });
        page->NewIOMapping_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }

    // The "Well Pump" mappings to the unit, in list order.
    QList<TMapping*> WellMappingsTo(const TUnit* destination) const
    {
        QList<TMapping*> found;
        const TMaps* maps = MapsOf(Well());
        for (int i = 0; maps && i < maps->Count(); ++i)
            if (maps->Item(i)->GetDestinationUnitRef() == destination->GetUnitID())
                found.append(maps->Item(i));
        return found;
    }

    // What the N8 keeps of the legacy mappings it receives: "IMReg <- IReg at
    // the virtual address (0: its own)" each.
    QStringList IncomingOfN8() const
    {
        QStringList rows;
        const TMappingsV1Incoming* incoming = N8()->GetMappings()->GetLegacyIncoming();
        for (int i = 0; i < incoming->GetCount(); ++i) {
            const TMappingV1Incoming* mapping = incoming->Incoming(i);
            rows.append(QStringLiteral("%1 <- %2 at %3")
                            .arg(mapping->GetIMReg())
                            .arg(mapping->GetIReg())
                            .arg(mapping->GetVirtualAddress()));
        }
        return rows;
    }

    // The N8's mapping page, selected in the tree.
    TFrame_ViewMappingsEdit* N8MappingsPage()
    {
        auto* tree = Window->findChild<QTreeView*>();
        const QAbstractItemModel* model = tree ? tree->model() : nullptr;
        if (!model)
            return nullptr;
        const QModelIndexList units =
            model->match(model->index(0, 0), Qt::DisplayRole, N8Name, 1, Qt::MatchExactly | Qt::MatchRecursive);
        for (int row = 0; !units.isEmpty() && row < model->rowCount(units.first()); ++row) {
            const QModelIndex child = model->index(row, 0, units.first());
            if (child.data().toString() == QStringLiteral("Mappings")) {
                tree->setCurrentIndex(child);
                QCoreApplication::processEvents();
                for (auto* page : Window->findChildren<TFrame_ViewMappingsEdit*>())
                    if (page->isVisible())
                        return page;
            }
        }
        return nullptr;
    }

    static inline const QString N8Name = QStringLiteral("N8#40");
    QString Folder;
};

// Three inputs of the "Well Pump" mapped into the N8 in one run: each
// mapping takes the N8's next free register from the one typed, and the N8
// keeps an incoming mapping for each; both ends are the same after a reopen.
TEST_F(IncomingMappingsRoad, ARunOfLegacyMappingsIntoAnN8TakesItsNextFreeRegisters)
{
    const QString first = N8()->GetOutputName();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NO_FATAL_FAILURE(MapWellInputs(
        {QStringLiteral("Digital Input 1"), QStringLiteral("Digital Input 2"), QStringLiteral("Digital Input 3")}, N8(),
        first));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    const auto registersOfWellMappings = [this] {
        QStringList registers;
        for (TMapping* mapping : WellMappingsTo(N8()))
            registers.append(N8()->GetIncomingMappingText(mapping));
        return registers;
    };
    const QStringList registers = registersOfWellMappings();
    ASSERT_EQ(registers.size(), 3);
    // The N8's first output registers follow one another.
    const int start = first.toInt();
    EXPECT_EQ(registers, (QStringList{first, QString::number(start + 1), QString::number(start + 2)}));
    const QStringList incoming = IncomingOfN8();
    ASSERT_EQ(incoming.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(incoming.at(i).startsWith(registers.at(i) + QStringLiteral(" <- ")))
            << incoming.join(u'|').toStdString();

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(registersOfWellMappings(), registers);
    EXPECT_EQ(IncomingOfN8(), incoming);
}

// A single mapping into the gateway keeps its image location; both ends
// the same after a reopen.
TEST_F(IncomingMappingsRoad, ALegacyMappingIntoTheGatewayKeepsItsLocationAfterAReopen)
{
    ASSERT_NO_FATAL_FAILURE(MapWellInputs({QStringLiteral("Digital Input 1")}, Gateway(), QStringLiteral("10")));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(WellMappingsTo(Gateway()).size(), 1);
    EXPECT_EQ(Gateway()->GetIncomingMappingText(WellMappingsTo(Gateway()).first()), QStringLiteral("10"));
    EXPECT_FALSE(TMaps240c::Of(Gateway())->IsLocationFree(10));

    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_EQ(WellMappingsTo(Gateway()).size(), 1);
    EXPECT_EQ(Gateway()->GetIncomingMappingText(WellMappingsTo(Gateway()).first()), QStringLiteral("10"));
    EXPECT_FALSE(TMaps240c::Of(Gateway())->IsLocationFree(10));
}

// A legacy-protocol write mapping of the N8 into the gateway, made in the
// N8's mapping dialog: the gateway links it at the location entered and
// hands back the channel the N8 sends to; the N8's row shows the location;
// both ends are the same after a reopen.
TEST_F(IncomingMappingsRoad, AnN8LegacyWriteIntoTheGatewayIsLinkedAtItsLocation)
{
    TFrame_ViewMappingsEdit* page = N8MappingsPage();
    ASSERT_NE(page, nullptr);
    TMaps240c* image = TMaps240c::Of(Gateway());
    ASSERT_TRUE(image->IsLocationFree(20));
    const int gatewayMappings = int(image->AllMappings().size());
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            form.SelectKind(mk2LegacyWrite);
            form.ComboBox_Destination->setCurrentIndex(
                TUnitViewList::IndexOfUnitName(form.ComboBox_Destination, Gateway()->GetUnitID()));
            ASSERT_EQ(form.DestinationUnit(), Gateway());
            ASSERT_NE(form.Frame_IOAssociation->SingleItem(), nullptr);
            form.Frame_IOAssociation->SingleItem()->SetLocalFromEditor(0, 10001);
            form.Frame_IOAssociation->SingleItem()->SetRemoteReferenceFromEditor(0, QStringLiteral("#20"));
            form.BitBtn_OK->click();
        });
        page->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        TMappingsV1Write* writes = N8()->GetMappings()->GetLegacyWrite();
        ASSERT_EQ(writes->GetCount(), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        const TMappingV1Write* write = TMappingV1Write::AsMappingV1Write(writes->Mapping(0));
        ASSERT_NE(write, nullptr);
        TMaps240c* gateway = TMaps240c::Of(Gateway());
        ASSERT_EQ(int(gateway->AllMappings().size()), gatewayMappings + 1);
        EXPECT_FALSE(gateway->IsLocationFree(20));
        // The N8 sends to the channel the gateway gave it; its row shows
        // the gateway's location.
        EXPECT_TRUE(write->GetRegRemoteText().startsWith(u'#')) << write->GetRegRemoteText().toStdString();
        EXPECT_EQ(write->GetRemoteRegisterText(0), QStringLiteral("#20"));
    };
    ASSERT_NO_FATAL_FAILURE(check("made"));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_NO_FATAL_FAILURE(check("reopened"));
}

// The Communications Log of the "Well Pump" ("Diagnostics" on its page)
// opens a log file with commands the pump sent to the N8, directly and
// through two repeaters: the decode names the N8 register each mapping
// feeds, not the legacy output number; a command along the repeaters the
// other way round is no mapping's.
TEST_F(IncomingMappingsRoad, TheLogDecodesACommandToTheN8AsTheRegisterItFeeds)
{
    ASSERT_NO_FATAL_FAILURE(MapWellInputs({QStringLiteral("Digital Input 2")}, N8(), QStringLiteral("5")));
    ASSERT_NO_FATAL_FAILURE(MapWellInputs({QStringLiteral("Digital Input 3")}, N8(), QStringLiteral("6"),
                                          {QStringLiteral("44"), QStringLiteral("45")}));
    const TMappingsV1Incoming* incoming = N8()->GetMappings()->GetLegacyIncoming();
    ASSERT_EQ(incoming->GetCount(), 2) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(incoming->Incoming(0)->GetIMReg(), 5);
    ASSERT_EQ(incoming->Incoming(1)->GetIMReg(), 6);

    // The pump (8) to the address the mapping sends to, command 0x80 on
    // its legacy register, value 0x0005. A log file holds the gateway form
    // of a line: two hexadecimal digits a byte.
    const int system = Window->Session->Project()->GetSystemAddress();
    const auto hex = [](int value) { return QString::number(value, 16).toUpper().rightJustified(2, u'0'); };
    const auto lineTo = [&](const TMappingV1Incoming* mapping, const QList<int>& repeaters) {
        QStringList bytes{QStringLiteral("RX:"), hex(system >> 8), hex(system & 0xFF),
                          hex(0x80 + Well()->GetAddress())};
        for (const int repeater : repeaters)
            bytes.append(hex(repeater));
        const int sentTo = mapping->GetVirtualAddress() > 0 ? mapping->GetVirtualAddress() : N8()->GetAddress();
        bytes += {hex(sentTo),          QStringLiteral("00"), QStringLiteral("80"), hex(mapping->GetIReg()),
                  QStringLiteral("00"), QStringLiteral("05")};
        return bytes.join(u' ');
    };
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Well())));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Diagnostics_BitBtn->isEnabled());
    page->Diagnostics_BitBtn->click();
    TTheComms_Form* log = ExistingComms_Form();
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->isVisible());

    struct TCase
    {
        int Mapping;
        QList<int> Repeaters;
        QString Output;
    };
    const TCase cases[] = {
        {0, {}, N8()->GetIODisplayName(QStringLiteral("5"))},
        {1, {44, 45}, N8()->GetIODisplayName(QStringLiteral("6"))},
        {1, {45, 44}, QStringLiteral("Ouput #") + QString::number(incoming->Incoming(1)->GetIReg())},
    };
    const QString path = QDir(Scratch.path()).filePath(QStringLiteral("pump.log"));
    for (const TCase& c : cases) {
        const QString line = lineTo(incoming->Incoming(c.Mapping), c.Repeaters);
        SCOPED_TRACE(line.toStdString());
        WriteFileBytes(path, (line + QStringLiteral("\r\n")).toLatin1());
        TestPrompt().AnswerText(path);
        log->findChild<QPushButton*>(QStringLiteral("OpenLogFile_Button"))->click();
        const QString decoded = log->DecodeText();
        EXPECT_TRUE(decoded.endsWith(QStringLiteral("0x80  Command.|{") + c.Output + QStringLiteral(" = 0x0005}")))
            << decoded.toStdString();
    }
    log->EndAndClose();
}

} // namespace
} // namespace tarvix::test
