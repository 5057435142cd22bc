/*
 * Lets the user enter or edit one client mapping. Construction builds and wires the controls; the
 * first show loads the limits and, when there is one, the mapping to edit. Each choice then
 * narrows the next: the direction sets the local registers and register types on offer, and the
 * type sets the slave register's range. UpdateApply opens or locks the Apply button as the choices
 * change. Apply gathers the values, writes them to the mapping or adds a new one to the list, and
 * closes the dialog. FBusy holds back the combo handlers while code fills the boxes.
 */
#include "views/n8/ports/ModbusTCPMappingForm.h"

#include "project/folder/ProjectChangeScope.h"

#include "foundation/core/Exceptions.h"
#include "foundation/objects/ObjectChange.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/ModbusFunctions.h"
#include "legacy/io/IOCommon.h"
#include "n8model/ports/ModbusTCP.h"
#include "project/units/UnitBaseObject.h"
#include "views/n8/FrameIPAddress.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QColor LabelInvalid(Qt::red);

void SetMappingLabelColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The spin edit's range (enabled only when there is something to choose)
// and value.
void SetSpinEditRange(QSpinBox* edit, const TIntRange& range)
{
    // setRange also pulls the present value inside the new limits and may emit valueChanged, so a
    // caller that needs the old value must read it first.
    edit->setRange(range.Minimum, range.Maximum);
    edit->setEnabled(range.Minimum < range.Maximum);
}

void SetSpinEditRangeAndValue(QSpinBox* edit, const TIntRange& range)
{
    // Range before value: setValue clamps to the range in force, so a default set first could be
    // cut to the old limits.
    SetSpinEditRange(edit, range);
    edit->setValue(range.Default);
}

TIOAddressRestrictionRangeArray BuildRanges(TIORestrictionBuilder builder)
{
    TIOAddressRestrictionRangeArray ranges;
    if (builder)
        builder(ranges);
    return ranges;
}

} // namespace

// ---- TForm_ViewModbusTCPMapping --------------------------------------------------------------------------

TForm_ViewModbusTCPMapping::TForm_ViewModbusTCPMapping(QWidget* owner, TObjectBasic* object) : TForm_View(owner, object)
{
    Build();
}

TForm_ViewModbusTCPMapping::TForm_ViewModbusTCPMapping(QWidget* owner, TObjectListBase* list, TObjectBasic* item)
    : TForm_View(owner, list, item)
{
    Build();
}

void TForm_ViewModbusTCPMapping::Build()
{
    setWindowTitle(QStringLiteral("Modbus TCP Mapping"));
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    // Gives a wide first range. A new QSpinBox stops at 99, so the default port 502 or a preset
    // 503 would be cut before LoadView sets the real limits.
    const auto spin = [&named](QWidget* parent, const char* name) {
        auto* edit = named(new QSpinBox(parent), name);
        edit->setRange(0, 65535);
        return edit;
    };

    GroupBox_Master = named(new QGroupBox(QStringLiteral("Master"), this), "GroupBox_Master");
    auto* master = new QGridLayout(GroupBox_Master);
    Label_LocalReg = named(new QLabel(QStringLiteral("Local Register"), GroupBox_Master), "Label_LocalReg");
    LocalSelector = named(new TComboBox_IOSelector(GroupBox_Master), "ComboBox_LocalReg");
    SetActiveControl(LocalSelector);
    BitBtn_LocalReg = named(new QPushButton(QStringLiteral("..."), GroupBox_Master), "BitBtn_LocalReg");
    Label_IOCount = named(new QLabel(QStringLiteral("I/O Count"), GroupBox_Master), "Label_IOCount");
    SpinEdit_IOCount = spin(GroupBox_Master, "SpinEdit_IOCount");
    Label_AddressDescriptionLocal = named(new QLabel(GroupBox_Master), "Label_AddressDescriptionLocal");
    Label_CFReg = named(new QLabel(QStringLiteral("Fail Register"), GroupBox_Master), "Label_CFReg");
    FailSelector = named(new TComboBox_IOSelector(GroupBox_Master), "ComboBox_FailReg");
    BitBtn_FailReg = named(new QPushButton(QStringLiteral("..."), GroupBox_Master), "BitBtn_FailReg");
    for (QPushButton* button : {BitBtn_LocalReg, BitBtn_FailReg})
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    LocalSelector->setMinimumWidth(200);
    master->addWidget(Label_LocalReg, 0, 0);
    master->addWidget(LocalSelector, 1, 0);
    master->addWidget(BitBtn_LocalReg, 1, 1);
    master->addWidget(Label_IOCount, 0, 2);
    master->addWidget(SpinEdit_IOCount, 1, 2);
    master->addWidget(Label_AddressDescriptionLocal, 2, 0, 1, 3);
    master->addWidget(Label_CFReg, 3, 0);
    master->addWidget(FailSelector, 4, 0);
    master->addWidget(BitBtn_FailReg, 4, 1);
    master->setRowStretch(5, 1);

    GroupBox_CommandType = named(new QGroupBox(this), "GroupBox_CommandType");
    auto* command = new QVBoxLayout(GroupBox_CommandType);
    ComboBox_Direction = named(new QComboBox(GroupBox_CommandType), "ComboBox_Direction");
    ComboBox_Direction->addItems({QStringLiteral("Read"), QStringLiteral("Write")});
    // Filling an empty combo box selects its first item. Going back to -1 leaves the direction
    // open, and UpdateApply keeps Apply disabled until one is chosen.
    ComboBox_Direction->setCurrentIndex(-1);
    command->addWidget(ComboBox_Direction);
    GroupBox_RegisterType =
        named(new QGroupBox(QStringLiteral("Register Type"), GroupBox_CommandType), "GroupBox_RegisterType");
    auto* types = new QVBoxLayout(GroupBox_RegisterType);
    RadioButton_DigitalOutputs =
        named(new QRadioButton(QStringLiteral("Digital Outputs"), GroupBox_RegisterType), "RadioButton_DigitalOutputs");
    RadioButton_DigitalInputs =
        named(new QRadioButton(QStringLiteral("Digital Inputs"), GroupBox_RegisterType), "RadioButton_DigitalInputs");
    RadioButton_RegisterOutputs = named(new QRadioButton(QStringLiteral("Register Outputs"), GroupBox_RegisterType),
                                        "RadioButton_RegisterOutputs");
    RadioButton_RegisterInputs =
        named(new QRadioButton(QStringLiteral("Register Inputs"), GroupBox_RegisterType), "RadioButton_RegisterInputs");
    for (int type = 0; type < 4; ++type)
        types->addWidget(TypeRadio(type));
    command->addWidget(GroupBox_RegisterType);

    Panel_Arrow = named(new QWidget(this), "Panel_Arrow");
    auto* arrow = new QHBoxLayout(Panel_Arrow);
    arrow->setSpacing(0);
    Label_LeftArrow = named(new QLabel(QStringLiteral("<"), Panel_Arrow), "Label_LeftArrow");
    Label_Line = named(new QLabel(QStringLiteral("----------------------------"), Panel_Arrow), "Label_Line");
    Label_RightArrow = named(new QLabel(QStringLiteral(">"), Panel_Arrow), "Label_RightArrow");
    for (QLabel* label : {Label_LeftArrow, Label_Line, Label_RightArrow}) {
        arrow->addWidget(label);
        label->hide();
    }

    GroupBox_Slave = named(new QGroupBox(QStringLiteral("Slave"), this), "GroupBox_Slave");
    auto* slave = new QFormLayout(GroupBox_Slave);
    Label_DeviceID = named(new QLabel(QStringLiteral("Device ID"), GroupBox_Slave), "Label_DeviceID");
    SpinEdit_DeviceID = spin(GroupBox_Slave, "SpinEdit_DeviceID");
    slave->addRow(Label_DeviceID, SpinEdit_DeviceID);
    Label_SlaveRegister = named(new QLabel(QStringLiteral("Register"), GroupBox_Slave), "Label_SlaveRegister");
    SpinEdit_SlaveRegister = spin(GroupBox_Slave, "SpinEdit_SlaveRegister");
    slave->addRow(Label_SlaveRegister, SpinEdit_SlaveRegister);
    Label_AddressDescriptionRemote = named(new QLabel(GroupBox_Slave), "Label_AddressDescriptionRemote");
    slave->addRow(Label_AddressDescriptionRemote);
    GoupBox_SlaveNetwork =
        named(new QGroupBox(QStringLiteral("Network Address"), GroupBox_Slave), "GoupBox_SlaveNetwork");
    auto* network = new QFormLayout(GoupBox_SlaveNetwork);
    ComboBox_NetworkAddress = named(new QComboBox(GoupBox_SlaveNetwork), "ComboBox_NetworkAddress");
    ComboBox_NetworkAddress->addItems(
        {QStringLiteral("IP Address/Port"), QStringLiteral("Local RS232"), QStringLiteral("Local RS485")});
    ComboBox_NetworkAddress->setCurrentIndex(-1);
    network->addRow(ComboBox_NetworkAddress);
    Frame_IPAddressSlave = named(new TFrame_IPAddress(GoupBox_SlaveNetwork), "Frame_IPAddressSlave");
    Frame_IPAddressSlave->SetAddressKind(TFrame_IPAddress::PlainAddress);
    network->addRow(Frame_IPAddressSlave);
    Label_SlavePortNumber =
        named(new QLabel(QStringLiteral("Port Number"), GoupBox_SlaveNetwork), "Label_SlavePortNumber");
    SpinEdit_SlavePortNumber = spin(GoupBox_SlaveNetwork, "SpinEdit_SlavePortNumber");
    network->addRow(Label_SlavePortNumber, SpinEdit_SlavePortNumber);
    slave->addRow(GoupBox_SlaveNetwork);

    Label_ResponseTimeout = named(new QLabel(QStringLiteral("Response Timeout (ms)"), this), "Label_ResponseTimeout");
    SpinEdit_ResponseTimeout = spin(this, "SpinEdit_ResponseTimeout");
    BitBtn_OK = named(new QPushButton(QStringLiteral("Apply"), this), "BitBtn_OK");
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "BitBtn_Cancel");

    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    groups->addWidget(GroupBox_Master, 1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(GroupBox_CommandType);
    middle->addWidget(Panel_Arrow);
    middle->addStretch(1);
    groups->addLayout(middle);
    groups->addWidget(GroupBox_Slave, 1);
    layout->addLayout(groups);
    auto* foot = new QHBoxLayout;
    foot->addWidget(Label_ResponseTimeout);
    foot->addWidget(SpinEdit_ResponseTimeout);
    foot->addStretch(1);
    foot->addWidget(BitBtn_OK);
    foot->addWidget(BitBtn_Cancel);
    layout->addLayout(foot);

    // FormCreate: the default port.
    FDefaultPort = 502;
    SpinEdit_SlavePortNumber->setValue(FDefaultPort);

    LocalSelector->CountEdit = SpinEdit_IOCount;
    for (TComboBox_IOSelector* selector : {LocalSelector, FailSelector}) {
        selector->OnSelect = [this] { UpdateApply(); };
        selector->OnAccepted = [this] { UpdateApply(); };
    }
    SpinEdit_IOCount->installEventFilter(this);
    // The signals are connected after the combos are filled and reset, so those index changes do
    // not reach handlers on a half-built form.
    connect(ComboBox_Direction, &QComboBox::currentIndexChanged, this, [this] { ComboBox_DirectionChange(); });
    connect(ComboBox_NetworkAddress, &QComboBox::currentIndexChanged, this,
            [this] { ComboBox_NetworkAddressChange(); });
    for (int type = 0; type < 4; ++type)
        connect(TypeRadio(type), &QRadioButton::clicked, this, [this] { RadioButton_IOGroupNClick(); });
    connect(SpinEdit_IOCount, &QSpinBox::valueChanged, this, [this](int value) {
        // The selector gets the new count before UpdateApply checks the register. CountTyping, set
        // by the event filter on a key press, stays up through that check and is cleared after it.
        LocalSelector->SetCount(value);
        UpdateApply();
        LocalSelector->CountTyping = false;
    });
    connect(SpinEdit_SlaveRegister, &QSpinBox::valueChanged, this, [this] { UpdateApply(); });
    connect(BitBtn_LocalReg, &QPushButton::clicked, this, [this] { BitBtn_LocalRegClick(); });
    connect(BitBtn_FailReg, &QPushButton::clicked, this, [this] { BitBtn_FailRegClick(); });
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Type numbers run from 0 to 3 in the order the radios are shown. Others give null, so callers
// that use the result directly must stay inside that range.
QRadioButton* TForm_ViewModbusTCPMapping::TypeRadio(int type) const
{
    switch (type) {
    case 0:
        return RadioButton_DigitalOutputs;
    case 1:
        return RadioButton_DigitalInputs;
    case 2:
        return RadioButton_RegisterOutputs;
    case 3:
        return RadioButton_RegisterInputs;
    default:
        return nullptr;
    }
}

// Turns a type into its Modbus address space: 0, 1 and 3 keep their number, while type 2, Register
// Outputs, becomes space 4. Because the numberings differ at that one type alone, mixing them up
// is easy to miss. Anything outside 0 to 3 gives -1.
int TForm_ViewModbusTCPMapping::SpaceOfRegisterType(int type)
{
    static const int spaces[] = {0, 1, 4, 3};
    return type >= 0 && type < 4 ? spaces[type] : -1;
}

int TForm_ViewModbusTCPMapping::RegisterType() const
{
    for (int type = 0; type < 4; ++type)
        if (TypeRadio(type)->isChecked())
            return type;
    return -1;
}

void TForm_ViewModbusTCPMapping::SetRegisterType(int type)
{
    // Exclusive radios cannot be cleared one by one.
    for (int each = 0; each < 4; ++each)
        TypeRadio(each)->setAutoExclusive(false);
    // A type of -1 matches no radio and so clears all four. Exclusivity goes back on afterwards,
    // so that a user's click again clears the others.
    for (int each = 0; each < 4; ++each)
        TypeRadio(each)->setChecked(each == type);
    for (int each = 0; each < 4; ++each)
        TypeRadio(each)->setAutoExclusive(true);
}

// Sees the count box's events before the box does, so CountTyping is already set when a key
// changes the value. The event is passed on to the base, so typing still reaches the box.
bool TForm_ViewModbusTCPMapping::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SpinEdit_IOCount && event->type() == QEvent::KeyPress)
        LocalSelector->CountTyping = true;
    if (watched == SpinEdit_IOCount && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        UpdateApply();
    return TForm_View::eventFilter(watched, event);
}

void TForm_ViewModbusTCPMapping::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    if (!FLoaded) {
        LoadView();
        // LoadView sets the direction with FBusy on, so its handler did nothing. This call makes
        // up for it: it enables the radios, shows the arrow and fits the slave register's range.
        UpdateRegisterTypeControls();
    }
}

// Finds the list, settings and unit by walking up the owners; any link may come out null. For a
// new mapping the walk starts at the owning list. Without a unit the selectors get no descriptions
// or ranges; without a mapping the boxes keep the defaults.
void TForm_ViewModbusTCPMapping::LoadView()
{
    FLoaded = true;
    FMapping = TModbusTCPMapping::AsModbusTCPMapping(BoundObject);
    FList = FMapping ? dynamic_cast<TModbusTCPMappings*>(FMapping->GetOwner())
                     : dynamic_cast<TModbusTCPMappings*>(OwningList);
    FModbus = FList ? dynamic_cast<TModbusTCP*>(FList->GetOwner()) : nullptr;
    FUnit = FModbus ? TUnitBase::AsUnitBase(dynamic_cast<TObjectBasic*>(FModbus->GetOwner())) : nullptr;

    // A throwaway mapping supplies limits and defaults, so the dialog follows the model without
    // repeating its numbers.
    const TModbusTCPMapping defaults;
    SetSpinEditRangeAndValue(SpinEdit_IOCount, defaults.GetCountLimits());
    SetSpinEditRangeAndValue(SpinEdit_ResponseTimeout, defaults.GetResponseTimeoutLimits());
    SetSpinEditRangeAndValue(SpinEdit_DeviceID, defaults.GetDeviceIDLimits());
    SetSpinEditRangeAndValue(SpinEdit_SlaveRegister, defaults.GetRegRemoteLimits());
    // The range alone, without the default, so the port keeps 502 from Build or the value
    // PresetLocalPort put in.
    SetSpinEditRange(SpinEdit_SlavePortNumber, defaults.GetServerPortLimits());
    // Passed on by hand, since valueChanged is not emitted when the default equals the value
    // already in the box.
    LocalSelector->SetCount(SpinEdit_IOCount->value());

    if (FUnit) {
        FailSelector->SetDescriptions(
            RemoveUpperWordRegisters(FUnit->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigOut})));
        FailSelector->SetRanges(FUnit->GetIOAddressRestrictions());
    }
    // For a new mapping no direction is chosen, so the index is -1 and the wider write set is
    // offered until one is.
    SetUpLocalSelector(ComboBox_Direction->currentIndex() == 0);

    if (FMapping) {
        // While FBusy is set the two combo handlers return at once. Otherwise setting the network
        // choice would overwrite the loaded address and port with that choice's presets.
        FBusy = true;
        const int code = FMapping->GetFunctionCode();
        ComboBox_Direction->setCurrentIndex(code / 4);
        // The code fixes the address space, and the loop looks up the type with that space. If
        // none fits, the type stays -1 and Apply is disabled until the user picks one.
        int type = -1;
        for (int each = 0; each < 4; ++each)
            if (SpaceOfRegisterType(each) == ModbusCommandToSpace(code))
                type = each;
        SetRegisterType(type);
        // FBusy held back the direction handler, so the register lists are set here. This comes
        // before SetAddress, for the address to meet the lists of its own direction.
        SetUpLocalSelector(code / 4 == 0);
        FailSelector->SetAddress(FMapping->GetRegCommFail());
        LocalSelector->SetAddress(FMapping->GetRegLocal());
        SpinEdit_IOCount->setValue(FMapping->GetCount());
        SpinEdit_ResponseTimeout->setValue(FMapping->GetResponseTimeout());
        SpinEdit_DeviceID->setValue(FMapping->GetDeviceID());
        SpinEdit_SlaveRegister->setValue(FMapping->GetRegRemote());
        SpinEdit_SlavePortNumber->setValue(FMapping->GetServerPort());
        Frame_IPAddressSlave->SetAddress(FMapping->GetServerIP());
        ComboBox_NetworkAddress->setCurrentIndex(FMapping->IsRS232Mapping()   ? naLocalRS232
                                                 : FMapping->IsRS485Mapping() ? naLocalRS485
                                                                              : naIPAddressPort);
        FBusy = false;
        UpdateNetworkControls();
    }
    UpdateApply();
}

// A read puts its result into the local register, so only outputs are offered. A write takes its
// data from there, so inputs serve as well. The address limits follow the direction in the same
// way. Without a unit the selector is left as it was.
void TForm_ViewModbusTCPMapping::SetUpLocalSelector(bool read)
{
    if (!FUnit)
        return;
    const TIOTypeBroadArray kinds = read ? TIOTypeBroadArray{TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_AnalogueOut}
                                         : TIOTypeBroadArray{TIOTypeBroad::tIOB_DigIn, TIOTypeBroad::tIOB_AnalogueIn,
                                                             TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_AnalogueOut};
    LocalSelector->SetDescriptions(RemoveUpperWordRegisters(FUnit->GetIORegisterDescriptions(0, kinds)));
    LocalSelector->SetRanges(BuildRanges(read ? FUnit->GetReadRestrictions() : FUnit->GetWriteRestrictions()));
}

// Fits the controls to the chosen direction and type. Inputs can be read but not written, so a
// write leaves just the two output types enabled. The arrow points left, to the master, for a read
// and right, to the slave, for a write.
void TForm_ViewModbusTCPMapping::UpdateRegisterTypeControls()
{
    const int direction = ComboBox_Direction->currentIndex();
    const bool read = direction == 0;
    const bool write = direction == 1;
    RadioButton_DigitalOutputs->setEnabled(read || write);
    RadioButton_RegisterOutputs->setEnabled(read || write);
    RadioButton_DigitalInputs->setEnabled(read);
    RadioButton_RegisterInputs->setEnabled(read);
    Label_Line->setVisible(read || write);
    Label_LeftArrow->setVisible(read);
    Label_RightArrow->setVisible(write);
    for (int type = 0; type < 4; ++type)
        if (!TypeRadio(type)->isEnabled() && TypeRadio(type)->isChecked()) {
            SetRegisterType(-1);
            break;
        }

    const int type = RegisterType();
    if (type < 0) {
        // Without a type there is no space to take a range from, so the slave register is locked
        // and its description emptied.
        SpinEdit_SlaveRegister->setEnabled(false);
        Label_AddressDescriptionRemote->clear();
        return;
    }
    const int space = SpaceOfRegisterType(type);
    const int before = SpinEdit_SlaveRegister->value();
    const TIntRange range = ModbusSpaceRange(space);
    // Holds back UpdateApply during the change; the direction and radio handlers call it
    // themselves once this method is done.
    const QSignalBlocker blocker(SpinEdit_SlaveRegister);
    SetSpinEditRange(SpinEdit_SlaveRegister, range);
    // A value outside the space goes to the start, not to the nearer end: with a range of 100 to
    // 199, 250 becomes 100, where setRange alone would leave 199. This is why the value is read
    // before the range changes.
    SpinEdit_SlaveRegister->setValue(before < range.Minimum || before > range.Maximum ? range.Minimum : before);
    Label_AddressDescriptionRemote->setText(ModbusSpaceDescriptions().value(ModbusSpaceToListIndex(space)));
}

void TForm_ViewModbusTCPMapping::ComboBox_DirectionChange()
{
    if (FBusy)
        return;
    SetUpLocalSelector(ComboBox_Direction->currentIndex() == 0);
    UpdateRegisterTypeControls();
    if (RegisterType() < 0) {
        int space = 0;
        try {
            space = ModbusAddressSpace(SpinEdit_SlaveRegister->value());
        } catch (const Exception&) {
            // An address that raises here is taken as space 0, which the type table maps to
            // Digital Outputs.
            space = 0;
        }
        int type = -1;
        for (int each = 0; each < 4; ++each)
            if (SpaceOfRegisterType(each) == space)
                type = each;
        SetRegisterType(type);
    }
    UpdateApply();
}

void TForm_ViewModbusTCPMapping::RadioButton_IOGroupNClick()
{
    UpdateRegisterTypeControls();
    UpdateApply();
}

void TForm_ViewModbusTCPMapping::ComboBox_NetworkAddressChange()
{
    if (FBusy)
        return;
    switch (ComboBox_NetworkAddress->currentIndex()) {
    case naLocalRS232:
        Frame_IPAddressSlave->SetAddress(LoopbackAddress);
        SpinEdit_SlavePortNumber->setValue(RS232GatewayPort);
        break;
    case naLocalRS485:
        Frame_IPAddressSlave->SetAddress(LoopbackAddress);
        SpinEdit_SlavePortNumber->setValue(RS485GatewayPort);
        break;
    case naIPAddressPort:
        if (Frame_IPAddressSlave->GetAddress() == LoopbackAddress)
            Frame_IPAddressSlave->SetAddress(0xFFFFFFFFu);
        SpinEdit_SlavePortNumber->setValue(FDefaultPort);
        break;
    default:
        break;
    }
    UpdateNetworkControls();
    UpdateApply();
}

// A serial choice implies its address and port, so both are locked. Index -1, before a choice is
// made, counts as network and leaves them open.
void TForm_ViewModbusTCPMapping::UpdateNetworkControls()
{
    const int choice = ComboBox_NetworkAddress->currentIndex();
    const bool network = choice == naIPAddressPort || choice < 0;
    Frame_IPAddressSlave->SetEditEnabled(network);
    SpinEdit_SlavePortNumber->setEnabled(network);
}

void TForm_ViewModbusTCPMapping::UpdateApply()
{
    // The fail register may stay empty (no fail register).
    const bool failOk = CheckSelectorRegister(FailSelector, FUnit != nullptr, true, Label_CFReg, nullptr);
    // A mapping needs its local register: an empty choice is refused, as a
    // mapping without one would reach the unit.
    const bool localOk =
        CheckSelectorRegister(LocalSelector, FUnit != nullptr, false, Label_LocalReg, Label_AddressDescriptionLocal) &&
        !LocalSelector->IsNone();
    SetMappingLabelColour(Label_AddressDescriptionLocal, LabelInvalid);
    // Apply needs all five answers: direction, type, network choice and both register checks. The
    // end of the slave range is not tested here but in BitBtn_OKClick, when count and start are
    // both final.
    BitBtn_OK->setEnabled(ComboBox_Direction->currentIndex() >= 0 && RegisterType() >= 0 &&
                          ComboBox_NetworkAddress->currentIndex() >= 0 && failOk && localOk);
}

// Has the unit offer its registers for the selector. It returns false and changes nothing without
// a unit, without ranges or when the choice is not confirmed. The count is the number of registers
// wanted: the I/O count for the local register, 1 for the fail register.
bool TForm_ViewModbusTCPMapping::SelectRegister(TComboBox_IOSelector* selector, int count)
{
    if (!FUnit)
        return false;
    const TIOAddressRestrictionRangeArray& ranges = selector->GetRanges();
    if (ranges.isEmpty())
        return false;
    int reg = selector->GetAddress();
    if (FUnit->SelectRegisterInRanges(this, selector->GetAddress(), ranges, reg, count) != mrOk)
        return false;
    selector->SetAddress(reg);
    UpdateApply();
    return true;
}

void TForm_ViewModbusTCPMapping::BitBtn_LocalRegClick()
{
    SelectRegister(LocalSelector, SpinEdit_IOCount->value());
}

void TForm_ViewModbusTCPMapping::BitBtn_FailRegClick()
{
    SelectRegister(FailSelector, 1);
}

void TForm_ViewModbusTCPMapping::BitBtn_OKClick()
{
    const int count = SpinEdit_IOCount->value();
    if (count < SpinEdit_IOCount->minimum() || count > SpinEdit_IOCount->maximum()) {
        ShowError(QStringLiteral("IO Count must be within the range %1 to %2")
                      .arg(QString::number(SpinEdit_IOCount->minimum()), QString::number(SpinEdit_IOCount->maximum())));
        return;
    }
    // The last slave register is start + count - 1. With a maximum of 100, a start of 95 and a
    // count of 6 end at 100 and pass; a count of 7 ends at 101 and is refused. The maximum is that
    // of the chosen space, set by UpdateRegisterTypeControls.
    if (count + SpinEdit_SlaveRegister->value() - 1 > SpinEdit_SlaveRegister->maximum()) {
        ShowError(
            QStringLiteral("Slave register range is not valid!\r\n\r\nAdjust slave register address or IOCount."));
        return;
    }
    TModbusMappingValues values;
    values.LocalRegister = LocalSelector->GetAddress();
    values.Count = count;
    values.Read = ComboBox_Direction->currentIndex() == 0;
    values.Space = SpaceOfRegisterType(RegisterType());
    values.RemoteRegister = SpinEdit_SlaveRegister->value();
    values.DeviceID = SpinEdit_DeviceID->value();
    values.ServerAddress = Frame_IPAddressSlave->GetAddress();
    values.ServerPort = SpinEdit_SlavePortNumber->value();
    values.ResponseTimeout = SpinEdit_ResponseTimeout->value();
    // An empty fail selector is passed on as 0, meaning no fail register.
    values.CommFailRegister = FailSelector->IsNone() ? 0 : FailSelector->GetAddress();
    ApplyValues(values);
}

// Writes the values and ends in one of three ways: true with the dialog closed as OK; false with
// it still open, after an error the user can correct or when there is neither mapping nor list; or
// false with it closed as cancelled, after a noted write failure. It works from its argument and
// does not read the controls.
bool TForm_ViewModbusTCPMapping::ApplyValues(const TModbusMappingValues& values)
{
    auto* self = static_cast<IObjectObserver*>(this);
    try {
        // A mapping the file cannot take keeps what the file holds.
        if (FMapping)
            TObjectChange::Run({FMapping}, [&] {
                FMapping->SetFromForm(self, values.LocalRegister, values.CommFailRegister, values.ResponseTimeout,
                                      values.ServerPort, values.ServerAddress, values.DeviceID, values.RemoteRegister,
                                      values.Space, values.Read, values.Count);
                return true;
            });
        else if (FList)
            FCreated = FList->AddMapping(self, values.LocalRegister, values.CommFailRegister, values.ResponseTimeout,
                                         values.ServerPort, values.ServerAddress, values.DeviceID,
                                         values.RemoteRegister, values.Space, values.Read, values.Count);
        else
            return false;
    } catch (const Exception& error) {
        // An exception with a noted failure shows no message here and falls through to the test
        // below.
        if (!TProjectChangeScope::FailureNoted()) {
            // The dialog stays open with the values entered.
            ShowError(error.Message());
            return false;
        }
    }
    // A write that failed (raised or only noted by its writer) ends the
    // dialog: its command puts the project back and says so once.
    if (TProjectChangeScope::FailureNoted()) {
        done(mrCancel);
        return false;
    }
    done(mrOk);
    return true;
}

// Ties the dialog to one serial gateway and hides the network group. It does not refresh Apply
// itself, so it fits before the first show: for a new mapping LoadView leaves the address, port
// and network choice alone, and its UpdateApply then judges them.
void TForm_ViewModbusTCPMapping::PresetLocalPort(quint32 address, int port)
{
    Frame_IPAddressSlave->SetAddress(address);
    SpinEdit_SlavePortNumber->setValue(port);
    GoupBox_SlaveNetwork->hide();
    // The network choice still has to be set although its group is hidden, as Apply stays disabled
    // at index -1. FBusy keeps the handler out, since address and port are already in place.
    FBusy = true;
    if (port == RS232GatewayPort)
        ComboBox_NetworkAddress->setCurrentIndex(naLocalRS232);
    else if (port == RS485GatewayPort)
        ComboBox_NetworkAddress->setCurrentIndex(naLocalRS485);
    FBusy = false;
    UpdateNetworkControls();
}

// Lets a caller that holds just the form interface make the preset. A form of another class is
// left unchanged.
void PresetModbusTCPMappingLocalPort(IViewForm& form, quint32 address, int port)
{
    if (auto* dialog = dynamic_cast<TForm_ViewModbusTCPMapping*>(&form))
        dialog->PresetLocalPort(address, port);
}
