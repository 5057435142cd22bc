// Mappings made in the legacy mapping dialogs written into a simulated unit
// and read back: the stored legacy project opened through the main window,
// an I/O mapping, a communications-fail mapping and a start-up poll of the
// 240-1 "Well Pump" made in their dialogs on its real mapping list, the unit
// written with "&Program Unit" and read back into a new unit with "&Load
// into New". The program's own services, shipped settings and driver
// libraries; the unit on a pseudo-terminal.
#include "FixtureProjects.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/LegacyMappingDialogs.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/legacy/PollMappingConfigForm.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "devices/ModelFactory.h"
#include "foundation/services/Progress.h"
#include "foundation/settings/ComPorts.h"
#include "legacy/LegacyTestSupport.h"
#include "peers/LegacyUnitSimulator.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace tarvix::test {
namespace {

constexpr int Port = 65;

class LegacyMappingRoad : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        ASSERT_TRUE(QFile::link((tarvix::test::TestBinDir() + QStringLiteral("/Drivers")),
                                FilePath(QStringLiteral("Drivers"))));
        RegisterComPort(Port, QString::fromStdString(Line.SlavePath()));
        Line.ActAs240Unit("240 01");
    }
    void TearDown() override
    {
        UnregisterComPort(Port);
        TProgramServicesTest::TearDown();
    }

    TUnits& Units() const { return *Window->Session->Units(); }
    // A mapping dialog as the mappings page opens it: inside its command.
    bool InCommand(const std::function<bool()>& edit)
    {
        bool answer = false;
        RunProjectChange(Window->Session->Project(), [&] {
            answer = edit();
            return true;
        });
        return answer;
    }
    TUnit* Named(const char* name) const { return dynamic_cast<TUnit*>(Units().FindByName(QLatin1String(name))); }

    // Each mapping as the unit holds it: kind, source I/O code and number,
    // units by address, destination I/O (a poll has none), invert, path.
    QStringList MappingRows(const TUnit& unit) const
    {
        const auto address = [this](const QString& ref) {
            const TUnit* named = Units().FindByID(ref);
            return named ? named->GetAddressText() : ref.startsWith(u'#') ? ref.mid(1) : ref;
        };
        QStringList rows;
        const TMaps& maps = *MapsOf(&unit);
        for (int i = 0; i < maps.Count(); ++i) {
            const TMap* m = maps.Item(i);
            QStringList path;
            for (int position = 1; position <= TMapping::RepeaterCount; ++position)
                path.append(address(m->GetRepeater(position)));
            const QString source = QStringLiteral("%1/%2").arg(int(m->GetSourceIOType())).arg(m->GetSourceIONumber());
            const QString output =
                m->GetKind() == TMappingKind::Startup ? QStringLiteral("-") : m->GetDestinationIOName();
            rows.append(QStringLiteral("%1 %2>%3:%4 %5 via %6")
                            .arg(m->GetKindText(), source, address(m->GetDestinationUnitRef()), output,
                                 m->GetInvert() ? QStringLiteral("inv") : QString(), path.join(QLatin1Char(','))));
        }
        return rows;
    }

    peers::TLegacyUnitSimulator Line;
};

int RowCaptioned(const TLegacyRowsList& list, const QString& caption)
{
    for (int row = 0; row < list.Count(); ++row)
        if (list.Caption(row) == caption)
            return row;
    return -1;
}

TEST_F(LegacyMappingRoad, MappingsMadeInTheDialogsAreWrittenAndReadBackEqual)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    ChooseComPortFromMenu(*Window, Port);
    ASSERT_EQ(Window->Session->Project()->GetCommPort(), Port);

    TUnit* well = Named("Well Pump");
    TUnit* relay = Named("Pump House");
    TUnit* meter = Named("Flow Meter");
    TUnit* gateway = Named("Control Room");
    ASSERT_TRUE(well && relay && meter && gateway);
    TMaps* maps = MapsOf(well);
    ASSERT_NE(maps, nullptr);
    TScriptedModal modal;

    // An I/O mapping: the second input, inverted, to the serial unit's third
    // output.
    TMap* io = maps->AddNewMapping(maps->Count(), well->GetUnitID());
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->SelectOnly(RowCaptioned(*form.OrigIO_ListView, QStringLiteral("Digital Input 2")));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(meter));
        form.DestIO_ListView->SelectOnly(RowCaptioned(*form.DestIO_ListView, QStringLiteral("Digital Output 3")));
        form.Invert_CheckBox->setChecked(true);
        form.OK_BitBtn->click();
    });
    ASSERT_TRUE(InCommand([&] { return EditIOMapping(*well, *maps, *io); }));

    // A communications-fail mapping: the serial unit failing sets DOT2.
    TMap* commsFail = maps->AddNewMapping(maps->Count(), well->GetUnitID());
    modal.Expect<TTheCommsMappingConfig_Form>([&](TTheCommsMappingConfig_Form& form) {
        form.FailedUnit_ListView->SelectRow(form.FailedUnit_ListView->RowOfUnit(meter));
        for (int row = 0; row < form.DestIO_ListView->Count(); ++row)
            if (form.DestIO_ListView->Caption(row) == QLatin1String("Digital Output 2"))
                form.DestIO_ListView->SelectOnly(row);
        form.OK_BitBtn->click();
    });
    ASSERT_TRUE(InCommand([&] { return EditCommsFailMapping(*well, *maps, *commsFail); }));

    // A start-up poll of the gateway through a typed repeater address.
    TMap* poll = maps->AddNewMapping(maps->Count(), well->GetUnitID());
    modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
        form.PollUnit_ListView->SelectRow(form.PollUnit_ListView->RowOfUnit(gateway));
        form.SandF_ComboBox[0]->ShowText(QStringLiteral("44"));
        form.OK_BitBtn->click();
    });
    ASSERT_TRUE(InCommand([&] { return EditStartupPollMapping(*well, *maps, *poll); }));
    ASSERT_TRUE(modal.ScriptUsedUp());

    const QStringList written = MappingRows(*well);
    EXPECT_EQ(written, (QStringList{QStringLiteral("IO 0/2>100:DOT3 inv via -1,-1,-1,-1,-1"),
                                    QStringLiteral("CommsFail 21/-1>100:DOT2  via -1,-1,-1,-1,-1"),
                                    QStringLiteral("Startup 21/-1>3:-  via 44,-1,-1,-1,-1")}));

    // Written through the unit page's command.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(well)));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    page->ProgramUnit_BitBtn->click();
    ASSERT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("Programming Complete. Please power down the unit to complete programming.")))
        << TestPrompt().Texts().join(u'\n').toStdString();

    // Read back into a new 240-1.
    const int before = Units().GetCount();
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 20;
    TestPrompt().Clear();
    modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
        form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("240-1")));
        if (form.ProtocolTypes_ComboBox->count() > 0)
            form.ProtocolTypes_ComboBox->setCurrentIndex(0);
        form.OK_BitBtn->click();
    });
    Window->UnitOptions_LoadNew->trigger();
    ASSERT_EQ(Units().GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
    TUnit* read = Units().UnitItem(before);
    EXPECT_EQ(MappingRows(*read).join(u'\n').toStdString(), written.join(u'\n').toStdString());
}

} // namespace
} // namespace tarvix::test
