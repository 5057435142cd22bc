/*
 * Edits one mapping entry of a gateway on one of four panels: Modbus master, DF1, fieldbus or
 * block mapping. The entry's values live in the TEntryEditor handed to Prepare, and the controls
 * are a view of it: ReadState copies controls to state, ShowState copies state to controls. A
 * user's change runs through Handle, which reads the state, applies one rule to it and shows the
 * result, while the Busy flag keeps the signals raised by showing from starting another round.
 * Pickers follow the same read, change, show order. Apply reads once more and lets the
 * configuration validate before the dialog closes.
 */
#include "views/gateway/UserCfgAddForm.h"

#include "devices/r720/Unit720RMR.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "gateways/fieldbus/AnybusConfig.h"
#include "gateways/images/BlockMappings.h"
#include "n8model/units/UnitN8Class.h"
#include "project/units/UnitObject.h"
#include "views/ModulePictures.h"
#include "views/gateway/DialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLineEdit* RegisterEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(name);
    return edit;
}

// Arrows start hidden; ShowControls then shows them by the ReadArrow and WriteArrow flags of the
// panel's state.
QLabel* HiddenArrow(QWidget* parent, const QString& text)
{
    QLabel* label = Arrow(parent, text);
    label->hide();
    return label;
}

// This replaces the label's whole style sheet, so any other style set on the same label would be
// lost.
void SetColour(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
}

// A field with its "..." picker button (named as in the form) in one row.
QWidget* WithPicker(QWidget* parent, QLineEdit* edit, QPushButton*& button, const QString& buttonName)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The edit was created on the panel; from here the row is its parent, so hiding or deleting
    // the row takes the edit along.
    edit->setParent(row);
    // The button goes back through the reference, because the caller has to connect it and in some
    // panels also enable or disable it later.
    button = new QPushButton(QStringLiteral("..."), row);
    button->setFixedWidth(28);
    button->setObjectName(buttonName);
    layout->addWidget(edit);
    layout->addWidget(button);
    return row;
}

// A module picture, named as in the form.
QLabel* Picture(QWidget* parent, const QString& name, TModulePicture kind, bool generic)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(ModulePicture(kind, generic));
    return label;
}

// A spin box clamps what it is given to its range, and ReadState later stores the clamped number:
// 300 in a box that ends at 256 shows 256 and comes back as 256. So a limit that depends on the
// entry has to be set before the value.
void SetSpin(QSpinBox* spin, int value)
{
    spin->setValue(value);
}

} // namespace

TUserCfgAdd_Form::TUserCfgAdd_Form(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("UserCfgAdd_Form"));
    // Read before the panels are built, since the Build methods pass it on to their pictures.
    FGenericPictures = IsCommsModuleGeneric();
    auto* layout = new QVBoxLayout(this);
    // A fixed dialog, as large as its panels need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FPanels = new QStackedWidget(this);
    FMMPanel = new QWidget(FPanels);
    FMMPanel->setObjectName(QStringLiteral("MMaster_Panel"));
    FDF1Panel = new QWidget(FPanels);
    FDF1Panel->setObjectName(QStringLiteral("DF1_Panel"));
    FABPanel = new QWidget(FPanels);
    FABPanel->setObjectName(QStringLiteral("Anybus_Panel"));
    FBMPanel = new QWidget(FPanels);
    FBMPanel->setObjectName(QStringLiteral("BlockMapping_Panel"));
    for (QWidget* panel : {FMMPanel, FDF1Panel, FABPanel, FBMPanel})
        FPanels->addWidget(panel);
    // All four panels are built at once, not on demand: ShowControls and ReadState go through the
    // controls of all of them whichever is on screen, so a panel left out would leave null
    // pointers there.
    BuildModbusMaster(FMMPanel);
    BuildDf1(FDF1Panel);
    BuildFieldbus(FABPanel);
    BuildBlockMapping(FBMPanel);
    layout->addWidget(FPanels);

    layout->addLayout(OkCancelRow(this, QStringLiteral("Apply"), FOK, FCancel));
    // The dialog closes only when Apply accepts the entry; otherwise it stays open with the values
    // as entered.
    connect(FOK, &QPushButton::clicked, this, [this] {
        if (Apply())
            done(mrOk);
    });
    connect(FCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TUserCfgAdd_Form::~TUserCfgAdd_Form() = default;

// ---- Panels --------------------------------------------------------------------------------------------------

void TUserCfgAdd_Form::BuildModbusMaster(QWidget* panel)
{
    auto* grid = new QGridLayout(panel);
    FMMUnitName = new QLabel(panel);
    grid->addWidget(new QLabel(QStringLiteral("Modbus Configuration for:"), panel), 0, 0);
    grid->addWidget(FMMUnitName, 0, 1, 1, 3);
    FMMCommand = new QComboBox(panel);
    FMMCommand->setObjectName(QStringLiteral("MM_CmdType_CB"));
    FMMCommand->addItems({QStringLiteral("Read"), QStringLiteral("Write")});
    grid->addWidget(FMMCommand, 1, 0);
    // The group makes the two buttons exclusive. Their order, 0 for a single bit and 1 for a
    // register, is the DataKind that ShowControls and ReadState use.
    auto* kinds = new QButtonGroup(panel);
    FMMKind[0] = new QRadioButton(QStringLiteral("Digital (Single Bit)"), panel);
    FMMKind[1] = new QRadioButton(QStringLiteral("Register (16 Bit)"), panel);
    kinds->addButton(FMMKind[0], 0);
    kinds->addButton(FMMKind[1], 1);
    grid->addWidget(FMMKind[0], 1, 1);
    grid->addWidget(FMMKind[1], 1, 2);
    // Filled in by WithPicker below; the pointers are needed just for the connections at the end
    // of this method.
    QPushButton* ioButton = nullptr;
    QPushButton* cfButton = nullptr;
    FMMIOReg = RegisterEdit(panel, QStringLiteral("MM_IOReg_Edit"));
    FMMCF = RegisterEdit(panel, QStringLiteral("MM_CF_Edit"));
    FMMIOCount = SpinEdit(panel, 1, 125, QStringLiteral("MM_IOCount"));
    FMMSlaveAdd = SpinEdit(panel, 1, 127, QStringLiteral("MM_SlaveAdd_Edit"));
    FMMSlaveLcn = SpinEdit(panel, 0, 49999, QStringLiteral("MM_SlaveLcn_Edit"));
    FMMMaxRetry = SpinEdit(panel, 1, 5, QStringLiteral("MM_MaxRetry"));
    FMMRetryDelay = SpinEdit(panel, 1, 65535, QStringLiteral("MM_RetryDelay"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("I/O Register"),
                   WithPicker(panel, FMMIOReg, ioButton, QStringLiteral("MM_IOReg_SB")));
    fields->addRow(QStringLiteral("I/O Count"), FMMIOCount);
    fields->addRow(QStringLiteral("CF Register"), WithPicker(panel, FMMCF, cfButton, QStringLiteral("MM_CFReg_SB")));
    grid->addLayout(fields, 2, 0, 4, 1);
    FMMReadArrow = HiddenArrow(panel, QStringLiteral("<"));
    FMMWriteArrow = HiddenArrow(panel, QStringLiteral(">"));
    grid->addWidget(FMMReadArrow, 2, 1);
    grid->addWidget(FMMWriteArrow, 3, 1);
    auto* slave = new QFormLayout;
    slave->addRow(QStringLiteral("Slave Address"), FMMSlaveAdd);
    slave->addRow(QStringLiteral("Slave Location"), FMMSlaveLcn);
    slave->addRow(QStringLiteral("Max Retries"), FMMMaxRetry);
    slave->addRow(QStringLiteral("Retry Delay (ms)"), FMMRetryDelay);
    grid->addLayout(slave, 2, 2, 4, 2);
    grid->addWidget(
        Picture(panel, QStringLiteral("ModbusMaster_Image"), TModulePicture::ModbusMaster, FGenericPictures), 0, 4, 2,
        1);
    // The order of these texts must match the flags listed in ShowHints, which colours the labels
    // by position.
    const QStringList hints = {QStringLiteral("1-9999 = Output Coils"), QStringLiteral("10001-19999 = Input Bits"),
                               QStringLiteral("30001-39999 = Input Registers"),
                               QStringLiteral("40001-49999 = Output Registers"),
                               QStringLiteral("0 = special \"kavro\" poll")};
    for (std::size_t i = 0; i < FMMHints.size(); ++i) {
        FMMHints[i] = new QLabel(hints[int(i)], panel);
        SetColour(FMMHints[i], Qt::gray);
        grid->addWidget(FMMHints[i], 6 + int(i), 2, 1, 2);
    }

    // currentIndexChanged is raised by the program's own setCurrentIndex as well as by the user;
    // Handle drops the former because Busy is set while the controls are being filled.
    connect(FMMCommand, &QComboBox::currentIndexChanged, this, [this] { Handle([this] { CommandChanged(); }); });
    // idClicked comes from clicks and not from setChecked, and a change of kind takes the same
    // path as a change of command.
    connect(kinds, &QButtonGroup::idClicked, this, [this] { Handle([this] { CommandChanged(); }); });
    // The location is checked when the user leaves the field or presses Enter, not at each digit,
    // since a half-typed number such as 400 on the way to 40001 would fall in a different range.
    connect(FMMSlaveLcn, &QSpinBox::editingFinished, this,
            [this] { Handle([this] { ShowHints(SlaveLocationExit(FEditor->MM)); }); });
    connect(ioButton, &QPushButton::clicked, this, [this] { PickRegister(&TModbusMasterPanel::IOReg); });
    connect(cfButton, &QPushButton::clicked, this, [this] { PickRegister(&TModbusMasterPanel::CFLcn); });
}

void TUserCfgAdd_Form::BuildDf1(QWidget* panel)
{
    auto* grid = new QGridLayout(panel);
    FDF1UnitName = new QLabel(panel);
    grid->addWidget(new QLabel(QStringLiteral("DF1 Configuration for:"), panel), 0, 0);
    grid->addWidget(FDF1UnitName, 0, 1, 1, 2);
    FDF1Command = new QComboBox(panel);
    FDF1Command->setObjectName(QStringLiteral("DF1_CmdType_ComboBox"));
    // The position in this list is stored as the DF1 Command, so the order of the texts must not
    // change.
    FDF1Command->addItems({QStringLiteral("File Write"), QStringLiteral("Unprotected Write"),
                           QStringLiteral("File Read"), QStringLiteral("Unprotected Read")});
    grid->addWidget(FDF1Command, 1, 0);
    FDF1FileType = new QGroupBox(QStringLiteral("File Type:"), panel);
    auto* types = new QHBoxLayout(FDF1FileType);
    auto* typeGroup = new QButtonGroup(panel);
    const QStringList typeTexts = {QStringLiteral("Bit"), QStringLiteral("Integer"), QStringLiteral("Long")};
    // The index is the FileType in the state: 0 Bit, 1 Integer, 2 Long.
    for (std::size_t i = 0; i < FDF1FileTypes.size(); ++i) {
        FDF1FileTypes[i] = new QRadioButton(typeTexts[int(i)], FDF1FileType);
        typeGroup->addButton(FDF1FileTypes[i], int(i));
        types->addWidget(FDF1FileTypes[i]);
    }
    grid->addWidget(FDF1FileType, 1, 1, 1, 2);
    QPushButton* ioButton = nullptr;
    FDF1IOReg = RegisterEdit(panel, QStringLiteral("DF1_IOReg_Edit"));
    FDF1IOCount = SpinEdit(panel, 1, 1000, QStringLiteral("DF1_IOCount_SpinEdit"));
    FDF1SlaveAdd = SpinEdit(panel, 1, 255, QStringLiteral("DF1_SlaveAdd_SpinEdit"));
    FDF1FileNo = SpinEdit(panel, 0, 255, QStringLiteral("DF1_FileNo_SpinEdit"));
    FDF1Offset = SpinEdit(panel, 0, 255, QStringLiteral("DF1_Offset_SpinEdit"));
    // The labels are kept as members because ShowControls renames the first and hides the second
    // along with its field, depending on the state.
    FDF1FileNoLabel = new QLabel(QStringLiteral("File Number"), panel);
    FDF1OffsetLabel = new QLabel(QStringLiteral("Offset"), panel);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("I/O Register"),
                   WithPicker(panel, FDF1IOReg, ioButton, QStringLiteral("DF1_IOReg_SpeedButton")));
    fields->addRow(QStringLiteral("I/O Count"), FDF1IOCount);
    grid->addLayout(fields, 2, 0);
    FDF1ReadArrow = HiddenArrow(panel, QStringLiteral("<"));
    FDF1WriteArrow = HiddenArrow(panel, QStringLiteral(">"));
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(FDF1ReadArrow);
    arrows->addWidget(FDF1WriteArrow);
    grid->addLayout(arrows, 2, 1);
    auto* slave = new QFormLayout;
    slave->addRow(QStringLiteral("Address"), FDF1SlaveAdd);
    slave->addRow(FDF1FileNoLabel, FDF1FileNo);
    slave->addRow(FDF1OffsetLabel, FDF1Offset);
    grid->addLayout(slave, 2, 2);
    grid->addWidget(Picture(panel, QStringLiteral("DF1Master_Image"), TModulePicture::Df1Master, FGenericPictures), 0,
                    3, 2, 1);
    connect(FDF1Command, &QComboBox::currentIndexChanged, this, [this] { Handle([this] { CommandChanged(); }); });
    // The state is read before picking because PickInto ends by showing the whole state; without
    // this step, values typed since the last change would be overwritten by older ones.
    connect(ioButton, &QPushButton::clicked, this, [this] {
        ReadState();
        PickInto(FDF1IOReg, FEditor->DF1.IOReg);
    });
}

void TUserCfgAdd_Form::BuildFieldbus(QWidget* panel)
{
    auto* grid = new QGridLayout(panel);
    FABType = new QLabel(panel);
    FABUnitName = new QLabel(panel);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(5);
    heading->addWidget(FABType);
    heading->addWidget(FABUnitName);
    heading->addStretch();
    grid->addLayout(heading, 0, 0, 1, 3);
    FABCommand = new QComboBox(panel);
    FABCommand->setObjectName(QStringLiteral("AB_CmdType_CB"));
    FABCommand->addItems({QStringLiteral("Read"), QStringLiteral("Write")});
    grid->addWidget(FABCommand, 1, 0);
    auto* modeBox = new QGroupBox(QStringLiteral("Transfer Mode: "), panel);
    auto* modes = new QVBoxLayout(modeBox);
    auto* modeGroup = new QButtonGroup(panel);
    const QStringList modeTexts = {QStringLiteral("Single Bit Mode"), QStringLiteral("Byte Mode   (8 bits)"),
                                   QStringLiteral("Word Mode (16 bits)")};
    // The index is the transfer Mode in the state; Prepare relies on 0 being the single-bit mode
    // when it enables the bit offset.
    for (std::size_t i = 0; i < FABModes.size(); ++i) {
        FABModes[i] = new QRadioButton(modeTexts[int(i)], modeBox);
        modeGroup->addButton(FABModes[i], int(i));
        modes->addWidget(FABModes[i]);
    }
    grid->addWidget(modeBox, 1, 1, 2, 2);
    QPushButton* ioButton = nullptr;
    QPushButton* locationButton = nullptr;
    FABIOReg = RegisterEdit(panel, QStringLiteral("AB_IOReg"));
    FABIOCount = SpinEdit(panel, 1, 256, QStringLiteral("AB_IOCount"));
    FABLocation = new QLineEdit(panel);
    FABLocation->setObjectName(QStringLiteral("AB_DPRAMLcn_Edit"));
    // The location is not typed: it comes from the picker, opened by the button or, through the
    // event filter, by a press in the field itself.
    FABLocation->setReadOnly(true);
    FABModeLabel = new QLabel(panel);
    FABOffset = SpinEdit(panel, 0, 7, QStringLiteral("AB_Offset"));
    FABOffsetLabel = new QLabel(QStringLiteral("Bit Mode Offset"), panel);
    FMSBitFirst = new QCheckBox(QStringLiteral("MS Bit First"), panel);
    FBigEndian = new QCheckBox(QStringLiteral("MS Byte First"), panel);
    FABInstance = SpinEdit(panel, 1, 6, QStringLiteral("AB_Instance"));
    FABInstanceLabel = new QLabel(QStringLiteral("IO Instance"), panel);
    FDisableIP = new QCheckBox(QStringLiteral("Disable ........."), panel);
    FDisableIP->setObjectName(QStringLiteral("DisableIP_CheckBox"));
    auto* fields = new QFormLayout;
    fields->addRow(
        Picture(panel, QStringLiteral("RadioInterface_Image"), TModulePicture::RadioInterface, FGenericPictures));
    fields->addRow(QStringLiteral("I/O Register (16 bit)"),
                   WithPicker(panel, FABIOReg, ioButton, QStringLiteral("AB_IOReg_SB")));
    fields->addRow(QStringLiteral("I/O Count"), FABIOCount);
    grid->addLayout(fields, 3, 0);
    FABReadArrow = HiddenArrow(panel, QStringLiteral("<"));
    FABWriteArrow = HiddenArrow(panel, QStringLiteral(">"));
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(FABReadArrow);
    arrows->addWidget(FABWriteArrow);
    grid->addLayout(arrows, 3, 1);
    auto* location = new QFormLayout;
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(WithPicker(panel, FABLocation, locationButton, QStringLiteral("AB_DPRAM_SB")));
    locationRow->addWidget(FABModeLabel);
    location->addRow(QStringLiteral("I/O Location"), locationRow);
    location->addRow(FABOffsetLabel, FABOffset);
    location->addRow(FMSBitFirst);
    location->addRow(FBigEndian);
    location->addRow(FABInstanceLabel, FABInstance);
    location->addRow(FDisableIP);
    grid->addLayout(location, 3, 2);
    FABLocation->installEventFilter(this);

    connect(FABCommand, &QComboBox::currentIndexChanged, this, [this] { Handle([this] { CommandChanged(); }); });
    // The count is taken as accepted again after the mode step, so that the next change of the
    // count is compared with the one that belongs to the new mode.
    connect(modeGroup, &QButtonGroup::idClicked, this, [this] {
        Handle([this] {
            FieldbusModeClick(*FEditor);
            FAcceptedIOCount = FEditor->Anybus.IOCount;
        });
    });
    // FAcceptedIOCount holds the last count that passed. The step is given that older count next
    // to the new one already in the state, and the new one replaces it when the step returns true
    // or the editor is not Showing. After a refusal the older count therefore remains for the next
    // attempt.
    connect(FABIOCount, &QSpinBox::valueChanged, this, [this] {
        Handle([this] {
            if (FieldbusIOCountChange(*FEditor, FAcceptedIOCount) || !FEditor->Showing)
                FAcceptedIOCount = FEditor->Anybus.IOCount;
        });
    });
    // A click changes more than the box: ShowControls derives the lower limit, the enabling and
    // the label colour of the instance field from the same flag.
    connect(FDisableIP, &QCheckBox::clicked, this, [this] { Handle([this] { DisableIPClick(*FEditor); }); });
    connect(ioButton, &QPushButton::clicked, this, [this] {
        ReadState();
        PickInto(FABIOReg, FEditor->Anybus.IOReg);
    });
    connect(locationButton, &QPushButton::clicked, this, [this] { PickFieldbusLocation(); });
}

void TUserCfgAdd_Form::BuildBlockMapping(QWidget* panel)
{
    auto* grid = new QGridLayout(panel);
    FBMSourceUnit = new QLabel(QStringLiteral("Source Name"), panel);
    auto* sourceHeading = new QHBoxLayout;
    sourceHeading->addWidget(
        Picture(panel, QStringLiteral("SourceGateway_Image"), TModulePicture::Gateway, FGenericPictures));
    sourceHeading->addWidget(FBMSourceUnit, 1);
    grid->addLayout(sourceHeading, 0, 0);
    FBMCommand = new QComboBox(panel);
    FBMCommand->setObjectName(QStringLiteral("BM_CmdType_ComboBox"));
    // The index of the chosen text is used as the Command of the block mapping, which Prepare
    // compares with TBlockMapping::Poll, so texts and command values must stay in step.
    FBMCommand->addItems(BlockCommandTexts());
    grid->addWidget(FBMCommand, 1, 0);
    FBMSourceIO = RegisterEdit(panel, QStringLiteral("BM_SourceIO_Edit"));
    FBMIOCount = SpinEdit(panel, 1, 256, QStringLiteral("BM_IOCount_SpinEdit"));
    FInvert = new QCheckBox(QStringLiteral("Invert"), panel);
    FInvert->setObjectName(QStringLiteral("CheckBox_Invert"));
    auto* source = new QFormLayout;
    source->addRow(QStringLiteral("I/O Register"),
                   WithPicker(panel, FBMSourceIO, FBMSourceIOButton, QStringLiteral("BM_SourceIO_SpeedButton")));
    source->addRow(QStringLiteral("I/O Count"), FBMIOCount);
    source->addRow(FInvert);
    grid->addLayout(source, 2, 0);
    FBMReadArrow = HiddenArrow(panel, QStringLiteral("<"));
    FBMWriteArrow = HiddenArrow(panel, QStringLiteral(">"));
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(FBMReadArrow);
    arrows->addWidget(FBMWriteArrow);
    grid->addLayout(arrows, 2, 1);

    FBMDestinations = new QListWidget(panel);
    FBMDestinations->setObjectName(QStringLiteral("BM_DestUnit_ListView"));
    FBMDestinations->setMaximumHeight(110);
    FBMDestUnit = new QLineEdit(panel);
    FBMDestUnit->setObjectName(QStringLiteral("BM_DestUnit_Edit"));
    FBMDestName = new QLabel(QStringLiteral("Dest Name"), panel);
    FBMDestIO = RegisterEdit(panel, QStringLiteral("BM_DestIO_Edit"));
    auto* destination = new QFormLayout;
    destination->addRow(Picture(panel, QStringLiteral("DestGateway_Image"), TModulePicture::Gateway, FGenericPictures),
                        FBMDestName);
    destination->addRow(FBMDestinations);
    destination->addRow(QStringLiteral("Unit Address"), FBMDestUnit);
    destination->addRow(QStringLiteral("I/O Register"),
                        WithPicker(panel, FBMDestIO, FBMDestIOButton, QStringLiteral("BM_DestIO_SpeedButton")));
    grid->addLayout(destination, 0, 2, 3, 1);

    auto* repeaters = new QGroupBox(QStringLiteral("Via Repeaters"), panel);
    auto* repeaterRow = new QHBoxLayout(repeaters);
    // The combos are editable so that they can show a route text that is not among the offered
    // rows; ReadState finds the unit by comparing captions with that text.
    for (std::size_t i = 0; i < FRepeaters.size(); ++i) {
        FRepeaters[i] = new QComboBox(repeaters);
        FRepeaters[i]->setEditable(true);
        FRepeaters[i]->setObjectName(QStringLiteral("BM_SF%1_ComboBox").arg(i + 1));
        repeaterRow->addWidget(FRepeaters[i]);
    }
    grid->addWidget(repeaters, 3, 0, 1, 3);

    FAcknowledge = new QCheckBox(QStringLiteral("Acknowledge Message"), panel);
    FAcknowledge->setObjectName(QStringLiteral("CheckBox_AcknoledgeMsg"));
    FPeriod = new QComboBox(panel);
    FPeriod->setObjectName(QStringLiteral("BM_Period_ComboBox"));
    FPeriod->addItems(BlockPeriodTexts());
    FOffset = SpinEdit(panel, 0, 4095, QStringLiteral("BM_Offset_SpinEdit"));
    FDelay = SpinEdit(panel, 0, 255, QStringLiteral("BM_Delay_SpinEdit"));
    FCOSLabel = new QLabel(QStringLiteral("COS Delay"), panel);
    FCOSLabel->setObjectName(QStringLiteral("Label_COSDelay"));
    FDisableCOS = new QCheckBox(QStringLiteral("Disable COS"), panel);
    FDisableCOS->setObjectName(QStringLiteral("DisableCOS_CheckBox"));
    auto* timing = new QFormLayout;
    timing->addRow(FAcknowledge);
    timing->addRow(QStringLiteral("Period"), FPeriod);
    timing->addRow(QStringLiteral("Offset (Seconds)"), FOffset);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(FDelay);
    delayRow->addWidget(new QLabel(QStringLiteral("Seconds"), panel));
    delayRow->addWidget(FDisableCOS);
    timing->addRow(FCOSLabel, delayRow);
    grid->addLayout(timing, 4, 0, 1, 3);

    // The filter lets a key in either register field open its picker. It has to be installed on
    // both fields, as eventFilter tells them apart by the watched object.
    FBMSourceIO->installEventFilter(this);
    FBMDestIO->installEventFilter(this);
    connect(FBMCommand, &QComboBox::currentIndexChanged, this, [this] { Handle([this] { CommandChanged(); }); });
    connect(FDisableCOS, &QCheckBox::clicked, this, [this] { Handle([this] { DisableCOSClick(FEditor->BM); }); });
    // The register number follows the text at each edit by the user. While the field is read-only
    // its text is not taken as a register, so the number is left alone, and text set by
    // ShowControls arrives while Busy and is skipped.
    connect(FBMDestIO, &QLineEdit::textChanged, this, [this] {
        Handle([this] {
            if (!FEditor->BM.DestinationIOReadOnly)
                FEditor->BM.DestinationRegister = DestinationRegisterOf(FEditor->BM.DestinationIO);
        });
    });
    // The row is passed on explicitly because ReadState does not read the list's selection.
    // Clearing the list reports row -1, which is not a destination. ShowControls then rebuilds
    // this list and selects SelectedDestination, so that field has to hold the new row by then or
    // the selection would jump back.
    connect(FBMDestinations, &QListWidget::currentRowChanged, this, [this](int row) {
        Handle([this, row] {
            if (auto* image = dynamic_cast<TBlockMappings*>(FEditor->Config); image && row >= 0)
                image->SelectDestination(row, true);
        });
    });
    // As on the other panels, the state is read first so that typed values survive the showing
    // that ends PickInto.
    connect(FBMSourceIOButton, &QPushButton::clicked, this, [this] {
        ReadState();
        PickInto(FBMSourceIO, FEditor->BM.SourceIO);
    });
    connect(FBMDestIOButton, &QPushButton::clicked, this, [this] { PickDestination(); });
}

// ---- Showing ---------------------------------------------------------------------------------------------------

QWidget* TUserCfgAdd_Form::CurrentPanel() const
{
    return FPanels->currentWidget();
}

// Ties the dialog to an entry and fills it in. The editor is kept as a plain pointer and not
// owned, so the caller must keep it alive for as long as the dialog may still read or show it.
void TUserCfgAdd_Form::Prepare(TEntryEditor& editor)
{
    FEditor = &editor;
    // Any panel name other than MM, DF1 and BM leads to the fieldbus panel.
    QWidget* panel = editor.Panel == QLatin1String("MM")    ? FMMPanel
                     : editor.Panel == QLatin1String("DF1") ? FDF1Panel
                     : editor.Panel == QLatin1String("BM")  ? FBMPanel
                                                            : FABPanel;
    FPanels->setCurrentWidget(panel);
    setWindowTitle(editor.Caption);
    // Just a block mapping has a poll mode; it is derived from the command the entry already
    // holds, before the configuration updates the form.
    if (dynamic_cast<TBlockMappings*>(editor.Config))
        editor.BM.PollMode = editor.BM.Command == TBlockMapping::Poll;
    if (editor.Config)
        editor.Config->UpdateEntryForm();
    // The bit offset is offered for single-bit transfers only.
    editor.Anybus.BitOffsetEnabled = editor.Anybus.Mode == 0;
    // The count the entry came with is the starting point for the first change of the fieldbus
    // count, so it is taken after the configuration has had its turn.
    FAcceptedIOCount = editor.Anybus.IOCount;
    // This first showing has to come before the captions, because ShowCosCaptions reads the
    // command text from the combo and would otherwise see that of the previous entry.
    ShowState();
    ShowCosCaptions();
    if (editor.Panel == QLatin1String("MM"))
        ShowHints(AdjustSlaveLocation(editor.MM));
    // Shown a second time since the slave location may have been adjusted in the state after the
    // first showing.
    ShowState();
}

// Runs the dialog for one entry. The controls are read back after a cancel too, so the editor then
// holds the entered values, and the caller must go by the result before using them. Results other
// than mrOk are reported as mrCancel.
int TUserCfgAdd_Form::ShowEntryEditor(TEntryEditor& editor)
{
    Prepare(editor);
    const int result = ShowModal();
    ReadState();
    return result == mrOk ? mrOk : mrCancel;
}

int TUserCfgAdd_Form::ShowSensitivityDialog(TSensitivityDialog&)
{
    return mrCancel;
}

// Decides whether the entry may be taken. The controls are read first, because fields without a
// change handler, such as the retry settings, reach the state just here or with some other change.
// False keeps the dialog open.
bool TUserCfgAdd_Form::Apply()
{
    ReadState();
    if (!FEditor || !FEditor->Config)
        return false;
    if (FEditor->Panel == QLatin1String("BM")) {
        // The command is checked against the destination for a known unit that is not a 240G, with
        // a flag telling whether it is a 720RMR. With no destination unit this check is skipped,
        // and the decision rests with ValidateEntryForm.
        TUnit* destination = FEditor->BM.DestinationUnit;
        if (destination && !destination->Is240G() &&
            !ValidateDestinationCommand(FEditor->BM, true, dynamic_cast<TUnit720RMR*>(destination) != nullptr))
            return false;
    }
    // For the other panels this is the whole check; for a block mapping it comes after the
    // destination check above.
    return FEditor->Config->ValidateEntryForm();
}

// The frame around each rule that reacts to a control. Signals raised while the controls are being
// filled are ignored, as are those that come before an entry is set. Otherwise the order is fixed:
// without the reading first, the step would work on old values and the showing would undo what the
// user just entered. The template is defined in this source file, so its callers have to be here
// too.
template <class Step> void TUserCfgAdd_Form::Handle(Step step)
{
    if (Busy || !FEditor)
        return;
    ReadState();
    step();
    ShowState();
}

// Runs inside Handle, so the state already holds the new command or data kind and is shown again
// afterwards. On the Modbus panel the slave location is then adjusted, since its range depends on
// both, and the hints are coloured to match.
void TUserCfgAdd_Form::CommandChanged()
{
    CommandTypeChange(*FEditor);
    if (FEditor->Panel == QLatin1String("MM"))
        ShowHints(AdjustSlaveLocation(FEditor->MM));
    ShowCosCaptions();
}

void TUserCfgAdd_Form::ShowHints(const TSlaveLocationHints& hints)
{
    // The flags are in the order of the labels made in BuildModbusMaster: the third,
    // InputRegisters, turns the "30001-39999" text black. A new hint needs an entry in both
    // places, as the loop runs over the labels.
    const bool black[] = {hints.OutputCoils, hints.InputBits, hints.InputRegisters, hints.OutputRegisters,
                          hints.KavroPoll};
    for (std::size_t i = 0; i < FMMHints.size(); ++i)
        SetColour(FMMHints[i], black[i] ? Qt::black : Qt::gray);
}

// The captions follow the text in the combo, while the Invert switch follows the state's command.
// Callers therefore bring the two in line first, Prepare by showing the state and CommandChanged
// through the reading in Handle.
void TUserCfgAdd_Form::ShowCosCaptions()
{
    const TCosCaptions captions = CosCaptions(FBMCommand->currentText());
    FCOSLabel->setText(captions.DelayLabel);
    FDisableCOS->setText(captions.DisableSwitch);
    FInvert->setVisible(InvertVisible(FEditor ? FEditor->BM.Command : FBMCommand->currentIndex()));
}

// ---- Pickers ---------------------------------------------------------------------------------------------------

void TUserCfgAdd_Form::PickInto(QLineEdit*, QString& field)
{
    // The edit passed in is not used: the picked text goes into the state and reaches the control
    // through ShowState. So the field must belong to the current editor, and the caller must have
    // run ReadState before.
    ++FPickerOpenings;
    // The picker works on a copy, so the field keeps its text when nothing is chosen.
    QString text = field;
    if (FEditor->Config && FEditor->Config->PickImageLocation(text))
        field = text;
    ShowState();
}

// The member pointer names the field to fill, so the I/O register and the CF register share one
// method. The field is looked up after ReadState, so the picker starts from what is typed now.
void TUserCfgAdd_Form::PickRegister(QString TModbusMasterPanel::*field)
{
    ReadState();
    PickInto(nullptr, FEditor->MM.*field);
}

void TUserCfgAdd_Form::PickDestination()
{
    ReadState();
    ++FPickerOpenings;
    // An N8 destination picks from its I/O selector; every other unit through
    // the block mappings, which open its picker ("Unknown Unit": none).
    TBlockMappingPanel& panel = FEditor->BM;
    // The N8 unit is tested first, because it is served by its own selector even when the
    // configuration is a block mapping.
    if (auto* n8 = dynamic_cast<TUnitN8Class*>(panel.DestinationUnit)) {
        try {
            // This runs from a button's signal, and an exception must not pass through Qt's event
            // handling, so it is shown here; the dialog goes on with the state as it stands.
            PickN8Destination(panel, *n8, this);
        } catch (const Exception& e) {
            ShowError(e.Message());
        }
    } else if (auto* image = dynamic_cast<TBlockMappings*>(FEditor->Config)) {
        // A copy again: the destination text changes when the picker reports a choice and stays
        // otherwise.
        QString text = panel.DestinationIO;
        if (image->PickDestinationLocation(text))
            panel.DestinationIO = text;
    }
    ShowState();
}

void TUserCfgAdd_Form::PickFieldbusLocation()
{
    ReadState();
    ++FPickerOpenings;
    // Unlike the other pickers this one hands back no text, so whatever it chose must be in the
    // editor's state by the time it is shown below.
    if (auto* image = dynamic_cast<TAnybusConfig*>(FEditor->Config))
        image->PickFieldbusLocation();
    ShowState();
}

// Opens the pickers from the fields themselves. Returning true consumes the event, so the field
// does not also handle the press or insert the key; everything else goes on to the base class.
bool TUserCfgAdd_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == FABLocation) {
        PickFieldbusLocation();
        return true;
    }
    // Past this point the event is a key press, which makes the cast below valid.
    if (event->type() != QEvent::KeyPress)
        return TForm_Base::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The source field is passed as not read-only because ShowControls merely enables or disables
    // it; whether its picker may open follows from the button.
    if (watched == FBMSourceIO && KeyOpensPicker(key, false, FBMSourceIOButton->isEnabled())) {
        FBMSourceIOButton->click();
        return true;
    }
    if (watched == FBMDestIO && KeyOpensPicker(key, FBMDestIO->isReadOnly(), FBMDestIOButton->isEnabled())) {
        // Clicking the button in code takes the same path as the mouse, including the reading of
        // the state before the picker opens.
        FBMDestIOButton->click();
        return true;
    }
    return TForm_Base::eventFilter(watched, event);
}

// ---- State and controls ------------------------------------------------------------------------------------

void TUserCfgAdd_Form::ShowState()
{
    // There is nothing to show before Prepare has set an editor.
    if (!FEditor)
        return;
    // Busy: the controls' change handlers leave what is shown alone (their
    // signals stay on, so every control repaints what it is given).
    RunBusy([this] { ShowControls(); });
}

// Writes the state of all four panels to their controls, whichever panel is visible. It has to run
// under Busy, as nearly all these setters raise signals that Handle would answer by reading
// half-filled controls back into the state. Limits that vary with the entry are set before their
// values.
void TUserCfgAdd_Form::ShowControls()
{
    const TModbusMasterPanel& mm = FEditor->MM;
    FMMUnitName->setText(FEditor->UnitName);
    FMMCommand->setCurrentIndex(mm.Command);
    // In an exclusive group the checked button cannot be unchecked directly; checking the other
    // one does it. A DataKind that is neither 0 nor 1 thus leaves the buttons as they were.
    FMMKind[0]->setChecked(mm.DataKind == 0);
    FMMKind[1]->setChecked(mm.DataKind == 1);
    FMMIOReg->setText(mm.IOReg);
    FMMCF->setText(mm.CFLcn);
    SetSpin(FMMIOCount, mm.IOCount);
    SetSpin(FMMSlaveAdd, mm.SlaveAddress);
    // The state keeps the slave location as text, the control as a number. Unreadable text shows
    // as 0, and the next ReadState stores it as "0"; " 40001 " comes back as "40001".
    bool ok = false;
    const int location = mm.SlaveLcn.trimmed().toInt(&ok);
    SetSpin(FMMSlaveLcn, ok ? location : 0);
    SetSpin(FMMMaxRetry, mm.MaxRetry);
    SetSpin(FMMRetryDelay, mm.RetryDelay);
    FMMReadArrow->setVisible(mm.ReadArrow);
    FMMWriteArrow->setVisible(mm.WriteArrow);

    const TDf1Panel& df1 = FEditor->DF1;
    FDF1UnitName->setText(FEditor->UnitName);
    FDF1Command->setCurrentIndex(df1.Command);
    FDF1FileType->setVisible(df1.FileMode);
    for (std::size_t i = 0; i < FDF1FileTypes.size(); ++i)
        FDF1FileTypes[i]->setChecked(df1.FileType == int(i));
    FDF1IOReg->setText(df1.IOReg);
    SetSpin(FDF1IOCount, df1.IOCount);
    SetSpin(FDF1SlaveAdd, df1.SlaveAddress);
    // Set before the number: under a smaller limit left from the previous entry, the new file
    // number would be cut down to that limit.
    FDF1FileNo->setMaximum(df1.FileNumberMax);
    SetSpin(FDF1FileNo, df1.FileNumber);
    FDF1FileNoLabel->setText(df1.FileNumberLabel);
    SetSpin(FDF1Offset, df1.Offset);
    FDF1Offset->setVisible(df1.OffsetVisible);
    FDF1OffsetLabel->setVisible(df1.OffsetVisible);
    FDF1ReadArrow->setVisible(df1.ReadArrow);
    FDF1WriteArrow->setVisible(df1.WriteArrow);

    const TAnybusPanel& ab = FEditor->Anybus;
    FABType->setText(ab.TypeCaption);
    FABUnitName->setText(ab.UnitName);
    FABCommand->setCurrentIndex(ab.Command);
    for (std::size_t i = 0; i < FABModes.size(); ++i)
        FABModes[i]->setChecked(ab.Mode == int(i));
    FABIOReg->setText(ab.IOReg);
    // The limit is kept at 1 or more, because a maximum below the box's minimum of 1 would pull
    // the minimum down with it.
    FABIOCount->setMaximum(std::max(ab.IOCountMax, 1));
    SetSpin(FABIOCount, ab.IOCount);
    FABLocation->setText(ab.Location);
    FABModeLabel->setText(ab.ModeLabel);
    SetSpin(FABOffset, ab.BitOffset);
    FABOffset->setEnabled(ab.BitOffsetEnabled);
    SetColour(FABOffsetLabel, ab.BitOffsetEnabled ? Qt::blue : Qt::gray);
    FMSBitFirst->setChecked(ab.MSBitFirst);
    FMSBitFirst->setVisible(ab.MSBitFirstVisible);
    FBigEndian->setChecked(ab.BigEndian);
    FBigEndian->setVisible(ab.BigEndianVisible);
    // Zero is allowed just while the instance is disabled. A stored 0 then shows as 0, whereas
    // with the instance enabled the box raises it to 1. The limits come before the value for that
    // reason.
    FABInstance->setMinimum(ab.DisableInstance ? 0 : 1);
    FABInstance->setMaximum(ab.InstanceMax);
    SetSpin(FABInstance, ab.Instance);
    FABInstance->setEnabled(!ab.DisableInstance);
    FABInstance->setVisible(ab.InstanceVisible);
    FABInstanceLabel->setText(ab.InstanceCaption);
    FABInstanceLabel->setVisible(ab.InstanceVisible);
    SetColour(FABInstanceLabel, ab.DisableInstance ? Qt::gray : Qt::blue);
    FDisableIP->setChecked(ab.DisableInstance);
    FDisableIP->setVisible(ab.DisableInstanceVisible);
    FABReadArrow->setVisible(ab.ReadArrow);
    FABWriteArrow->setVisible(ab.WriteArrow);

    const TBlockMappingPanel& bm = FEditor->BM;
    // An empty name shows the placeholder caption in the label; the state itself stays empty.
    FBMSourceUnit->setText(bm.SourceUnit.isEmpty() ? QStringLiteral("Source Name") : bm.SourceUnit);
    FBMCommand->setCurrentIndex(bm.Command);
    FBMSourceIO->setText(bm.SourceIO);
    FBMSourceIO->setEnabled(bm.SourceIOEnabled);
    FBMSourceIOButton->setEnabled(bm.SourceIOEnabled);
    FBMIOCount->setMaximum(bm.IOCountMax);
    SetSpin(FBMIOCount, bm.IOCount);
    FBMIOCount->setEnabled(bm.IOCountEnabled);
    FInvert->setChecked(bm.Invert);
    FInvert->setVisible(InvertVisible(bm.Command));
    // Clearing and refilling the list raises row changes, among them -1; Busy keeps them from
    // reaching SelectDestination.
    FBMDestinations->clear();
    for (const TDestinationRow& row : bm.Destinations)
        FBMDestinations->addItem(row.Caption);
    FBMDestinations->setCurrentRow(bm.SelectedDestination);
    FBMDestUnit->setText(bm.DestinationEdit);
    FBMDestUnit->setReadOnly(bm.DestinationEditReadOnly);
    FBMDestName->setText(bm.DestinationName.isEmpty() ? QStringLiteral("Dest Name") : bm.DestinationName);
    // Set just when it differs, because setText moves the cursor to the end. The field is shown
    // again after each character typed, so without this test a correction in the middle of the
    // text would jump to the end after one key.
    if (FBMDestIO->text() != bm.DestinationIO)
        FBMDestIO->setText(bm.DestinationIO);
    FBMDestIO->setReadOnly(bm.DestinationIOReadOnly);
    FBMDestIOButton->setEnabled(bm.DestinationPickerEnabled);
    // The lists are rebuilt at each showing since the offered repeaters belong to the entry. In an
    // editable combo setCurrentText also takes a text that is not in the list, so a stored route
    // through a unit not offered keeps its name on screen.
    for (std::size_t i = 0; i < FRepeaters.size(); ++i) {
        FRepeaters[i]->clear();
        FRepeaters[i]->addItem(QStringLiteral("None"));
        for (const TDestinationRow& row : bm.Repeaters)
            FRepeaters[i]->addItem(row.Caption);
        FRepeaters[i]->setCurrentText(bm.RepeaterTexts[i]);
    }
    FAcknowledge->setChecked(bm.Acknowledge);
    FAcknowledge->setEnabled(bm.AcknowledgeEnabled);
    FAcknowledge->setVisible(bm.AcknowledgeVisible);
    FPeriod->setCurrentIndex(bm.Period);
    SetSpin(FOffset, bm.Offset);
    SetSpin(FDelay, bm.Delay);
    FDelay->setEnabled(bm.DelayEnabled);
    FDisableCOS->setChecked(bm.DisableCOS);
    FDisableCOS->setEnabled(bm.DisableCOSEnabled);
    FBMReadArrow->setVisible(bm.ReadArrow);
    FBMWriteArrow->setVisible(bm.WriteArrow);
}

// Copies the controls of all four panels into the state. Limits, visibility, arrows and the
// selected destination are not read: they pass from state to controls only. It does nothing while
// Busy, when some controls still hold the previous values and would overwrite the new ones.
void TUserCfgAdd_Form::ReadState()
{
    if (!FEditor || Busy)
        return;
    TModbusMasterPanel& mm = FEditor->MM;
    mm.Command = FMMCommand->currentIndex();
    // With neither button checked the stored kind is kept rather than forced to one of the two.
    mm.DataKind = FMMKind[0]->isChecked() ? 0 : FMMKind[1]->isChecked() ? 1 : mm.DataKind;
    mm.IOReg = FMMIOReg->text();
    mm.CFLcn = FMMCF->text();
    mm.IOCount = FMMIOCount->value();
    mm.SlaveAddress = FMMSlaveAdd->value();
    mm.SlaveLcn = QString::number(FMMSlaveLcn->value());
    mm.MaxRetry = FMMMaxRetry->value();
    mm.RetryDelay = FMMRetryDelay->value();

    TDf1Panel& df1 = FEditor->DF1;
    df1.Command = FDF1Command->currentIndex();
    // No button checked leaves FileType as it was; the transfer mode further down is read in the
    // same way.
    for (std::size_t i = 0; i < FDF1FileTypes.size(); ++i)
        if (FDF1FileTypes[i]->isChecked())
            df1.FileType = int(i);
    df1.IOReg = FDF1IOReg->text();
    df1.IOCount = FDF1IOCount->value();
    df1.SlaveAddress = FDF1SlaveAdd->value();
    df1.FileNumber = FDF1FileNo->value();
    df1.Offset = FDF1Offset->value();

    TAnybusPanel& ab = FEditor->Anybus;
    ab.Command = FABCommand->currentIndex();
    for (std::size_t i = 0; i < FABModes.size(); ++i)
        if (FABModes[i]->isChecked())
            ab.Mode = int(i);
    ab.IOReg = FABIOReg->text();
    ab.IOCount = FABIOCount->value();
    // The field is read-only, so this returns the text last shown; a picked location must
    // therefore be shown before the next reading, or it would be lost here.
    ab.Location = FABLocation->text();
    ab.BitOffset = FABOffset->value();
    ab.MSBitFirst = FMSBitFirst->isChecked();
    ab.BigEndian = FBigEndian->isChecked();
    // The number is read after any clamping by the box, so it is the one the user sees and not
    // necessarily the one first stored.
    ab.Instance = FABInstance->value();
    ab.DisableInstance = FDisableIP->isChecked();

    TBlockMappingPanel& bm = FEditor->BM;
    bm.Command = FBMCommand->currentIndex();
    bm.SourceIO = FBMSourceIO->text();
    bm.IOCount = FBMIOCount->value();
    bm.Invert = FInvert->isChecked();
    bm.DestinationEdit = FBMDestUnit->text();
    bm.DestinationIO = FBMDestIO->text();
    for (std::size_t i = 0; i < FRepeaters.size(); ++i) {
        const QString text = FRepeaters[i]->currentText();
        // A stored route may pass a unit the list does not offer (its type
        // takes no block maps): while the combo shows its name, it stays
        // chosen. (Compared by the text shown: the state may outlive the
        // project whose units it names.)
        TUnit* unit = text == bm.RepeaterTexts[i] ? bm.RepeaterUnits[i] : nullptr;
        // An offered row with the same caption takes precedence over the stored unit, and with two
        // equal captions the last one counts. A text that matches nothing, "None" for example,
        // leaves the unit null while the text itself is kept.
        for (const TDestinationRow& row : bm.Repeaters)
            if (row.Unit && row.Caption == text)
                unit = row.Unit;
        // Unit and text are replaced together, after the comparison above: storing the text
        // earlier would make it equal to itself and keep the old unit for a newly typed name.
        bm.RepeaterUnits[i] = unit;
        bm.RepeaterTexts[i] = text;
    }
    bm.Acknowledge = FAcknowledge->isChecked();
    bm.Period = FPeriod->currentIndex();
    bm.Offset = FOffset->value();
    bm.Delay = FDelay->value();
    bm.DisableCOS = FDisableCOS->isChecked();
}
