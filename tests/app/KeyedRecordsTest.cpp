// The records the project's image files keep under a unit's address word
// follow the unit through the running main window: a 240-G's configuration,
// block mappings and block sensitivities when its address is changed on its
// unit page, and a 720R-MT's block mappings when "&Load into New" reads a
// unit that answers at another unit's address; each is looked for in the
// files and on the pages after the project is opened again.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "devices/gateway240/Unit240C.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "devices/units/UnitClass.h"
#include "foundation/settings/ComPorts.h"
#include "gateways/images/SensConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "peers/R720UnitSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tarvix::test {
namespace {

constexpr int RecordsPort = 71;

class KeyedRecords : public TProjectCopyTest
{
protected:
    void TearDown() override
    {
        UnregisterComPort(RecordsPort);
        TProjectCopyTest::TearDown();
    }
    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const QString& name) const { return dynamic_cast<TUnit*>(Units().FindByName(name)); }
    TUnitPage* ShowUnitPage(TUnit* unit)
    {
        if (!unit || !Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return nullptr;
        return qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
    }
    // The Sensitivities page of the named 240-G; its Default Sensitivity edit.
    QLineEdit* ShowDefaultSensitivity(const QString& name)
    {
        TUnit* unit = Named(name);
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
            auto* image = dynamic_cast<TSensConfig*>(node->GetUserConfig());
            if (!image || image->GetUnit() != static_cast<IUserConfigUnit*>(unit))
                continue;
            if (!Window->Tree->SelectNode(node))
                return nullptr;
            auto* page = qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
            return page ? page->DefaultSens_Edit : nullptr;
        }
        return nullptr;
    }
    QString FileOf(const QString& name) const { return QDir(Folder).filePath(name); }
};

// The stored record of the image kind (file and type word) under the word.
bool HasRecord(const QString& path, quint16 type, quint16 word)
{
    return StoredRecordWords(path, type, word).has_value();
}

TEST_F(KeyedRecords, AGatewaysRecordsMoveWithItsAddressAndGoWithTheUnit)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("gateway")));
    TUnit* ethernet = Named(QStringLiteral("Ethernet"));
    ASSERT_NE(ethernet, nullptr);
    ASSERT_EQ(ethernet->GetLowestAddress(), 15);
    const quint16 before = ethernet->GetAddressWord();
    // Every image the gateway keeps under its address, with its file and type.
    struct TKind
    {
        QString File;
        quint16 Type;
    };
    QList<TKind> kinds;
    for (const TUserConfig* image : ethernet->AddressKeyedImages())
        kinds.append({image->GetFileName(), image->GetTypeWord()});
    ASSERT_EQ(kinds.size(), 3);
    EXPECT_TRUE(kinds[1].File.endsWith(QStringLiteral("Senscfg.bin"), Qt::CaseInsensitive))
        << kinds[1].File.toStdString();

    // Ethernet > Sensitivities: Default Sensitivity 2222.
    QLineEdit* sensitivity = ShowDefaultSensitivity(QStringLiteral("Ethernet"));
    ASSERT_NE(sensitivity, nullptr);
    sensitivity->setFocus();
    sensitivity->selectAll();
    QTest::keyClicks(sensitivity, QStringLiteral("2222"));
    // The unit page's "Change Address" to 9.
    TUnitPage* page = ShowUnitPage(ethernet);
    ASSERT_NE(page, nullptr);
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 9;
    page->ChangeAddr_BitBtn->click();
    ASSERT_EQ(ethernet->GetLowestAddress(), 9);
    const quint16 after = ethernet->GetAddressWord();
    ASSERT_NE(after, before);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    ethernet = Named(QStringLiteral("Ethernet"));
    ASSERT_NE(ethernet, nullptr);
    EXPECT_EQ(ethernet->GetLowestAddress(), 9);
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.File.toStdString());
        EXPECT_FALSE(HasRecord(kind.File, kind.Type, before));
    }
    // The configuration and the sensitivities are under the new address
    // (the block mappings hold a record once something is mapped).
    EXPECT_TRUE(HasRecord(kinds[0].File, kinds[0].Type, after));
    EXPECT_TRUE(HasRecord(kinds[1].File, kinds[1].Type, after));
    sensitivity = ShowDefaultSensitivity(QStringLiteral("Ethernet"));
    ASSERT_NE(sensitivity, nullptr);
    EXPECT_EQ(sensitivity->text(), QStringLiteral("2222"));

    // A new 240-G at 15 starts with the default, not with what was left.
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-G"), 15, ethernet->GetProtocolTypeName()));
    TUnit* added = Units().UnitItem(Units().GetCount() - 1);
    ASSERT_EQ(added->GetLowestAddress(), 15);
    sensitivity = ShowDefaultSensitivity(added->GetUnitName());
    ASSERT_NE(sensitivity, nullptr);
    EXPECT_NE(sensitivity->text(), QStringLiteral("2222"));

    // Delete Unit: no record of the gateway stays under its address.
    ASSERT_NE(ShowUnitPage(ethernet), nullptr);
    TestPrompt().Answer(mrYes);
    Window->Tree->Context_Delete->trigger();
    ASSERT_EQ(Named(QStringLiteral("Ethernet")), nullptr);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.File.toStdString());
        EXPECT_FALSE(HasRecord(kind.File, kind.Type, after));
    }
}

TEST_F(KeyedRecords, A720RMTLoadedIntoNewAtAnotherUnitsAddressKeepsItsMappingsUnderItsOwnAddress)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    Services->Install(SessionPauseSeam(), [](int) {});
    auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
    ASSERT_NE(reservoir, nullptr);
    const TBlockMaps720RMT& own = *reservoir->GetBlockMaps();
    const QString file = own.GetFileName();
    const quint16 type = own.GetTypeWord();
    const quint16 reservoirWord = reservoir->GetAddressWord();

    // A 720R-MT that answers at the reservoir's address and secondary
    // address, with the reservoir's configuration.
    peers::TR720UnitSimulator line("T720R-MT");
    line.SetWord(74, quint16(Window->Session->Project()->GetSystemAddress()));
    line.SetByte(76, quint8(reservoir->GetLowestAddress()));
    line.SetByte(927, quint8(reservoir->GetSecondaryAddress()));
    RegisterComPort(RecordsPort, QString::fromStdString(line.SlavePath()));
    ChooseComPortFromMenu(*Window, RecordsPort);
    ASSERT_EQ(Window->Session->Project()->GetCommPort(), RecordsPort);
    // The reservoir written into it from its unit page.
    TUnitPage* page = ShowUnitPage(reservoir);
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    page->ProgramUnit_BitBtn->click();
    ASSERT_EQ(line.Byte(64), 62) << TestPrompt().Texts().join(u'\n').toStdString();

    const int count = Units().GetCount();
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 40;
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("720R-MT")));
            form.OK_BitBtn->click();
        });
        Window->UnitOptions_LoadNew->trigger();
    }
    ASSERT_EQ(Units().GetCount(), count + 1) << TestPrompt().Texts().join(u'\n').toStdString();
    auto* read = dynamic_cast<TUnit720RMT*>(Units().UnitItem(count));
    ASSERT_NE(read, nullptr);
    // It answers at the reservoir's address and keeps it, with a secondary
    // address of its own: its address word is its own.
    ASSERT_EQ(read->GetLowestAddress(), reservoir->GetLowestAddress());
    ASSERT_NE(read->GetAddressWord(), reservoirWord);
    const QString readName = read->GetUnitName();
    const quint16 readWord = read->GetAddressWord();
    const QList<quint16> written = read->GetBlockMaps()->GetImageWords();

    ASSERT_NO_FATAL_FAILURE(Reopen());
    read = dynamic_cast<TUnit720RMT*>(Named(readName));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetAddressWord(), readWord);
    EXPECT_EQ(read->GetBlockMaps()->GetUnitWord(), readWord);
    EXPECT_EQ(StoredRecordWords(file, type, readWord), std::optional<QList<quint16>>(written));
    // The reservoir keeps its own key.
    reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
    ASSERT_NE(reservoir, nullptr);
    EXPECT_EQ(reservoir->GetBlockMaps()->GetUnitWord(), reservoirWord);
}

} // namespace
} // namespace tarvix::test
