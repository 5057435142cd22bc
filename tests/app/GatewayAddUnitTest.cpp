// New gateways through the running main window with the shipped settings:
// "New Unit" offers each gateway type the protocols its images serve (the
// serial protocols to the 240-C family, the fieldbus interfaces to the
// 240-G family, the repeater to both), the chosen protocol gives the new
// unit its own image with its own page, and "Change Protocol" offers the
// same list. The protocol chosen is in the image file at once, and a
// gateway whose record is missing keeps no protocol nobody chose.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "legacy/image240c/Maps240c.h"
#include "project/images/UserConfigBinFile.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QTreeView>

namespace tarvix::test {
namespace {

class GatewayAddUnit : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        Folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), Folder));
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    QString Folder;

    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int index = 0; index < box->count(); ++index)
            items.append(box->itemText(index));
        return items;
    }

    // "New Unit" of the type with the protocol named; the protocols the
    // dialog offered. The address is allocated without asking the picker.
    TUnit* AddThroughWindow(const QString& type, const QString& protocol, QStringList& offered)
    {
        TUnits& units = *Window->Session->Units();
        const int before = units.GetCount();
        TestPrompt().Clear();
        TestPrompt().Answer(mrNo);
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([&](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type));
            offered = Items(form.ProtocolTypes_ComboBox);
            EXPECT_TRUE(form.ProtocolTypes_ComboBox->isVisible());
            EXPECT_FALSE(form.OK_BitBtn->isEnabled()) << "no protocol chosen yet";
            form.ProtocolTypes_ComboBox->setCurrentIndex(form.ProtocolTypes_ComboBox->findText(protocol));
            form.OK_BitBtn->click();
        });
        Window->UnitOptions_NewUnit->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
        if (units.GetCount() != before + 1) {
            ADD_FAILURE() << "no unit added: " << TestPrompt().Texts().join(u'\n').toStdString();
            return nullptr;
        }
        return units.UnitItem(before);
    }

    // The page of the unit's gateway image node.
    TConfigImagePage* ShowGatewayImage(TUnit* unit)
    {
        TMaps240c* maps = TMaps240c::Of(unit);
        if (!maps)
            return nullptr;
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes())
            if (node->GetUserConfig() == maps->GetGatewayImage() &&
                Window->Tree->NodeKind(node) == NodeKinds::ImageMappings)
                return Window->Tree->SelectNode(node) ? qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage())
                                                      : nullptr;
        return nullptr;
    }
};

struct TProtocolCase
{
    QString Name;
    int Type;
    // The page's settings groups shown, and the serial group's caption.
    QStringList Groups;
    QString SerialCaption;
};

const QStringList AllGroups = {QStringLiteral("MM_GroupBox"),         QStringLiteral("DF1Options_GroupBox"),
                               QStringLiteral("Profibus_GroupBox"),   QStringLiteral("ModbusPlus_GroupBox"),
                               QStringLiteral("DeviceNet_GroupBox"),  QStringLiteral("FieldbusOptions_GroupBox"),
                               QStringLiteral("Sensitivity_GroupBox")};

const std::vector<TProtocolCase>& SerialProtocols()
{
    static const std::vector<TProtocolCase> cases = {
        {QStringLiteral("Comli"), 0, {QStringLiteral("MM_GroupBox")}, QStringLiteral("Comli Settings")},
        {QStringLiteral("Modbus Master"), 1, {QStringLiteral("MM_GroupBox")}, QStringLiteral("Modbus Master Settings")},
        {QStringLiteral("Modbus Slave"), 2, {QStringLiteral("MM_GroupBox")}, QStringLiteral("Modbus Slave Settings")},
        {QStringLiteral("DF1 (Allen Bradley)"),
         3,
         {QStringLiteral("MM_GroupBox"), QStringLiteral("DF1Options_GroupBox")},
         QStringLiteral("DF1 Settings")},
        {QStringLiteral("Repeater"), 11, {}, {}},
    };
    return cases;
}

const std::vector<TProtocolCase>& FieldbusProtocols()
{
    const QString options = QStringLiteral("FieldbusOptions_GroupBox");
    static const std::vector<TProtocolCase> cases = {
        {QStringLiteral("Profibus Slave"), 4, {QStringLiteral("Profibus_GroupBox"), options}, {}},
        {QStringLiteral("Ethernet (ModbusTCP, EthernetIP, IT)"), 5, {options}, {}},
        {QStringLiteral("Ethernet (ModbusTCP, IT)"), 6, {options}, {}},
        {QStringLiteral("Ethernet (ModbusTCP)"), 7, {options}, {}},
        {QStringLiteral("Generic"), 8, {options}, {}},
        {QStringLiteral("Modbus Plus Slave"), 9, {QStringLiteral("ModbusPlus_GroupBox"), options}, {}},
        {QStringLiteral("DeviceNet Slave"), 10, {QStringLiteral("DeviceNet_GroupBox"), options}, {}},
        {QStringLiteral("Repeater"), 11, {}, {}},
        {QStringLiteral("Profibus Master"), 12, {options}, {}},
    };
    return cases;
}

QStringList Names(const std::vector<TProtocolCase>& cases)
{
    QStringList names;
    for (const TProtocolCase& c : cases)
        names.append(c.Name);
    return names;
}

TEST_F(GatewayAddUnit, EachGatewayTypeOffersItsProtocolsAndEachGivesItsOwnImagePage)
{
    struct TTypeCase
    {
        QString Type;
        const std::vector<TProtocolCase>* Protocols;
    };
    const TTypeCase types[] = {{QStringLiteral("240-C"), &SerialProtocols()},
                               {QStringLiteral("720-C"), &SerialProtocols()},
                               {QStringLiteral("240-G"), &FieldbusProtocols()},
                               {QStringLiteral("720-G"), &FieldbusProtocols()}};
    for (const TTypeCase& type : types) {
        for (const TProtocolCase& protocol : *type.Protocols) {
            SCOPED_TRACE((type.Type + u' ' + protocol.Name).toStdString());
            QStringList offered;
            TUnit* unit = AddThroughWindow(type.Type, protocol.Name, offered);
            EXPECT_EQ(offered, Names(*type.Protocols));
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->GetProtocolTypeIndex(), protocol.Type);
            TConfigImagePage* page = ShowGatewayImage(unit);
            ASSERT_NE(page, nullptr);
            TUserConfig* image = page->CurrentImage();
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->GetTypeWord(), protocol.Type);
            EXPECT_EQ(image->HeaderWord(5), protocol.Type) << "the module's protocol word";
            for (const QString& name : AllGroups) {
                auto* group = page->findChild<QGroupBox*>(name);
                ASSERT_NE(group, nullptr) << name.toStdString();
                EXPECT_EQ(group->isVisibleTo(page), protocol.Groups.contains(name)) << name.toStdString();
            }
            if (!protocol.SerialCaption.isEmpty()) {
                EXPECT_EQ(page->MM_GroupBox->title(), protocol.SerialCaption);
            }
        }
    }
}

// "Change Protocol" of the stored 240-C (a repeater) offers the serial
// protocols and makes its image the chosen one.
TEST_F(GatewayAddUnit, ChangeProtocolOffersTheSameProtocols)
{
    auto* gateway = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("Control Room")));
    ASSERT_NE(gateway, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(gateway)));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    QStringList offered;
    TScriptedModal modal;
    modal.Expect<TTheUnitType_Form>([&offered](TTheUnitType_Form& form) {
        offered = Items(form.ProtocolTypes_ComboBox);
        EXPECT_EQ(form.ProtocolTypes_ComboBox->currentText(), QStringLiteral("Repeater")) << "the unit's own";
        form.ProtocolTypes_ComboBox->setCurrentIndex(
            form.ProtocolTypes_ComboBox->findText(QStringLiteral("Modbus Slave")));
        form.OK_BitBtn->click();
    });
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk); // "Are you sure you want to change the Protocol Type ..."
    page->ChangeProtocol_Button->click();
    EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(offered, Names(SerialProtocols()));
    EXPECT_EQ(gateway->GetProtocolTypeIndex(), 2);
    TConfigImagePage* imagePage = ShowGatewayImage(gateway);
    ASSERT_NE(imagePage, nullptr);
    EXPECT_EQ(imagePage->CurrentImage()->GetTypeWord(), 2);
    EXPECT_EQ(imagePage->MM_GroupBox->title(), QStringLiteral("Modbus Slave Settings"));
}

// After the protocol changes, the gateway's node is selected again where
// the tree sorts it, and the tree shows it: it is not left scrolled to the
// end, where the node was made.
TEST_F(GatewayAddUnit, ThePageOfAChangedProtocolKeepsItsNodeInView)
{
    auto* gateway = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("Control Room")));
    ASSERT_NE(gateway, nullptr);
    QTreeView* view = Window->Tree->TreeView();
    Window->Tree->ExpandAll1Click();
    // A tree far longer than its view.
    view->setFixedHeight(4 * view->sizeHintForRow(0) + 2 * view->frameWidth());
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(gateway)));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    TScriptedModal modal;
    modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
        form.ProtocolTypes_ComboBox->setCurrentIndex(
            form.ProtocolTypes_ComboBox->findText(QStringLiteral("Modbus Slave")));
        form.OK_BitBtn->click();
    });
    TestPrompt().Answer(mrOk); // "Are you sure you want to change the Protocol Type ..."
    page->ChangeProtocol_Button->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(gateway->GetProtocolTypeIndex(), 2);
    TTreeNode* node = Window->Tree->Selected();
    ASSERT_EQ(node, Window->Tree->FindNodeOfUnit(gateway));
    QCoreApplication::processEvents();
    const QModelIndex index = Window->Tree->TreeModel()->IndexOf(node);
    const QRect shown = view->visualRect(index);
    EXPECT_TRUE(shown.isValid() && shown.top() >= 0 && shown.bottom() < view->viewport()->height())
        << shown.top() << " in " << view->viewport()->height();
}

// The protocol the user chooses is in the image file from the moment it is
// chosen, whatever ends the program then (a kill, a crash: the folder as it
// lies is opened and kept); and a gateway whose record is missing shows no
// protocol, and keeps none, until the user chooses one.
TEST_F(GatewayAddUnit, AChosenProtocolIsInTheFileAtOnceAndAMissingOneStaysNone)
{
    QStringList offered;
    TUnit* comli = AddThroughWindow(QStringLiteral("240-C"), QStringLiteral("Comli"), offered);
    TUnit* master = AddThroughWindow(QStringLiteral("240-G"), QStringLiteral("Profibus Master"), offered);
    ASSERT_TRUE(comli && master);
    // "Change Protocol" of the stored 240-C.
    auto* room = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("Control Room")));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(room)));
    auto* unitPage = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
    ASSERT_NE(unitPage, nullptr);
    TScriptedModal modal;
    modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
        form.ProtocolTypes_ComboBox->setCurrentIndex(
            form.ProtocolTypes_ComboBox->findText(QStringLiteral("DF1 (Allen Bradley)")));
        form.OK_BitBtn->click();
    });
    TestPrompt().Answer(mrOk); // "Are you sure you want to change the Protocol Type ..."
    unitPage->ChangeProtocol_Button->click();
    ASSERT_TRUE(modal.ScriptUsedUp());

    struct TGateway
    {
        QString ID;
        quint16 AddressWord;
        quint16 Type;
        QString Shown;
    };
    const std::vector<TGateway> gateways = {
        {comli->GetUnitID(), comli->GetAddressWord(), ptComli, QStringLiteral("Comli")},
        {master->GetUnitID(), master->GetAddressWord(), ptProfibusMaster, QStringLiteral("Profibus Master")},
        {room->GetUnitID(), room->GetAddressWord(), ptDf1, QStringLiteral("DF1 (Allen Bradley)")}};
    // The folder as the program leaves it when it ends now, without closing
    // the project.
    const QString ended = Scratch.filePath(QStringLiteral("ended"));
    ASSERT_TRUE(CopyFolder(Folder, ended));
    const QString records = QDir(ended).filePath(QStringLiteral("UserCfg.bin"));
    for (const TGateway& gateway : gateways)
        EXPECT_TRUE(StoredRecordWords(records, gateway.Type, gateway.AddressWord)) << gateway.Shown.toStdString();

    // What the unit page shows as each gateway's protocol.
    const auto shownProtocol = [this](const QString& id) {
        TUnit* unit = Window->Session->Units()->FindByID(id);
        if (!unit || !Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return QStringLiteral("(no unit)");
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        return page ? page->ProtocolType_Label->text() : QStringLiteral("(no page)");
    };
    // Opened, then closed with no change and opened again.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        OpenProjectThroughWindow(*Window, ended);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        for (const TGateway& gateway : gateways)
            EXPECT_EQ(shownProtocol(gateway.ID), gateway.Shown);
        Window->Projects->CloseProject();
    }

    // The Comli gateway's record gone from the file: no protocol, neither
    // after the open nor after a close and another open, and no record of
    // another protocol for it.
    {
        TBinFile file(records, TBinFile::fmOpenReadWrite);
        file.DeleteRecord(gateways[0].AddressWord, gateways[0].Type);
        file.Commit();
    }
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        OpenProjectThroughWindow(*Window, ended);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(shownProtocol(gateways[0].ID), QStringLiteral("None"));
        EXPECT_EQ(shownProtocol(gateways[1].ID), gateways[1].Shown);
        Window->Projects->CloseProject();
        TBinFile file(records, TBinFile::fmOpenRead);
        EXPECT_EQ(file.FindTypeOfUnit(gateways[0].AddressWord), -1);
    }
}

// The unit type dialog as New Unit and Change Protocol show it: its title
// bar shows its caption alone (the program's title is not added to it),
// wide enough for it in the title bar's bold font, each box right under its
// label from the top, the room the hidden boxes leave above the buttons at
// the bottom.
TEST_F(GatewayAddUnit, TheUnitTypeDialogShowsItsTitleWholeAndItsBoxesFromTheTop)
{
    const auto check = [](TTheUnitType_Form& form, const QList<QWidget*>& column) {
        QCoreApplication::processEvents();
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setBold(true);
        // (The window system adds the application's display name to every
        // title when one is set.)
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        const QString title = form.windowTitle();
        EXPECT_GT(form.width(), QFontMetrics(font).horizontalAdvance(title)) << title.toStdString();
        const auto* grid = static_cast<QGridLayout*>(form.layout());
        const QMargins margins = grid->contentsMargins();
        int top = margins.top();
        for (QWidget* control : column) {
            EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
            // Where it belongs, and no taller than it asks (a label drawn
            // in the middle of a tall row leaves a band above it).
            EXPECT_LE(control->y(), top + grid->verticalSpacing() + 1) << control->objectName().toStdString();
            EXPECT_LE(control->height(), control->sizeHint().height()) << control->objectName().toStdString();
            top = control->geometry().bottom() + 1;
        }
        EXPECT_GE(form.OK_BitBtn->geometry().bottom() + 1, form.height() - margins.bottom() - 1);
        form.Cancel_BitBtn->click();
    };
    TScriptedModal modal;
    modal.Expect<TTheUnitType_Form>([&check](TTheUnitType_Form& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Select the Unit Type"));
        check(form, {form.UnitTypes_Label, form.UnitTypes_ComboBox});
    });
    modal.Expect<TTheUnitType_Form>([&check](TTheUnitType_Form& form) {
        form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("240-C")));
        check(form,
              {form.UnitTypes_Label, form.UnitTypes_ComboBox, form.ProtocolTypes_Label, form.ProtocolTypes_ComboBox});
    });
    Window->UnitOptions_NewUnit->trigger();
    Window->UnitOptions_NewUnit->trigger();

    auto* gateway = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("Control Room")));
    ASSERT_NE(gateway, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(gateway)));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    modal.Expect<TTheUnitType_Form>([&check](TTheUnitType_Form& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Select the Protocol Type"));
        check(form, {form.ProtocolTypes_Label, form.ProtocolTypes_ComboBox});
    });
    page->ChangeProtocol_Button->click();
    EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
}

} // namespace
} // namespace tarvix::test
