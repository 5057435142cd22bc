// The unit pages of the stored N8 project through the running main window:
// a unit kept in the project XML has its address picked by its page's Unit
// Address "..." with the address picker's checks; the mesh unit's radio address and mask
// are edited in the address-and-mask frame; "Connect to Unit" stands over the
// main window.
#include "FixtureProjects.h"

#include "app/legacy/AddressPickerForm.h"
#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "foundation/text/Utilities.h"
#include "n8model/units/UnitN8Base.h"
#include "project/unitlist/UnitsObject.h"
#include "views/frames/FrameViewFieldString.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/FrameIPAddressAndSubnet.h"
#include "views/n8/NetworkRadioForm.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8connect/UnitConnectForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace tarvix::test {
namespace {

class N8UnitPageWindow : public TProgramServicesTest
{};

// The program's own address picker; the other unit dialogs as scripted.
class TPickerDialogs : public TFakeUnitDialogs
{
public:
    bool PickUnitAddress(TUnit* unit, int mode, int count, bool newUnit, int& address) override
    {
        return PickUnitAddressWithPicker(unit, mode, count, newUnit, address);
    }
};

// The row of the address clicked in the picker.
void ClickAddress(TAddressPicker_Form& form, int address)
{
    QTreeView* list = form.Address_ListView;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (index.data().toString() == QString::number(address)) {
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
    }
    ADD_FAILURE() << "no row " << address;
}

// "..." beside Unit Address of an N8 unit and of a broadcast group: the
// address picker refuses an address another unit holds and takes a free
// one; the page, the project file and what names the unit by its address
// follow, also after a reopen.
TEST_F(N8UnitPageWindow, TheUnitAddressIsPickedWithTheChecksOfEveryAddressChange)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    TPickerDialogs picker;
    TScopedInstall<IUnitDialogs*> install(UnitDialogsSeam(), &picker);
    const auto pageOf = [this](TUnit* unit) -> TFrame_ViewUnit* {
        if (!Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return nullptr;
        QCoreApplication::processEvents();
        for (TFrame_ViewUnit* each : Window->findChildren<TFrame_ViewUnit*>())
            if (each->isVisible() && each->GetUnit() == unit)
                return each;
        return nullptr;
    };
    struct TCase
    {
        QString Unit;
        int Taken;
        int Free;
    };
    for (const TCase& c : {TCase{QStringLiteral("North Field"), 3, 20}, TCase{QStringLiteral("All Valves"), 3, 21}}) {
        SCOPED_TRACE(c.Unit.toStdString());
        TUnits* units = Window->Session->Units();
        auto* unit = dynamic_cast<TUnit*>(units->FindByName(c.Unit));
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->GetDataInProjectXML());
        TFrame_ViewUnit* page = pageOf(unit);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->Button_UnitAddress->isEnabled());
        QString refusal;
        bool takenAccepted = true;
        TestPrompt().Clear();
        TScriptedModal modal;
        modal.Expect<TAddressPicker_Form>([&](TAddressPicker_Form& form) {
            ClickAddress(form, c.Taken);
            takenAccepted = form.OK_BitBtn->isEnabled();
            refusal = form.Memo_Error->isHidden() ? QString() : form.Memo_Error->toPlainText();
            ClickAddress(form, c.Free);
            ASSERT_TRUE(form.OK_BitBtn->isEnabled());
            form.OK_BitBtn->click();
        });
        page->Button_UnitAddress->click();
        ASSERT_TRUE(modal.ScriptUsedUp());
        EXPECT_FALSE(takenAccepted);
        EXPECT_EQ(refusal, QStringLiteral("Address already used.  Please select a free address."));
        EXPECT_EQ(unit->GetAddress(), c.Free);
        EXPECT_EQ(page->Label_UnitAddress->text(), QString::number(c.Free));
    }
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, folder);
    TUnits* units = Window->Session->Units();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(dynamic_cast<TUnit*>(units->FindByName(QStringLiteral("North Field")))->GetAddress(), 20);
    EXPECT_EQ(dynamic_cast<TUnit*>(units->FindByName(QStringLiteral("All Valves")))->GetAddress(), 21);
    Window->Projects->CloseProject();
}

// The mesh unit's page, "Edit" of its radio network: the "Radio IP
// Configuration" dialog edits the address and mask in the address-and-mask
// frame, its captions "IP Address" and "IP Network Mask".
TEST_F(N8UnitPageWindow, TheRadioDialogEditsTheAddressAndMaskInTheAddressAndMaskFrame)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    TUnits* units = Window->Session->Units();
    ASSERT_NE(units, nullptr);
    auto* mesh = dynamic_cast<TUnit*>(units->FindByName(QStringLiteral("Mesh Relay")));
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(mesh)));
    QCoreApplication::processEvents();
    TFrame_ViewUnitN8M* page = nullptr;
    for (TFrame_ViewUnitN8M* each : Window->findChildren<TFrame_ViewUnitN8M*>())
        if (each->isVisible())
            page = each;
    ASSERT_NE(page, nullptr);
    QStringList captions;
    QString address;
    bool okEnabled = false;
    TScriptedModal modal;
    modal.Expect<TForm_ViewNetworkUnitRadio>([&](TForm_ViewNetworkUnitRadio& form) {
        auto* frame = form.findChild<TFrame_IPAddressAndSubnet*>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Frame_IPAddress, form.Frame_IPAddress);
        EXPECT_EQ(frame->Frame_IPNetworkMask, form.Frame_NetworkMask);
        EXPECT_EQ(form.Frame_IPAddress->GetMaskFrame(), form.Frame_NetworkMask);
        captions = {frame->Label_IPAddress->text(), frame->Label_IPSubnetMask->text()};
        address = IPAddressToText(form.Frame_IPAddress->GetAddress());
        okEnabled = form.Button_OK->isEnabled();
        form.Button_Cancel->click();
    });
    TestPrompt().Answer(mrOk);
    page->Button_RadioEdit->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("IP Address"), QStringLiteral("IP Network Mask")}));
    EXPECT_EQ(address, page->Edit_RadioIPAddress->text());
    EXPECT_TRUE(okEnabled);
    Window->Projects->CloseProject();
}

// "IO Diagnostics" of a unit page: the "Connect to Unit" dialog is the main
// window's, centred on it.
TEST_F(N8UnitPageWindow, ConnectToUnitOpensCentredOnTheMainWindow)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    auto* unit = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("North Field")));
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)));
    QCoreApplication::processEvents();
    TFrame_ViewUnitN8* page = nullptr;
    for (TFrame_ViewUnitN8* each : Window->findChildren<TFrame_ViewUnitN8*>())
        if (each->isVisible() && each->GetUnit() == unit)
            page = each;
    ASSERT_NE(page, nullptr);
    QWidget* parent = nullptr;
    QPoint centre;
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitConnect>([&](TForm_ViewUnitConnect& form) {
        parent = form.parentWidget();
        centre = form.frameGeometry().center();
        form.BitBtn_Cancel->click();
    });
    page->Button_IODiagnostics->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(parent, Window);
    EXPECT_LE((centre - Window->frameGeometry().center()).manhattanLength(), 40);
    Window->Projects->CloseProject();
}

// The login password on the pages of an N8 and of a mesh unit is shown and
// typed masked; what the field stores, and keeps with the project, is what
// was typed.
TEST_F(N8UnitPageWindow, ThePasswordIsMaskedAndStoredAsTyped)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    const auto passwordEdit = [this](const QString& name) -> QLineEdit* {
        TUnitN8Base* unit = TUnitN8Base::AsUnitN8Base(Window->Session->Units()->FindByName(name));
        if (!unit || !Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return nullptr;
        QCoreApplication::processEvents();
        const TFieldDynamic* password = unit->GetFieldList()->FieldByName(QStringLiteral("Password"));
        for (TFrame_ViewFieldString* each : Window->findChildren<TFrame_ViewFieldString*>())
            if (each->isVisible() && password && each->StringField == password)
                return each->Edit_FieldValue;
        return nullptr;
    };
    const auto stored = [this](const QString& name) {
        TUnitN8Base* unit = TUnitN8Base::AsUnitN8Base(Window->Session->Units()->FindByName(name));
        return unit ? unit->GetPassword() : QStringLiteral("(no unit)");
    };
    const QStringList units = {QStringLiteral("North Field"), QStringLiteral("Mesh Relay")};
    const QString typed = QStringLiteral("s3cret \"pw\"");
    for (const QString& name : units) {
        SCOPED_TRACE(name.toStdString());
        QLineEdit* edit = passwordEdit(name);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->text(), stored(name));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(stored(name), typed);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    }
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, folder);
    for (const QString& name : units) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(stored(name), typed);
        QLineEdit* edit = passwordEdit(name);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->text(), typed);
    }
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
