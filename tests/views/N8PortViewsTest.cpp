// The Modbus TCP page, its client mapping tables and mapping dialog, and the
// serial port pages of an N8 unit.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"

#include "common/ScriptedModal.h"
#include "comms/N8TestSupport.h"
#include "comms/n8/CommsThreadN8.h"
#include "foundation/core/Exceptions.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"
#include "n8model/units/UnitsN8.h"
#include "peers/FtpPeer.h"
#include "peers/N8TelnetPeer.h"
#include "views/ViewsServices.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/ports/ModbusTCPFrames.h"
#include "views/n8/ports/ModbusTCPMappingForm.h"
#include "views/n8/ports/SerialFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace tarvix::test;

namespace {

// Drives the real widgets against a live unit model and checks both directions: what a control
// writes into the model, and what a change in the model shows in the widgets. A test starts from
// unit 12 and its mapping list, then opens a dialog with NewMappingDialog or a page with ShowPage,
// works the controls, and reads the result back through Mappings, Modbus or the serial port
// objects. The view classes are registered before the base fixture sets up and released after it
// has torn down. The raw pointers are looked up anew in SetUp and are not deleted here.
class TN8PortViewsTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        // The scope has to exist before it is dereferenced for the registration, and both come
        // before the base SetUp so that the view classes are in place by the time the project is
        // set up.
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        Unit = AddN8(12);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use Unit,
        // Modbus and Mappings without checking them for null again.
        ASSERT_NE(Unit, nullptr);
        Modbus = Unit->GetModbusTCP();
        ASSERT_NE(Modbus, nullptr);
        Mappings = Modbus->GetMappings();
    }
    void TearDown() override
    {
        // Teardown runs against the order of setup: the window and its page go first, while the
        // model objects they show are still there. In tests that never call ShowPage, Host is
        // empty and the reset does nothing.
        Host.reset();
        TN8ProjectTest::TearDown();
        FViews.reset();
    }
    // A mapping as the dialog makes it: a read of one register.
    TModbusTCPMapping* AddMapping(quint32 address, int port, int remote = 40001)
    {
        // The integer division gives the register space from the leading digit: 40001 / 10000 = 4,
        // and 40010 gives 4 as well. A remote register below 10000 would give space 0.
        return Mappings->AddMapping(nullptr, 1, 0, 1000, port, address, 1, remote, remote / 10000, true, 1);
    }
    // The page made as the navigator makes it, in a shown window.
    template <class TFrame> TFrame* ShowPage(TObjectBase* object)
    {
        Host = std::make_unique<THostWindow>();
        auto* frame = dynamic_cast<TFrame*>(object->CreateView(Host.get()));
        // The cast gives null both when no view was made and when it is of another class, so
        // callers must assert the result before using the page.
        if (!frame)
            return nullptr;
        frame->AttachToModel();
        Host->Layout->addWidget(frame);
        Host->resize(1000, 700);
        // Qt gives keyboard focus only to widgets in the active window, and the tests that store a
        // value on Return or on leaving a field depend on that focus.
        Host->ShowActive();
        return frame;
    }
    // A new mapping's dialog of the list, shown without a modal loop.
    std::unique_ptr<TForm_ViewModbusTCPMapping> NewMappingDialog()
    {
        // The null last argument asks for a new mapping; the editing test passes an existing one
        // in its place. The dialog must be shown because isVisible() on a child is false while its
        // window is hidden.
        auto form = std::make_unique<TForm_ViewModbusTCPMapping>(nullptr, Mappings, nullptr);
        form->show();
        return form;
    }
    // The first register the selector's ranges permit.
    static qint32 FirstPermitted(TComboBox_IOSelector* selector)
    {
        // The ranges belong to the selector's present state, so the tests ask for them after a
        // direction and a register type are chosen. With no ranges the result is -1, which the
        // callers' later assertions catch.
        return selector->GetRanges().isEmpty() ? -1 : selector->GetRanges().first().First;
    }

    // Owns the window and, through Qt parenthood, the page laid out in it. A second ShowPage in
    // the same test would destroy the first page, leaving its pointer dangling.
    std::unique_ptr<THostWindow> Host;
    TUnitN8* Unit = nullptr;
    TModbusTCP* Modbus = nullptr;
    TModbusTCPMappings* Mappings = nullptr;

private:
    // Optional so that SetUp and TearDown decide its lifetime, not the fixture's constructor and
    // destructor.
    std::optional<TServiceScope> FViews;
};

// ---- Mapping dialog ---------------------------------------------------------------------------

TEST_F(TN8PortViewsTest, DirectionEnablesTheRegisterTypesAndPicksTheRemoteRegistersSpace)
{
    auto form = NewMappingDialog();
    // One digit for each button, in the order digital outputs, digital inputs, register outputs,
    // register inputs. "1010" therefore means that just the two output types can be chosen.
    const auto enabled = [&form] {
        QString flags;
        for (QRadioButton* radio : {form->RadioButton_DigitalOutputs, form->RadioButton_DigitalInputs,
                                    form->RadioButton_RegisterOutputs, form->RadioButton_RegisterInputs})
            flags += radio->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return flags;
    };
    // A new mapping: nothing chosen, nothing enabled, no Apply.
    EXPECT_EQ(form->ComboBox_Direction->currentIndex(), -1);
    EXPECT_EQ(enabled(), QStringLiteral("0000"));
    EXPECT_EQ(form->RegisterType(), -1);
    EXPECT_FALSE(form->BitBtn_OK->isEnabled());
    EXPECT_FALSE(form->Label_LeftArrow->isVisible());

    struct TCase
    {
        // 0 is read and 1 is write, the order of the entries in the direction list.
        int Direction;
        QString Enabled;
        // The number RegisterType() returns: 0 for digital outputs, 1 for digital inputs, 2 for
        // register outputs.
        int TypeAfter; // -1 none
        bool LeftArrow;
    };
    // Read from scratch: 10001 lies in the input bits.
    const TCase read{0, QStringLiteral("1111"), 1, true};
    // Write then: the input types go; with none left checked, the remote
    // register's space is checked again, though disabled (the model refuses
    // a write to inputs on Apply).
    const TCase write{1, QStringLiteral("1010"), 1, false};
    // Both steps work on the same dialog, so the order matters: the write step starts with the
    // type that the read step left checked.
    for (const TCase& step : {read, write}) {
        SCOPED_TRACE(step.Direction);
        form->ComboBox_Direction->setCurrentIndex(step.Direction);
        EXPECT_EQ(enabled(), step.Enabled);
        EXPECT_EQ(form->RegisterType(), step.TypeAfter);
        EXPECT_EQ(form->Label_LeftArrow->isVisible(), step.LeftArrow);
        EXPECT_EQ(form->Label_RightArrow->isVisible(), !step.LeftArrow);
    }
    // "Digital Outputs" checked survives the switch back and forth.
    form->ComboBox_Direction->setCurrentIndex(0);
    QTest::mouseClick(form->RadioButton_DigitalOutputs, Qt::LeftButton);
    ASSERT_EQ(form->RegisterType(), 0);
    // The remote register was still in the input bits, at 10001. Choosing the output coils, 1 to
    // 9999, moves it to 1 because the old number does not belong there.
    EXPECT_EQ(form->SpinEdit_SlaveRegister->value(), 1) << "outside its new space: the space's first register";
    EXPECT_EQ(form->Label_AddressDescriptionRemote->text(), QStringLiteral("1-9999 = Output Coils"));
    form->ComboBox_Direction->setCurrentIndex(1);
    EXPECT_EQ(form->RegisterType(), 0);
}

TEST_F(TN8PortViewsTest, NetworkAddressChoiceSetsAddressAndPort)
{
    auto form = NewMappingDialog();
    struct TCase
    {
        int Choice;
        quint32 Address;
        int Port;
        bool Editable;
    };
    const TCase cases[] = {
        {TForm_ViewModbusTCPMapping::naLocalRS485, LoopbackAddress, 504, false},
        {TForm_ViewModbusTCPMapping::naIPAddressPort, 0xFFFFFFFFu, 502, true},
        {TForm_ViewModbusTCPMapping::naLocalRS232, LoopbackAddress, 503, false},
    };
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Choice);
        form->ComboBox_NetworkAddress->setCurrentIndex(step.Choice);
        EXPECT_EQ(form->Frame_IPAddressSlave->GetAddress(), step.Address);
        EXPECT_EQ(form->SpinEdit_SlavePortNumber->value(), step.Port);
        EXPECT_EQ(form->SpinEdit_SlavePortNumber->isEnabled(), step.Editable);
    }
}

TEST_F(TN8PortViewsTest, ApplyNeedsAChosenValidLocalRegisterButNoFailRegister)
{
    auto form = NewMappingDialog();
    form->ComboBox_Direction->setCurrentIndex(0);
    form->ComboBox_NetworkAddress->setCurrentIndex(TForm_ViewModbusTCPMapping::naIPAddressPort);
    ASSERT_GE(form->RegisterType(), 0);
    // No local register: refused, with the reason shown.
    EXPECT_TRUE(form->LocalSelector->IsNone());
    EXPECT_FALSE(form->BitBtn_OK->isEnabled());
    // isVisibleTo asks whether the label would show if the form did, so the answer does not hang
    // on the state of the window itself.
    EXPECT_TRUE(form->Label_AddressDescriptionLocal->isVisibleTo(form.get()));
    EXPECT_EQ(form->Label_AddressDescriptionLocal->text(), QStringLiteral("Invalid selection"));
    // A register outside every permitted range: still refused.
    form->LocalSelector->setEditText(QStringLiteral("29999"));
    // The text is put in by code, without key presses or a change of focus, so the test has to
    // take the accepting step itself.
    form->LocalSelector->AcceptText();
    EXPECT_FALSE(form->BitBtn_OK->isEnabled());
    // A permitted one, fail register empty: Apply.
    const qint32 local = FirstPermitted(form->LocalSelector);
    // Stops here if the selector has no ranges; otherwise the -1 would be typed in as if it were a
    // register.
    ASSERT_GT(local, 0);
    form->LocalSelector->setEditText(QString::number(local));
    form->LocalSelector->AcceptText();
    EXPECT_TRUE(form->FailSelector->IsNone());
    EXPECT_TRUE(form->BitBtn_OK->isEnabled());
    EXPECT_FALSE(form->Label_AddressDescriptionLocal->isVisibleTo(form.get()));

    // Applied: the new mapping has that local register and no fail register.
    InCommand([&] { QTest::mouseClick(form->BitBtn_OK, Qt::LeftButton); });
    // Fatal on purpose: with an empty list there would be no mapping 0 for the checks below to
    // look at.
    ASSERT_EQ(Mappings->GetCount(), 1);
    EXPECT_EQ(Mappings->GetMapping(0)->GetRegLocal(), local);
    // An empty fail register is stored as 0, which the mapping tables show as "Disabled".
    EXPECT_EQ(Mappings->GetMapping(0)->GetRegCommFail(), 0);
    // The dialog hands out the very object held in the list, compared by pointer, not a copy with
    // equal values.
    EXPECT_EQ(form->CreatedMapping(), Mappings->GetMapping(0));
}

TEST_F(TN8PortViewsTest, RangeErrorsAndModelRefusalsKeepTheDialogOpen)
{
    auto form = NewMappingDialog();
    form->ComboBox_Direction->setCurrentIndex(0);
    form->ComboBox_NetworkAddress->setCurrentIndex(TForm_ViewModbusTCPMapping::naIPAddressPort);
    QTest::mouseClick(form->RadioButton_RegisterOutputs, Qt::LeftButton);
    form->LocalSelector->SetAddress(FirstPermitted(form->LocalSelector));
    // The register was set by code, so the Apply button is brought up to date explicitly before
    // its state is checked.
    form->UpdateApply();
    ASSERT_TRUE(form->BitBtn_OK->isEnabled());
    // 49995 + 10 - 1 passes the end of the output registers.
    form->SpinEdit_SlaveRegister->setValue(49995);
    // The last register would be 50004, while the output registers end at 49999, so ten of them
    // could start at 49990 at the latest. The button is still clicked: this range is checked on
    // Apply and answered with a prompt.
    form->SpinEdit_IOCount->setValue(10);
    // Empties the recorded prompts so that a message found below can only come from this click.
    TestPrompt().Clear();
    QTest::mouseClick(form->BitBtn_OK, Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Mappings->GetCount(), 0);
    EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(
        QStringLiteral("Slave register range is not valid!\r\n\r\nAdjust slave register address or IOCount.")));

    // Each refusal of the model: shown, nothing stored, the dialog open.
    struct TCase
    {
        TModbusMappingValues Values;
        QString Message;
    };
    // The local register stays at 1 and each case breaks one rule: a count of 0, a range that runs
    // to 50004, a write to space 3, and register 40001 paired with space 0 where 4 would fit.
    const auto values = [](qint32 count, qint32 remote, int space, bool read) {
        TModbusMappingValues made;
        made.LocalRegister = 1;
        made.Count = count;
        made.RemoteRegister = remote;
        made.Space = space;
        made.Read = read;
        return made;
    };
    const TCase cases[] = {
        {values(0, 40001, 4, true), QStringLiteral("Register count must be greater or equal to 1")},
        {values(10, 49995, 4, true), QStringLiteral("The address range is to large")},
        {values(1, 30001, 3, false), QStringLiteral("Can not write to input registers")},
        {values(1, 40001, 0, true), QStringLiteral("The register value does not match the selected IO type")},
    };
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Message.toStdString());
        TestPrompt().Clear();
        // Handing the values over directly goes round the widgets and the dialog's own range
        // check. The second case shows the difference: 49995 with a count of 10 was refused above
        // with the dialog's text, and here with the model's.
        EXPECT_FALSE(form->ApplyValues(step.Values));
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Mappings->GetCount(), 0);
        EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(step.Message));
    }
}

TEST_F(TN8PortViewsTest, EditingAMappingShowsItsValuesAndStoresTheChanges)
{
    TModbusTCPMapping* mapping = AddMapping(0x0A000005, 1502, 40010);
    ASSERT_NE(mapping, nullptr);
    TForm_ViewModbusTCPMapping form(nullptr, Mappings, mapping);
    form.show();
    EXPECT_EQ(form.ComboBox_Direction->currentIndex(), 0);
    EXPECT_EQ(form.RegisterType(), 2);
    EXPECT_EQ(form.SpinEdit_SlaveRegister->value(), 40010);
    EXPECT_EQ(form.SpinEdit_SlavePortNumber->value(), 1502);
    EXPECT_EQ(form.Frame_IPAddressSlave->GetAddress(), 0x0A000005u);
    EXPECT_EQ(form.ComboBox_NetworkAddress->currentIndex(), TForm_ViewModbusTCPMapping::naIPAddressPort);
    EXPECT_EQ(form.LocalSelector->GetAddress(), 1);
    form.SpinEdit_DeviceID->setValue(7);
    ASSERT_TRUE(form.BitBtn_OK->isEnabled());
    InCommand([&] { QTest::mouseClick(form.BitBtn_OK, Qt::LeftButton); });
    EXPECT_EQ(mapping->GetDeviceID(), 7);
    // Still one mapping: Apply changed the existing object in place and did not add a second one.
    EXPECT_EQ(Mappings->GetCount(), 1);
}

// ---- Mapping tables ---------------------------------------------------------------------------

TEST_F(TN8PortViewsTest, TablesShowTheMappingsOfTheirFilter)
{
    // One mapping for each kind of target. The two on the loopback address are told apart by port
    // alone, 503 for RS-232 and 504 for RS-485.
    AddMapping(0x0A000005, 502);
    AddMapping(LoopbackAddress, 503);
    AddMapping(LoopbackAddress, 504);
    struct TCase
    {
        int Filter;
        int Rows;
        int Columns;
        QString Port; // of the first row; empty when the column is not shown
    };
    // The gateway tables have two columns fewer, and the server port is one of those left out. The
    // first row of the unfiltered table is the 502 mapping because it was added first.
    const TCase cases[] = {
        {mfAll, 3, 10, QStringLiteral("502")},
        {mfNetwork, 1, 10, QStringLiteral("502")},
        {mfRS232, 1, 8, QString()},
        {mfRS485, 1, 8, QString()},
    };
    QWidget host;
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Filter);
        auto* frame = TFrame_ViewModbusTCPMappings::CreateForList(&host, Mappings, step.Filter);
        QAbstractItemModel* model = frame->Frame_Table->DrawGrid->model();
        EXPECT_EQ(model->rowCount(), step.Rows);
        EXPECT_EQ(model->columnCount(), step.Columns);
        // Cells are found by their heading, so the checks hold if the columns change places.
        QStringList headings;
        for (int column = 0; column < model->columnCount(); ++column)
            headings.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        EXPECT_EQ(headings.contains(QStringLiteral("Server Port")), !step.Port.isEmpty());
        if (!step.Port.isEmpty()) {
            EXPECT_EQ(model->index(0, headings.indexOf(QStringLiteral("Server Port"))).data().toString(), step.Port);
        }
        // No fail register: "Disabled".
        EXPECT_EQ(model->index(0, headings.indexOf(QStringLiteral("Comm Fail Register"))).data().toString(),
                  QStringLiteral("Disabled"));
        // Deleting the frame also takes it out of its parent, so the host does not delete it
        // again, and the next filter starts without the earlier table.
        delete frame;
    }
}

TEST_F(TN8PortViewsTest, TablesFollowTheListByTheirFilter)
{
    // Added before the tables are made, so it is part of their first load; the next mapping comes
    // afterwards and tests that they follow the list.
    TModbusTCPMapping* network = AddMapping(0x0A000005, 502);
    QWidget host;
    auto* all = TFrame_ViewModbusTCPMappings::CreateForList(&host, Mappings, mfAll);
    auto* networkOnly = TFrame_ViewModbusTCPMappings::CreateForList(&host, Mappings, mfNetwork);
    auto* rs232 = TFrame_ViewModbusTCPMappings::CreateForList(&host, Mappings, mfRS232);
    const auto rows = [](TFrame_ViewModbusTCPMappings* frame) {
        return frame->Frame_Table->DrawGrid->model()->rowCount();
    };
    AddMapping(LoopbackAddress, 503);
    // The new mapping takes the full table from one row to two and the RS-232 table from none to
    // one, while the network table keeps its single row.
    EXPECT_EQ(rows(all), 2);
    EXPECT_EQ(rows(networkOnly), 1);
    EXPECT_EQ(rows(rs232), 1);
    // The network mapping moved to the RS-232 gateway leaves the network table.
    network->SetFromForm(nullptr, 1, 0, 1000, 503, LoopbackAddress, 1, 40001, 4, true, 1);
    EXPECT_EQ(rows(all), 2);
    EXPECT_EQ(rows(networkOnly), 0);
    // Index 0 is the mapping just moved, since it was added first. Both mappings lie on port 503
    // by now, so the full table and the RS-232 table must each lose one row and keep the other.
    Mappings->DeleteAt(0, false, true, nullptr);
    EXPECT_EQ(rows(all), 1);
    EXPECT_EQ(rows(rs232), 1);
}

TEST_F(TN8PortViewsTest, ModbusPageTabsFollowTheirCheckBoxesAndWriteTheSettings)
{
    auto* page = ShowPage<TFrame_ViewModbusTCP>(Modbus);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->MappingsFrame, nullptr);
    const int client = page->PageControl->indexOf(page->TabSheet_ClientConfiguration);
    const int server = page->PageControl->indexOf(page->TabSheet_LocalServer);
    EXPECT_EQ(page->CheckBox_ModbusMaster->isChecked(), Modbus->GetClientEnabled());
    EXPECT_EQ(page->PageControl->isTabVisible(client), Modbus->GetClientEnabled());

    // Inverting the present setting makes this a real change whatever a new unit starts with.
    page->CheckBox_ModbusSlave->setChecked(!Modbus->GetServerEnabled());
    // setChecked does not emit clicked(), so the click handler is called by hand after the box has
    // changed; it reads the new state from the box.
    page->CheckBox_ModbusSlaveClick();
    EXPECT_EQ(Modbus->GetServerEnabled(), page->CheckBox_ModbusSlave->isChecked());
    EXPECT_EQ(page->PageControl->isTabVisible(server), Modbus->GetServerEnabled());
    page->CheckBox_ModbusMaster->setChecked(true);
    page->CheckBox_ModbusMasterClick();
    EXPECT_TRUE(Modbus->GetClientEnabled());
    // Switching the client on also brings its tab to the front, beyond making it visible.
    EXPECT_EQ(page->PageControl->currentWidget(), page->TabSheet_ClientConfiguration);

    page->SpinEdit_ScanRate->setFocus();
    page->SpinEdit_ScanRate->setValue(250);
    // Here Return stores the value, unlike the gateway's request pause further down, which is
    // stored when the field loses focus.
    QTest::keyClick(page->SpinEdit_ScanRate, Qt::Key_Return);
    EXPECT_EQ(Modbus->GetScanRate(), 250);
    // A change from elsewhere shows.
    Modbus->ChangeServerDeviceID(nullptr, 9);
    EXPECT_EQ(page->SpinEdit_ServerDeviceID->value(), 9);
}

// ---- Serial port pages ------------------------------------------------------------------------

TEST_F(TN8PortViewsTest, OperatingModeDecidesWhatThePortPageShows)
{
    auto* page = ShowPage<TFrame_ViewRS232>(Unit->GetRS232());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Frame_Mappings, nullptr);
    struct TCase
    {
        int Mode;
        bool Protocol;
        bool Gateway;
        bool Expansion;
    };
    // Mode 1 is the Modbus gateway and mode 2 the expansion I/O. Mode 0 comes again at the end to
    // check that everything the other modes brought up is hidden once more.
    const TCase cases[] = {
        {0, false, false, false},
        {1, true, true, false},
        {2, true, false, true},
        {0, false, false, false},
    };
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Mode);
        // Choosing an entry writes the mode to the port at once; the page has no Apply step.
        page->ComboBox_OperatingMode->setCurrentIndex(step.Mode);
        EXPECT_EQ(Unit->GetRS232()->GetOperatingMode(), step.Mode);
        EXPECT_EQ(page->Panel_Protocol->isVisible(), step.Protocol);
        EXPECT_EQ(page->ComboBox_BaudRate->isEnabled(), step.Protocol);
        EXPECT_EQ(page->ComboBox_FlowControl->isEnabled(), step.Protocol);
        EXPECT_EQ(page->Frame_ModbusTCP->isVisible(), step.Gateway);
        EXPECT_EQ(page->Frame_Mappings->isVisible(), step.Gateway);
        EXPECT_EQ(page->Frame_Expansion->isVisible(), step.Expansion);
    }
    // A change from elsewhere reaches the list.
    Unit->GetRS232()->ChangeBaudRate(nullptr, 11);
    // The 11 passed above is the number of an entry in the list of rates, not a rate; the page has
    // to turn it into the text.
    EXPECT_EQ(page->ComboBox_BaudRate->currentText(), QStringLiteral("115200"));
}

TEST_F(TN8PortViewsTest, NewUnitsRS485OpensWithTheExpansionSettings)
{
    auto* page = ShowPage<TFrame_ViewRS485>(Unit->GetRS485());
    ASSERT_NE(page, nullptr);
    // Nothing was set on the port beforehand, so this is the mode a new unit starts with.
    EXPECT_EQ(page->ComboBox_OperatingMode->currentText(), QStringLiteral("Expansion I/O"));
    EXPECT_TRUE(page->Frame_Expansion->isVisible());
    EXPECT_FALSE(page->Frame_ModbusTCP->isVisible());
    // Only the modules to poll and "Advanced" at first; ticking shows the rest.
    TFrame_ViewSerialModbusTCPKavro& expansion = *page->Frame_Expansion;
    EXPECT_TRUE(expansion.ModulesToPoll.SpinEdit->isVisible());
    EXPECT_FALSE(expansion.RequestPause.SpinEdit->isVisible());
    // Taken before the tick for comparison. The size hint is worked out from the layout on
    // request, so the test need not wait for the window to be resized.
    const int closed = expansion.GroupBox_Expansion->sizeHint().height();
    expansion.CheckBox_Advanced->click();
    for (const TSerialSettingRow* row :
         {&expansion.ConnectionsMax, &expansion.RequestPause, &expansion.ResponseWait, &expansion.MaximumTries})
        EXPECT_TRUE(row->SpinEdit->isVisible());
    EXPECT_GT(expansion.GroupBox_Expansion->sizeHint().height(), closed);
}

TEST_F(TN8PortViewsTest, GatewayRequestPauseIsStoredOnLeavingNotOnEnter)
{
    // Set before the page is made so that the gateway settings are visible; a hidden spin box
    // could not take the focus.
    Unit->GetRS232()->ChangeOperatingMode(nullptr, 1);
    auto* page = ShowPage<TFrame_ViewRS232>(Unit->GetRS232());
    ASSERT_NE(page, nullptr);
    TSerialModbusTCP* settings = Unit->GetRS232()->GetModbusSettings();
    QSpinBox* pause = page->Frame_ModbusTCP->RequestPause.SpinEdit;
    QSpinBox* tries = page->Frame_ModbusTCP->MaximumTries.SpinEdit;
    const qint32 before = settings->GetRequestPause();
    // Picks a value that is permitted and sure to differ from the stored one. With a minimum of
    // 10, a stored 10 gives 11 and a stored 50 gives 10.
    const qint32 wanted = before == pause->minimum() ? pause->minimum() + 1 : pause->minimum();
    pause->setFocus();
    // Focus may arrive only after events are processed, hence the wait. Without it there would be
    // no loss of focus later, and so nothing to trigger the storing.
    ASSERT_TRUE(WaitUntil([&] { return pause->hasFocus(); }, 2000));
    pause->setValue(wanted);
    QTest::keyClick(pause, Qt::Key_Return);
    EXPECT_EQ(settings->GetRequestPause(), before);
    // Moving to the neighbouring field takes the focus from the pause field, and that is what
    // stores its value.
    tries->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return tries->hasFocus(); }, 2000));
    EXPECT_EQ(settings->GetRequestPause(), wanted);
}

// A gateway whose connection count has one possible value.
class TFixedGateway : public TSerialModbusTCP
{
public:
    // With 4 for all arguments the lowest and the highest value coincide, leaving the user nothing
    // to choose. The gateway is built with a null owner, so this test's objects do not touch the
    // fixture's unit.
    TFixedGateway() : TSerialModbusTCP(nullptr) { ConnectionsMaxField()->SetRange(4, 4, 4); }
};

TEST_F(TN8PortViewsTest, ASettingWithOneValueIsADisabledSpinEdit)
{
    // The order of declaration matters: locals are destroyed in reverse, so the frame goes before
    // its parent, which would otherwise delete a stack object, and before the gateway it refers
    // to.
    TFixedGateway gateway;
    QWidget host;
    TFrame_ViewSerialModbusTCP frame(&host, &gateway);
    frame.LoadView();
    EXPECT_FALSE(frame.ConnectionsMax.SpinEdit->isEnabled());
    EXPECT_EQ(frame.ConnectionsMax.SpinEdit->value(), 4);
    EXPECT_TRUE(frame.MaximumTries.SpinEdit->isEnabled());
    // The host is never shown, so isVisible() would be false for every row; isVisibleTo tells a
    // row hidden by the frame from one that is merely not on screen.
    EXPECT_FALSE(frame.PortNumber.SpinEdit->isVisibleTo(&frame));
}

TEST_F(TN8PortViewsTest, AddingOnTheRS232PagePresetsItsGateway)
{
    Unit->GetRS232()->ChangeOperatingMode(nullptr, 1);
    auto* page = ShowPage<TFrame_ViewRS232>(Unit->GetRS232());
    ASSERT_NE(page, nullptr);
    // The script must be registered before the button is clicked, because the click opens a modal
    // dialog and does not return until that is closed.
    TScriptedModal modal;
    modal.Expect<TForm_ViewModbusTCPMapping>([](TForm_ViewModbusTCPMapping& form) {
        EXPECT_EQ(form.Frame_IPAddressSlave->GetAddress(), LoopbackAddress);
        EXPECT_EQ(form.SpinEdit_SlavePortNumber->value(), 503);
        EXPECT_EQ(form.ComboBox_NetworkAddress->currentText(), QStringLiteral("Local RS232"));
        EXPECT_FALSE(form.GoupBox_SlaveNetwork->isVisible());
        form.ComboBox_Direction->setCurrentIndex(0);
        QTest::mouseClick(form.RadioButton_RegisterOutputs, Qt::LeftButton);
        form.LocalSelector->SetAddress(FirstPermitted(form.LocalSelector));
        // Needed before the click below: click() does nothing on a disabled button, and the modal
        // dialog would then stay open.
        form.UpdateApply();
        form.BitBtn_OK->click();
    });
    page->Frame_Mappings->BitBtn_Add->click();
    // Proves that the dialog really opened; if it had not, the expectations inside the script
    // would never have run and could not fail.
    EXPECT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Mappings->GetCount(), 1);
    EXPECT_TRUE(Mappings->GetMapping(0)->IsRS232Mapping());
    EXPECT_EQ(page->Frame_Mappings->Frame_Table->DrawGrid->model()->rowCount(), 1);
}

// ---- To the unit and back ----------------------------------------------------------------

TEST_F(TN8PortViewsTest, AMappingFromTheDialogIsWrittenToTheUnitAndReadBackEqual)
{
    using tarvix::peers::TFtpPeer;
    using tarvix::peers::TN8TelnetPeer;
    const QString remote = QStringLiteral("/mnt/fat/config.conf");
    QFile golden(FixturePath(QStringLiteral("n8model/CompleteN8.xml")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    TFtpPeer ftp;
    TN8TelnetPeer telnet;
    // The peer holds a complete configuration under the remote name before the write starts.
    ftp.WriteFile(remote.toStdString(), golden.readAll().toStdString());
    telnet.UpdateScript([](tarvix::peers::TN8PeerScript& script) {
        script.Config["N8Config.identification.DeviceName"] = "North";
        script.Config["N8Config.Configuration.Version_minor"] = "1";
        script.Config["N8Config.KAVROProtocol.UnitAddress"] = "12";
    });
    // The same number as the unit address scripted for the telnet peer above.
    Project->SetSystemAddress(12);
    // Handed on by address, so it is declared ahead of both transfers and outlives them.
    TLoginList logins;
    const TLoginParams params = PeerLoginParams(telnet.Port(), ftp.Port(), &logins);

    // The mapping as the dialog makes it: to the RS-485 gateway.
    Unit->GetRS485()->ChangeOperatingMode(nullptr, 1);
    {
        auto form = NewMappingDialog();
        form->PresetLocalPort(LoopbackAddress, RS485GatewayPort);
        form->ComboBox_Direction->setCurrentIndex(1);
        QTest::mouseClick(form->RadioButton_RegisterOutputs, Qt::LeftButton);
        // Registers 40100 to 40102 on device 17. The read-back checks these numbers as literals,
        // so a mapping left at its initial values would not pass.
        form->SpinEdit_SlaveRegister->setValue(40100);
        form->SpinEdit_IOCount->setValue(3);
        form->SpinEdit_DeviceID->setValue(17);
        form->LocalSelector->SetAddress(FirstPermitted(form->LocalSelector));
        form->UpdateApply();
        ASSERT_TRUE(form->BitBtn_OK->isEnabled());
        InCommand([&] { QTest::mouseClick(form->BitBtn_OK, Qt::LeftButton); });
    }
    ASSERT_EQ(Mappings->GetCount(), 1);

    TestPrompt().Clear();
    QByteArray written;
    auto write = TCommsThreadN8::CreateWrite(nullptr, Unit->GetTransferUnit(), &written, remote, params);
    QStringList statuses;
    // Collects every status text so that a failed write reports the steps that led up to it, not
    // just the last one.
    write->SetOnStatusChange([&statuses](TThreadBase* self) { statuses.append(self->GetStatusText()); });
    // The program runs the write from the program window, inside a command.
    bool ran = false;
    InCommand([&] { ran = RunToEnd(*write); });
    // An ASSERT inside the lambda would leave only the lambda, so the result is carried out in a
    // variable and checked here.
    ASSERT_TRUE(ran);
    ASSERT_EQ(write->GetState(), tsFinished) << statuses.join(u'|').toStdString();

    // Read into another unit of the project: the same mapping.
    TUnitN8* other = AddN8(13);
    ASSERT_NE(other, nullptr);
    QByteArray read;
    auto load = TCommsThreadN8::CreateRead(nullptr, other->GetTransferUnit(), nullptr, &read, remote, params);
    ASSERT_TRUE(RunToEnd(*load));
    ASSERT_EQ(load->GetState(), tsFinished) << load->GetStatusText().toStdString();
    TModbusTCPMappings* back = other->GetModbusTCP()->GetMappings();
    // No mapping was added to unit 13 in this test, so the one found here came from the
    // configuration just read.
    ASSERT_EQ(back->GetCount(), 1);
    const TModbusTCPMapping* a = Mappings->GetMapping(0);
    const TModbusTCPMapping* b = back->GetMapping(0);
    // Fields that the test did not set itself are compared with the original mapping; those set
    // through the dialog are compared with the numbers entered there.
    EXPECT_EQ(b->GetRegLocal(), a->GetRegLocal());
    EXPECT_EQ(b->GetCount(), 3);
    EXPECT_EQ(b->GetFunctionCode(), a->GetFunctionCode());
    EXPECT_EQ(b->GetRegRemote(), 40100);
    EXPECT_EQ(b->GetDeviceID(), 17);
    EXPECT_TRUE(b->IsRS485Mapping());
    EXPECT_EQ(b->GetResponseTimeout(), a->GetResponseTimeout());
    EXPECT_EQ(b->GetRegCommFail(), a->GetRegCommFail());
}

} // namespace
