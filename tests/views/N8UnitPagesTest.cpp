// The N8 unit pages and the unit details page over an N8 project: the pages
// the navigator shows for the unit nodes, the broadcast label, renaming,
// the Terminal key, the reset countdown, the deferred delete, and the
// transmission count editors.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"

#include "common/ScriptedModal.h"

#include "foundation/core/Exceptions.h"
#include "n8model/io/ThermoCouple.h"
#include "n8model/network/Networks.h"
#include "n8model/units/UnitsN8.h"
#include "views/ViewsServices.h"
#include "views/frames/FormBubbleHint.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/NetworkRadioForm.h"
#include "views/n8/NetworkSettingsFrame.h"
#include "views/n8/ThermocoupleEditForm.h"
#include "views/n8/UnitDetailsN8Frame.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8/UnitThermocoupleFrame.h"
#include "views/tree/FrameViewConfigNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace tarvix::test;

namespace {

// An N8 project whose units are made once the views' classes are in place.
class TN8PagesTest : public TN8ProjectTest
{
protected:
    // The scope that holds the view classes starts before the base class builds the project,
    // because the unit made at the end already needs those classes to create its pages. TearDown
    // runs the same steps backwards.
    void SetUp() override
    {
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        Unit = AddN8(12);
        ASSERT_NE(Unit, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, so its page is destroyed while the unit and project it shows
        // still exist. The view classes go last, after the project that used them.
        Host.reset();
        TN8ProjectTest::TearDown();
        FViews.reset();
    }
    // The unit's page in a shown window, made as the navigator makes it.
    template <class TFrame> TFrame* ShowPage(TUnitBase* unit, bool details = false)
    {
        // A second call replaces the window of the first, and the page inside goes with it, so a
        // frame pointer from an earlier call must not be used again.
        Host = std::make_unique<THostWindow>();
        QWidget* widget = details ? unit->CreateDetailsFrame(Host.get()) : unit->CreateUnitFrame(Host.get());
        auto* frame = dynamic_cast<TFrame*>(widget);
        // A page of another class than the test asked for comes back as null, so callers assert on
        // the result before touching it.
        if (!frame)
            return nullptr;
        // The page is attached to the model before the window is shown. From then on it follows
        // changes in the unit, which several tests rely on when they change the model and read a
        // label with no reload in between.
        frame->AttachToModel();
        Host->Layout->addWidget(frame);
        Host->resize(900, 700);
        Host->ShowActive();
        return frame;
    }

    // Declared before InstallBalloon on purpose: members are destroyed in reverse order, so the
    // installation ends while the balloon it points to still exists.
    TForm_BubbleHint Balloon;
    TScopedInstall<TForm_BubbleHint*> InstallBalloon{BubbleHintSeam(), &Balloon};
    std::unique_ptr<THostWindow> Host;
    // A plain pointer that owns nothing, since the unit belongs to the project. A test that
    // deletes the unit has to clear it.
    TUnitN8* Unit = nullptr;

private:
    // Optional, so that the scope can begin and end inside SetUp and TearDown, around the life of
    // the project, instead of with the fixture object.
    std::optional<TServiceScope> FViews;
};

TEST_F(TN8PagesTest, NavigatorShowsTheUnitPageAndTheDetailsPageBoundToTheUnit)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* navigator = new TFrame_ViewConfigNavigator(&window);
    auto* host = new QWidget(&window);
    layout->addWidget(navigator);
    layout->addWidget(host, 1);
    window.resize(1000, 700);
    navigator->Initialise(host);
    TProjectTreeModel* tree = navigator->Tree();
    TTreeNode* projectNode = tree->AddProjectNode(Project.get(), "N8 Project");
    TTreeNode* unitsNode = tree->AddChildNode(projectNode);
    tree->SetNodeCaption(unitsNode, "Units");
    tree->SetNodeObject(unitsNode, TTreeNode::TDataKind::UnitList, Units);
    navigator->SetUnitList(Units);
    navigator->AttachToModel();
    window.show();
    // Units joining the list as the unit list announces them.
    Dialogs.PickAnswer = true;
    // Adding a unit asks for an address and a confirmation, so both answers are laid out before
    // each call. The addition would otherwise meet a dialog or prompt with nothing prepared for
    // it.
    Dialogs.PickedAddress = 16;
    TestPrompt().Answer(mrYes);
    // From here Unit is the new unit at address 16 and no longer the one SetUp made at 12, which
    // is why the address label is expected to read 16.
    Unit = dynamic_cast<TUnitN8*>(Units->AddUnitToProject(true, QStringLiteral("N8"), QString(), 1, false, 0xFFFF));
    ASSERT_NE(Unit, nullptr);
    Dialogs.PickedAddress = 20;
    TestPrompt().Answer(mrYes);
    auto* mesh =
        dynamic_cast<TUnitN8M*>(Units->AddUnitToProject(true, QStringLiteral("N8M"), QString(), 1, false, 0xFFFF));
    ASSERT_NE(mesh, nullptr);
    // An item below a collapsed parent has no visible rectangle, so the click helper needs the
    // whole tree open.
    navigator->TreeView->expandAll();

    // Selects with a real mouse click, so the navigator's own selection handling runs. The scroll
    // comes first because the rectangle of an item outside the viewport would put the click where
    // no item can receive it.
    auto select = [&](const TTreeNode* node) {
        navigator->TreeView->scrollTo(tree->IndexOf(node));
        const QPoint centre = navigator->TreeView->visualRect(tree->IndexOf(node)).center();
        QTest::mouseClick(navigator->TreeView->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    };
    // Pages shown earlier may remain as hidden children of the host, so the visible one is looked
    // for. Only direct children count, since a page can contain further frames of its own.
    auto shownFrame = [&]() -> TFrame_View* {
        for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                if (TFrame_View* view = AsFrame_View(child))
                    return view;
        return nullptr;
    };

    TTreeNode* unitNode = navigator->FindNodeOfUnit(nullptr, Unit);
    ASSERT_NE(unitNode, nullptr);
    select(unitNode);
    auto* page = dynamic_cast<TFrame_ViewUnitN8*>(shownFrame());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetUnit(), Unit);
    EXPECT_EQ(page->Edit_UnitName->text(), Unit->GetUnitName());
    EXPECT_EQ(page->Label_UnitAddress->text(), QStringLiteral("16"));
    // The identification editors: one per field, in the details box.
    EXPECT_EQ(page->FieldEditors.size(), 7);

    TTreeNode* detailsNode = ChildNamed(unitNode, QStringLiteral("Unit Details"));
    ASSERT_NE(detailsNode, nullptr);
    select(detailsNode);
    auto* details = dynamic_cast<TFrame_ViewUntDetailsN8*>(shownFrame());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->BoundObject, Unit);
    EXPECT_EQ(details->FieldEditors.size(), 2);

    select(navigator->FindNodeOfUnit(nullptr, mesh));
    auto* meshPage = dynamic_cast<TFrame_ViewUnitN8M*>(shownFrame());
    ASSERT_NE(meshPage, nullptr);
    EXPECT_EQ(meshPage->GetUnit(), mesh);
    EXPECT_TRUE(meshPage->Button_Terminal->isHidden());
}

TEST_F(TN8PagesTest, BroadcastLabelNamesTheGroupOrTheFault)
{
    // A second unit gives the reference by unit ID something to resolve to: its ID goes in and its
    // name must come out.
    TUnitN8* named = AddN8(14);
    ASSERT_NE(named, nullptr);
    struct TCase
    {
        QString Reference;
        QString Shown;
        bool Red;
    };
    // Both "-1" and an empty reference mean disabled, a group reference such as "#5" is shown as
    // it stands, and an ID that matches no unit gives the error text in red.
    const QList<TCase> cases = {
        {QStringLiteral("-1"), QStringLiteral("DISABLED"), false},
        {QString(), QStringLiteral("DISABLED"), false},
        {QStringLiteral("#5"), QStringLiteral("#5"), false},
        {named->GetUnitID(), named->GetUnitName(), false},
        {QStringLiteral("{no-such-unit}"), QStringLiteral("Unit ID ERROR"), true},
    };
    auto* page = ShowPage<TFrame_ViewUnitN8>(Unit);
    ASSERT_NE(page, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reference.toStdString());
        Unit->SetBroadcastAddressRef(c.Reference);
        page->RunUpdating([page] { page->LoadBroadcastAddress(); });
        EXPECT_EQ(page->Label_BroadcastAddress->text(), c.Shown);
        const QColor colour = page->Label_BroadcastAddress->palette().color(QPalette::WindowText);
        // Compares two truth values, so the rows that are not red accept whatever text colour the
        // current palette supplies.
        EXPECT_EQ(colour == QColor(Qt::red), c.Red);
    }
}

TEST_F(TN8PagesTest, BroadcastGroupPageHasNoCommunicationsAndNoEditors)
{
    TUnitBase* group = Unit->CreateBroadcastGroup(5);
    ASSERT_NE(group, nullptr);
    auto* page = ShowPage<TFrame_ViewUnitN8>(group);
    ASSERT_NE(page, nullptr);
    // The visibility checks here mean something only because ShowPage has shown the window: a
    // child of a hidden window is never visible. The address label, expected to be visible below,
    // proves that the window is really up.
    EXPECT_FALSE(page->GroupBox_Communications->isVisible());
    EXPECT_FALSE(page->Label_BroadcastAddress->isVisible());
    EXPECT_TRUE(page->FieldEditors.isEmpty());
    EXPECT_TRUE(page->Label_UnitAddress->isVisible());
}

TEST_F(TN8PagesTest, RejectedNameShowsTheBalloonAndEscRestoresIt)
{
    auto* page = ShowPage<TFrame_ViewUnitN8>(Unit);
    ASSERT_NE(page, nullptr);
    const QString name = Unit->GetUnitName();
    page->Edit_UnitName->setFocus();
    // The keys that follow act on an editor in use, so the test waits for the focus to arrive
    // instead of assuming that setFocus took effect at once.
    ASSERT_TRUE(WaitUntilFocus(page->Edit_UnitName));
    page->Edit_UnitName->clear();
    // Return commits the empty text. The unit must refuse it and keep its old name while the
    // balloon gives the reason.
    QTest::keyClick(page->Edit_UnitName, Qt::Key_Return);
    EXPECT_TRUE(Balloon.isVisible());
    EXPECT_TRUE(Balloon.Label_Hint->text().startsWith(QStringLiteral("Unit name is too short")));
    EXPECT_EQ(Unit->GetUnitName(), name);
    // Leaving the page is refused while the name is rejected.
    page->Edit_UnitName->setFocus();
    // The focus is put back into the editor, which still holds the empty text, so that
    // CanLeaveView has a rejected entry to judge.
    ASSERT_TRUE(WaitUntilFocus(page->Edit_UnitName));
    EXPECT_FALSE(page->CanLeaveView());

    // Escape drops the entry and loads the unit's name again. With nothing rejected left in the
    // editor, the page can be left.
    QTest::keyClick(page->Edit_UnitName, Qt::Key_Escape);
    EXPECT_EQ(page->Edit_UnitName->text(), name);
    EXPECT_TRUE(page->CanLeaveView());

    // An accepted name reaches the unit and the title.
    page->Edit_UnitName->setText(QStringLiteral("Pump House"));
    QTest::keyClick(page->Edit_UnitName, Qt::Key_Return);
    EXPECT_EQ(Unit->GetUnitName(), QStringLiteral("Pump House"));
    EXPECT_EQ(page->Label_Title->text(), QStringLiteral("Pump House"));
}

TEST_F(TN8PagesTest, CtrlShiftF8TogglesTheTerminalButton)
{
    auto* page = ShowPage<TFrame_ViewUnitN8>(Unit);
    ASSERT_NE(page, nullptr);
    // Checks isHidden and not isVisible, because it reads the button's own state and does not
    // depend on whether the parents are shown.
    EXPECT_TRUE(page->Button_Terminal->isHidden());
    QTest::keyClick(page, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(page->Button_Terminal->isHidden());
    QTest::keyClick(page, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(page->Button_Terminal->isHidden());
    // With Alt added the chord is a different one and must do nothing. It is tried here while the
    // button is hidden and again below while it is shown, so neither showing nor hiding by mistake
    // would go unnoticed.
    QTest::keyClick(page, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(page->Button_Terminal->isHidden());
    // The same chord forwarded by the main window.
    page->HandleFormKeyDown(Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(page->Button_Terminal->isHidden());
    page->HandleFormKeyDown(Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_FALSE(page->Button_Terminal->isHidden());
}

TEST_F(TN8PagesTest, ResetCountdownCountsDownAndHides)
{
    auto* page = ShowPage<TFrame_ViewUnitN8>(Unit);
    ASSERT_NE(page, nullptr);
    // Shortens the page's refresh interval to 50 ms so that a change of the countdown soon reaches
    // the label and the test need not wait for the normal tick.
    page->Timer_ResetCountdown->setInterval(50);
    Unit->SetExpiryPeriod(5);
    // The label and the timer are checked right after this call with no event loop in between, so
    // the restart has to reach the page directly through the model.
    Unit->RestartExpiryTimer();
    EXPECT_EQ(page->Label_ResetCountdown->text(), QStringLiteral("Reset countdown: 5s"));
    EXPECT_TRUE(page->Label_ResetCountdown->isVisible());
    EXPECT_TRUE(page->Timer_ResetCountdown->isActive());
    EXPECT_TRUE(WaitUntil([page] { return page->Label_ResetCountdown->text().contains(QStringLiteral(": 4s")); }));
    // The limit of 8000 ms leaves room beyond the five seconds the countdown starts with. Once the
    // label is hidden the timer must have stopped too, or it would go on ticking for nothing.
    EXPECT_TRUE(WaitUntil([page] { return page->Label_ResetCountdown->isHidden(); }, 8000));
    EXPECT_FALSE(page->Timer_ResetCountdown->isActive());
}

TEST_F(TN8PagesTest, DeleteUnitRunsOnceAfterTheClick)
{
    auto* page = ShowPage<TFrame_ViewUnitN8>(Unit);
    ASSERT_NE(page, nullptr);
    const int before = Units->GetCount();
    // One answer is queued for two clicks: the second click must not lead to a second question.
    TestPrompt().Answer(mrYes);
    page->Button_DeleteUnit->click();
    page->Button_DeleteUnit->click();
    // Nothing happens inside the click.
    EXPECT_EQ(Units->GetCount(), before);
    // The deletion is carried out only when the event loop runs, which happens inside this wait.
    // The count before it was read without letting events through.
    EXPECT_TRUE(WaitUntil([&] { return Units->GetCount() == before - 1; }));
    // Gives a second deletion, had the second click queued one, time to run before the count is
    // read again.
    QTest::qWait(50);
    EXPECT_EQ(Units->GetCount(), before - 1);
    // The unit has left the list, so the fixture's pointer is cleared and nothing can reach the
    // unit through it.
    Unit = nullptr;
}

TEST_F(TN8PagesTest, DetailsPageEditsTheTransmissionCountsWithinTheirLimits)
{
    auto* page = ShowPage<TFrame_ViewUntDetailsN8>(Unit, true);
    ASSERT_NE(page, nullptr);
    page->LoadView();
    ASSERT_EQ(page->FieldEditors.size(), 2);
    EXPECT_EQ(page->GroupBox_UnitDetails->findChildren<TFrame_ViewFieldIntegerSpinEdit*>().size(), 2);

    auto* field = dynamic_cast<TFieldInteger*>(Unit->GetFieldList()->FieldByName(QStringLiteral("AckTxCount")));
    ASSERT_NE(field, nullptr);
    // The range is set by the test so that the limits are known: 1 and 5 are the bounds that the
    // editor's info label has to show.
    field->SetRange(1, 5, 3);
    field->SetValue(3);
    TFrame_ViewFieldIntegerSpinEdit* editor = page->FieldEditors.first();
    // The page was loaded before the range changed, so the editor is loaded again to pick up the
    // new limits.
    editor->LoadView();
    EXPECT_TRUE(editor->Label_Info->text().startsWith(QStringLiteral(" (1 to 5")));

    QSpinBox* spin = editor->SpinEdit_Value;
    spin->setFocus();
    ASSERT_TRUE(WaitUntilFocus(spin));
    // The spin box itself lets 9 stand, above the limit of 5. The editor marks it red and holds it
    // back, so the field keeps 3; a box that clipped the entry to 5 would have written a value
    // nobody entered.
    spin->setValue(9);
    EXPECT_EQ(field->GetValue(), 3);
    EXPECT_EQ(spin->palette().color(QPalette::Text), QColor(Qt::red));
    // Leaving shows the field again.
    Host->Other->setFocus();
    ASSERT_TRUE(WaitUntilFocus(Host->Other));
    EXPECT_EQ(spin->value(), 3);

    // A value within 1 to 5 goes to the field at once, with no need for Return or a change of
    // focus, and the red colour goes away.
    spin->setValue(4);
    EXPECT_EQ(field->GetValue(), 4);
    EXPECT_NE(spin->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST_F(TN8PagesTest, DetailsPageShowsOnlyTheCountsTheUnitHas)
{
    TFieldListDynamic* fields = Unit->GetFieldList();
    const int index = fields->IndexOfName(QStringLiteral("NoAckTxCount"));
    ASSERT_GE(index, 0);
    // The list only refers to the field: it goes back in afterwards.
    auto* noAck = static_cast<TFieldDynamic*>(fields->Delete(index).release());
    // The page decides which editors to make while it is being created, so the field has to be
    // missing at this point and not just later.
    auto* page = ShowPage<TFrame_ViewUntDetailsN8>(Unit, true);
    // The field is put back before the first assertion on the page: a failed ASSERT leaves the
    // test at once, and the unit would then be left without its field.
    fields->AddField(noAck);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->FieldEditors.size(), 1);
    EXPECT_EQ(page->FieldEditors.first()->Field, fields->FieldByName(QStringLiteral("AckTxCount")));
}

TEST_F(TN8PagesTest, EthernetPageEnablesThePortAndWritesTheInterface)
{
    TNetwork* ethernet = Unit->GetEthernet();
    ASSERT_NE(ethernet, nullptr);
    // Sets a known starting state, with the port enabled, DHCP off and a mask given, so the checks
    // do not lean on the defaults of a new unit.
    ethernet->ChangeIPEnabled(nullptr, true);
    ethernet->ChangeDHCPServiceUse(nullptr, false);
    ethernet->ChangeIPNetworkMask(nullptr, 0xFFFFFF00u);
    ethernet->ChangeIPAddress(nullptr, 0xC0A80114u);
    // ShowPage works from a unit, while this page belongs to the network object, so the same steps
    // are done by hand: create, attach, lay out, show.
    Host = std::make_unique<THostWindow>();
    auto* page = dynamic_cast<TFrame_ViewNetworkSettings*>(ethernet->CreateView(Host.get()));
    ASSERT_NE(page, nullptr);
    page->AttachToModel();
    Host->Layout->addWidget(page);
    Host->ShowActive();
    EXPECT_EQ(page->Frame_IPAddress->GetAddress(), 0xC0A80114u);
    EXPECT_EQ(page->Frame_IPAddress->GetMaskFrame(), page->Frame_NetworkMask);
    EXPECT_TRUE(page->Frame_IPAddress->isEnabled());

    page->CheckBox_Enabled->click();
    EXPECT_FALSE(ethernet->GetIPEnabled());
    EXPECT_FALSE(page->GroupBox_EthernetPort->isEnabled());
    page->CheckBox_Enabled->click();
    EXPECT_TRUE(page->GroupBox_EthernetPort->isEnabled());
    EXPECT_TRUE(page->Frame_IPAddress->isEnabled());
    // With DHCP in use the address and mask can't be edited, although the port stays enabled. This
    // differs from the enable box above, which turns off the whole group.
    page->CheckBox_DHCP->click();
    EXPECT_TRUE(ethernet->GetDHCPServiceUse());
    EXPECT_FALSE(page->Frame_IPAddress->isEnabled());
    EXPECT_FALSE(page->Frame_NetworkMask->isEnabled());
    page->CheckBox_DHCP->click();

    // A committed octet reaches the interface.
    QLineEdit* fourth = page->Frame_IPAddress->OctetEdit(0);
    fourth->setFocus();
    // The old octet is selected so that typing replaces it. Without this the digits would be added
    // to the existing 20.
    fourth->selectAll();
    QTest::keyClicks(fourth, QStringLiteral("33"));
    QTest::keyClick(fourth, Qt::Key_Return);
    // Octet 0 is the lowest byte: 33 is hexadecimal 21, so 0xC0A80114 becomes 0xC0A80121 and the
    // other three octets stay as they were.
    EXPECT_EQ(ethernet->GetIPAddress(), 0xC0A80121u);
}

TEST_F(TN8PagesTest, EthernetLabelShowsTheAddressUnlessDisabledOrDHCP)
{
    TNetwork* ethernet = Unit->GetEthernet();
    ASSERT_NE(ethernet, nullptr);
    ethernet->ChangeIPAddress(nullptr, 0xC0A80114u);
    auto* page = ShowPage<TFrame_ViewUnitN8>(Unit);
    ASSERT_NE(page, nullptr);
    struct TCase
    {
        bool Enabled;
        bool DHCP;
        QString Shown;
        bool Link;
    };
    const QList<TCase> cases = {
        {true, false, QStringLiteral("Ethernet Address:   192.168.1.20"), true},
        {true, true, QString(), false},
        {false, false, QStringLiteral("Ethernet is disabled"), false},
    };
    // Each row sets both switches, so no row depends on the one before. The page is not reloaded:
    // the label and the link state have to follow the model's changes by themselves.
    for (const TCase& c : cases) {
        ethernet->ChangeIPEnabled(nullptr, c.Enabled);
        ethernet->ChangeDHCPServiceUse(nullptr, c.DHCP);
        EXPECT_EQ(page->Label_EthernetAddress->text(), c.Shown);
        EXPECT_EQ(page->EthernetLinkActive(), c.Link);
    }
}

// Catches what the page hands to the desktop's web browser.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Qt calls the handler by its name, so Open must be a slot known to the meta-object system.
    // That is why this class has Q_OBJECT and the source ends by including its moc output.
    TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open"); }
    // The handler is registered for the whole application, so it is removed with the object. Later
    // http links then no longer go to a catcher that is gone.
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QStringList Opened;

public slots:
    void Open(const QUrl& url) { Opened.append(url.toString()); }
};

TEST_F(TN8PagesTest, EthernetLinkOpensTheUnitsWebPageUnlessDisabledOrDHCP)
{
    TNetwork* ethernet = Unit->GetEthernet();
    ASSERT_NE(ethernet, nullptr);
    ethernet->ChangeIPAddress(nullptr, 0xC0A80114u);
    auto* page = ShowPage<TFrame_ViewUnitN8>(Unit);
    ASSERT_NE(page, nullptr);
    const struct
    {
        bool Enabled;
        bool DHCP;
        QStringList Opened;
    } cases[] = {
        {true, false, {QStringLiteral("http://192.168.1.20")}},
        {true, true, {}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.Enabled << ", DHCP " << c.DHCP);
        ethernet->ChangeIPEnabled(nullptr, c.Enabled);
        ethernet->ChangeDHCPServiceUse(nullptr, c.DHCP);
        // Made anew for each row, so the list of opened addresses starts empty and a page opened
        // in one row can't pass for one in the next.
        TUrlCatcher browser;
        // Under DHCP the label has no text and might shrink to nothing. The minimum width keeps an
        // area for the click to land on, so that row tests the refusal and not a missed click.
        page->Label_EthernetAddress->setMinimumWidth(40);
        QTest::mouseClick(page->Label_EthernetAddress, Qt::LeftButton);
        EXPECT_EQ(browser.Opened, c.Opened);
    }
}

TEST_F(TN8PagesTest, MeshRadioEditWarnsBeforeTheRadioDialog)
{
    TUnitN8M* mesh = AddN8M(20);
    ASSERT_NE(mesh, nullptr);
    auto* page = ShowPage<TFrame_ViewUnitN8M>(mesh);
    ASSERT_NE(page, nullptr);
    const QString warning = QStringLiteral("Radio IP Addresses are automatically assigned.");

    // Cancel: no dialog (an unscripted one would fail the test).
    TScriptedModal modal;
    // Adding the mesh unit has left its own entries in the prompt's records. They are cleared so
    // that the count of one below refers to the warning alone.
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    page->Button_RadioEdit->click();
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_TRUE(TestPrompt().Records()[0].Text.startsWith(warning));
    EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtWarning);

    // OK: the radio dialog of the unit's radio interface.
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    TNetwork* shown = nullptr;
    // The script has to be in place before the click, because the modal dialog runs inside it. The
    // handler also closes the form; otherwise the click would not return.
    modal.Expect<TForm_ViewNetworkUnitRadio>([&shown](TForm_ViewNetworkUnitRadio& form) {
        shown = form.GetNetwork();
        form.Button_Cancel->click();
    });
    page->Button_RadioEdit->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(shown, mesh->GetRadioNetwork());
    EXPECT_EQ(TestPrompt().Texts().size(), 1);
}

TEST_F(TN8PagesTest, RadioDialogRefusesMasksAndAddressesInUse)
{
    TUnitN8M* mesh = AddN8M(20);
    TUnitN8M* other = AddN8M(22);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(other, nullptr);
    TNetwork* radio = mesh->GetRadioNetwork();
    ASSERT_NE(radio, nullptr);
    const quint32 own = radio->GetIPAddress();
    // One above the mesh unit's own address and given to the other unit's radio, so the dialog
    // later meets an address that is really in use.
    const quint32 taken = own + 1;
    other->GetRadioNetwork()->SetIPAddress(taken);
    // The view pointer owns the form, and the cast below only borrows it, so the form lives until
    // the end of the test.
    std::unique_ptr<IViewForm> view = radio->CreateFormOfClass(nullptr, N8ViewClasses().RadioSettingsForm);
    auto* form = dynamic_cast<TForm_ViewNetworkUnitRadio*>(view.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Radio IP Configuration"));
    EXPECT_EQ(form->Frame_IPAddress->GetAddress(), own);
    form->show();

    struct TCase
    {
        quint32 Mask;
        QString Message;
    };
    // The first mask has a gap in its one bits and the second has none at all; both are refused.
    // The unit's own mask comes last, which clears the message and leaves OK enabled for the step
    // after the loop.
    const QList<TCase> masks = {
        {0xFF00FF00u, QStringLiteral("Please set Network Mask")},
        {0u, QStringLiteral("Please set Network Mask")},
        {radio->GetIPNetworkMask(), QString()},
    };
    for (const TCase& c : masks) {
        form->Frame_NetworkMask->SetAddress(c.Mask);
        form->Frame_IPAddress->Validate();
        // The returned result, the message and the OK button have to agree: an empty message means
        // that the entries pass and OK can be pressed.
        EXPECT_EQ(form->CheckEntries(), c.Message.isEmpty());
        EXPECT_EQ(form->Label_Message->text(), c.Message);
        EXPECT_EQ(form->Button_OK->isEnabled(), c.Message.isEmpty());
    }

    // Another unit's address: the error is shown, nothing changes, the
    // dialog stays open.
    form->Frame_IPAddress->SetAddress(taken);
    TestPrompt().Clear();
    form->Button_OK->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("This IPAddress is already in use by another module")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(radio->GetIPAddress(), own);
}

TEST_F(TN8PagesTest, ThermocouplePageShowsAndFollowsTheSettings)
{
    TThermoCoupleDevice* settings = Unit->GetThermocouple();
    ASSERT_NE(settings, nullptr);
    Host = std::make_unique<THostWindow>();
    auto* page = dynamic_cast<TFrame_ViewUnitThermocouple*>(settings->CreateView(Host.get()));
    ASSERT_NE(page, nullptr);
    page->LoadView();
    EXPECT_EQ(page->GetUnit(), Unit);
    struct TCase
    {
        int Type;
        int Polarity;
        QString TypeText;
        QString PolarityText;
    };
    // Each row pairs the stored numbers with the texts shown: type 2 reads "Type K" and 3 "Type
    // J", while polarity 0 is "Normal" and 1 is "Reverse".
    const QList<TCase> cases = {
        {2, 0, QStringLiteral("Type K"), QStringLiteral("Normal")},
        {3, 1, QStringLiteral("Type J"), QStringLiteral("Reverse")},
        {0, 0, QStringLiteral("None"), QStringLiteral("Normal")},
    };
    for (const TCase& c : cases) {
        // The labels are read straight after the change with no new LoadView, so the page has to
        // learn of it from the settings object.
        settings->SetTypeAndPolarity(nullptr, c.Type, c.Polarity);
        EXPECT_EQ(page->Label_Type->text(), c.TypeText);
        EXPECT_EQ(page->Label_Polarity->text(), c.PolarityText);
    }
    // Bound to the unit, the page finds the unit's settings.
    TFrame_ViewUnitThermocouple unitPage(Host.get(), Unit);
    // This page is a local object with the host window as its parent. It is destroyed at the end
    // of the test, before TearDown deletes the window, so the window never tries to delete it.
    unitPage.LoadView();
    EXPECT_EQ(unitPage.GetThermocouple(), settings);
    // The last row of the loop left type 0 in the settings, which is why "None" is expected here.
    EXPECT_EQ(unitPage.Label_Type->text(), QStringLiteral("None"));
}

TEST_F(TN8PagesTest, ThermocoupleDialogStoresTheItemIndexes)
{
    TThermoCoupleDevice* settings = Unit->GetThermocouple();
    ASSERT_NE(settings, nullptr);
    std::unique_ptr<IViewForm> view = settings->CreateFormOfClass(nullptr, N8ViewClasses().ThermocoupleEditForm);
    auto* form = dynamic_cast<TForm_ViewUnitThermocoupleEdit*>(view.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Thermocouple Properties"));
    EXPECT_TRUE(form->Button_Apply->isEnabled());
    // Chosen by text, while the settings store the position in the list: "Type K" is item 2 and
    // "Normal" is item 0, as the checks after Apply confirm.
    form->ComboBox_Type->setCurrentText(QStringLiteral("Type K"));
    form->ComboBox_Polarity->setCurrentText(QStringLiteral("Normal"));
    form->Button_Apply->click();
    EXPECT_EQ(form->result(), mrOk);
    EXPECT_EQ(settings->GetType(), 2);
    EXPECT_EQ(settings->GetPolarity(), 0);

    // A unit without thermocouple settings cannot apply.
    TUnitBase* group = Unit->CreateBroadcastGroup(5);
    ASSERT_NE(group, nullptr);
    TForm_ViewUnitThermocoupleEdit none(nullptr, group);
    EXPECT_EQ(none.GetThermocouple(), nullptr);
    EXPECT_FALSE(none.Button_Apply->isEnabled());
    // An index of -1 means that nothing is selected, so the form does not show a type that the
    // group lacks.
    EXPECT_EQ(none.ComboBox_Type->currentIndex(), -1);
}

} // namespace

#include "N8UnitPagesTest.moc"
