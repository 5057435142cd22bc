/*
 * Builds and runs the page on which a unit's name, address and protocol type are changed.
 * ShowForNode hands the window's selected unit to ShowUnit, which stores it in FUnit and fills the
 * controls; the handlers fetch it again through Unit() and leave the project alone when it is
 * null. Changes to the unit are made inside RunProjectChange. FFilling marks the time when the
 * page itself writes to its controls, so that this is not taken for user input. The protocol
 * choices come from the unit type dialog, which is filled again whenever the page shows a unit.
 */
#include "app/pages/UnitPage.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramValues.h"
#include "devices/units/UnitClass.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "gateways/images/GatewayConfig.h"
#include "gateways/images/GatewayForms.h"
#include "legacy/image240c/GatewayImages.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/frames/FormBubbleHint.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A sunken panel holding one label.
QFrame* NewLabelPanel(QWidget* parent, const char* panelName, const char* labelName, QLabel*& label)
{
    // The label is a child of the panel, so Qt deletes it with the panel. It is handed back
    // through the reference because the page sets its text later.
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(panelName));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    label = new QLabel(panel);
    label->setObjectName(QLatin1String(labelName));
    auto* inside = new QHBoxLayout(panel);
    inside->setContentsMargins(4, 2, 4, 2);
    inside->addWidget(label, 1);
    return panel;
}

QPushButton* NewButton(QWidget* parent, const QString& caption, const char* name, const QString& hint = QString())
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter in an edit
    // could then press it.
    button->setAutoDefault(false);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

// The unit's gateway configuration image when its mapping list is the
// 240C kind and holds one; nil otherwise.
I240cOwnedImage* GatewayImageOf(const TUnit& unit)
{
    // A null mapping list also fails the cast, so the caller gets null without a separate test.
    auto* maps = dynamic_cast<TMaps240c*>(unit.GetMaps());
    return maps ? maps->GetGatewayConfig() : nullptr;
}

// The unit type dialog holding the unit's type with its protocol list.
TTheUnitType_Form* PrepareProtocolList(TUnit& unit)
{
    TTheUnitType_Form* form = TheUnitType_Form();
    const QString type = unit.GetTypeName();
    // The radio list is tried first, and the serial list only if the radio one left nothing
    // selected. A combo box index of -1 means no selection, so an index of 0 or more ends the
    // search with that list still loaded.
    for (const int kind : {TTheUnitType_Form::RadioList, TTheUnitType_Form::SerialList}) {
        if (!form->FillUnitTypes(type, kind))
            return form;
        if (form->UnitTypes_ComboBox->currentIndex() >= 0)
            break;
    }
    form->FillProtocolList();
    return form;
}

} // namespace

int UnitProtocolChoiceCount(TUnit& unit)
{
    try {
        // Counting has a side effect: it loads the unit's type and its protocols into the unit
        // type dialog. ChangeProtocol_ButtonClick relies on this and shows the dialog right after
        // the count.
        return int(PrepareProtocolList(unit)->FillProtocolList().size());
    } catch (const Exception&) {
        // A failure counts as no choice, so ShowProtocolType disables the protocol controls
        // instead of failing to show the page.
        return 0;
    }
}

TUnitPage::TUnitPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_Unit"), QStringLiteral("Unit_ScrollBox"), parent)
{
    Unit_ScrollBox = ScrollBox();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);

    // The heading spans the page, not the column of boxes below it: a long
    // name shows whole where the window has room (the page scrolls where it
    // has not).
    Unit_Label = new QLabel;
    Unit_Label->setObjectName(QStringLiteral("Unit_Label"));
    QFont captionFont = Unit_Label->font();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.4);
    captionFont.setBold(true);
    Unit_Label->setFont(captionFont);

    auto* details = new QGroupBox(QStringLiteral("Unit Details"), content);
    details->setObjectName(QStringLiteral("UnitDetails_GroupBox"));
    auto* grid = new QGridLayout(details);
    int row = 0;
    // Puts a caption in column 0 of the current row without moving on; the last widget of each row
    // does that with row++. So the name is in row 0, the type in 1, the protocol in 2 and the
    // address in 3. A new row must advance the counter exactly once, or two rows overlap.
    const auto caption = [details, grid, &row](const QString& text) {
        grid->addWidget(new QLabel(text, details), row, 0);
    };

    caption(QStringLiteral("Unit Name"));
    UnitName_Edit = new QLineEdit(details);
    UnitName_Edit->setObjectName(QStringLiteral("UnitName_Edit"));
    // The name is kept in the Units table: the edit holds no more than it.
    UnitName_Edit->setMaxLength(TDataBaseModule::UnitNameLength);
    grid->addWidget(UnitName_Edit, row++, 1, 1, 2);

    caption(QStringLiteral("Unit Type"));
    QLabel* typeLabel = nullptr;
    grid->addWidget(NewLabelPanel(details, "UnitType_Panel", "UnitType_Label", typeLabel), row++, 1, 1, 2);
    UnitType_Label = typeLabel;

    caption(QStringLiteral("Protocol"));
    ProtocolType_Panel = NewLabelPanel(details, "ProtocolType_Panel", "ProtocolType_Label", ProtocolType_Label);
    // Needed for the background colour that ShowProtocolType sets: without it the panel would not
    // paint its Window colour itself.
    ProtocolType_Panel->setAutoFillBackground(true);
    grid->addWidget(ProtocolType_Panel, row, 1);
    ChangeProtocol_Button = NewButton(details, QStringLiteral("..."), "ChangeProtocol_Button");
    grid->addWidget(ChangeProtocol_Button, row++, 2);

    caption(QStringLiteral("Unit Address"));
    Panel_UnitAddress = NewLabelPanel(details, "Panel_UnitAddress", "UnitAddress_Label", UnitAddress_Label);
    grid->addWidget(Panel_UnitAddress, row, 1);
    ChangeAddr_BitBtn = NewButton(details, QStringLiteral("..."), "ChangeAddr_BitBtn");
    grid->addWidget(ChangeAddr_BitBtn, row++, 2);

    // This caption is a panel of its own, not one made by caption(), because ShowUnit has to hide
    // it together with the value beside it.
    SecAddr_Panel = NewLabelPanel(details, "SecAddr_Panel", "SecAddr_Label", SecAddr_Label);
    SecAddr_Panel->setFrameShape(QFrame::NoFrame);
    SecAddr_Label->setText(QStringLiteral("Secondary Address"));
    grid->addWidget(SecAddr_Panel, row, 0);
    SecAddrVal_Panel = NewLabelPanel(details, "SecAddrVal_Panel", "SecAddrVal_Label", SecAddrVal_Label);
    grid->addWidget(SecAddrVal_Panel, row++, 1);

    KAVROSerial_CheckBox = new QCheckBox(QStringLiteral("Enable Serial Expansion"), details);
    KAVROSerial_CheckBox->setObjectName(QStringLiteral("KAVROSerial_CheckBox"));
    grid->addWidget(KAVROSerial_CheckBox, row++, 1, 1, 2);

    Label_SerialHostWarning = new QLabel(details);
    Label_SerialHostWarning->setObjectName(QStringLiteral("Label_SerialHostWarning"));
    QPalette warning = Label_SerialHostWarning->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    Label_SerialHostWarning->setPalette(warning);
    Label_SerialHostWarning->setWordWrap(true);
    Label_SerialHostWarning->setVisible(false);
    grid->addWidget(Label_SerialHostWarning, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    column->addWidget(details);

    auto* comms = new QGroupBox(QStringLiteral("Communications"), content);
    comms->setObjectName(QStringLiteral("Communications_GroupBox"));
    auto* commsGrid = new QGridLayout(comms);
    ProgramUnit_BitBtn = NewButton(comms, QStringLiteral("&Program Unit"), "ProgramUnit_BitBtn",
                                   QStringLiteral("Write Configuration To Unit"));
    LoadUnit_BitBtn = NewButton(comms, QStringLiteral("&Load Unit"), "LoadUnit_BitBtn",
                                QStringLiteral("Read Configuration From Unit"));
    FirmwareVersion_BitBtn = NewButton(comms, QStringLiteral("Firmware Version"), "FirmwareVersion_BitBtn");
    UnitToneReversals_BitBtn = NewButton(comms, QStringLiteral("Tone Reversals"), "UnitToneReversals_BitBtn");
    Frequency_BitBtn = NewButton(comms, QStringLiteral("Frequency"), "Frequency_BitBtn");
    TxPower_BitBtn = NewButton(comms, QStringLiteral("Tx Power"), "TxPower_BitBtn");
    ReadInputs_BitBtn = NewButton(comms, QStringLiteral("Read Inputs"), "ReadInputs_BitBtn");
    Diagnostics_BitBtn = NewButton(comms, QStringLiteral("Diagnostics"), "Diagnostics_BitBtn");
    const QList<QPushButton*> commandButtons = {ProgramUnit_BitBtn,       LoadUnit_BitBtn,   FirmwareVersion_BitBtn,
                                                UnitToneReversals_BitBtn, Frequency_BitBtn,  TxPower_BitBtn,
                                                ReadInputs_BitBtn,        Diagnostics_BitBtn};
    // Two buttons to a row, in list order: index 3 (Tone Reversals) goes to row 1, column 1, and
    // index 7 (Diagnostics) to row 3, column 1. Moving an entry in the list moves its button.
    for (int index = 0; index < commandButtons.size(); ++index)
        commsGrid->addWidget(commandButtons[index], index / 2, index % 2);
    column->addWidget(comms);

    auto* reports = new QGroupBox(QStringLiteral("Reports"), content);
    reports->setObjectName(QStringLiteral("Reports_GroupBox"));
    auto* reportRow = new QHBoxLayout(reports);
    UnitSummary_BitBtn = NewButton(reports, QStringLiteral("Unit Summary"), "UnitSummary_BitBtn");
    MappingSummary_BitBtn = NewButton(reports, QStringLiteral("Mapping Summary"), "MappingSummary_BitBtn");
    reportRow->addWidget(UnitSummary_BitBtn);
    reportRow->addWidget(MappingSummary_BitBtn);
    column->addWidget(reports);

    auto* options = new QGroupBox(QStringLiteral("Unit Options"), content);
    options->setObjectName(QStringLiteral("UnitOptions_GroupBox"));
    auto* optionsRow = new QHBoxLayout(options);
    DeleteUnit_BitBtn = NewButton(options, QStringLiteral("Delete Unit"), "DeleteUnit_BitBtn");
    optionsRow->addWidget(DeleteUnit_BitBtn);
    optionsRow->addStretch(1);
    column->addWidget(options);
    column->addStretch(1);

    auto* centred = new QWidget;
    auto* page = new QVBoxLayout(centred);
    auto* centring = new QHBoxLayout;
    // The width limit applies to the boxes only; the heading is added to the outer layout, so it
    // is not cut to 560 pixels.
    content->setMaximumWidth(560);
    centring->addWidget(content, 1, Qt::AlignTop);
    centring->addStretch(0);
    auto* heading = new QHBoxLayout;
    // The heading lies outside the column, so it is moved in by the column's left margin to line
    // up with the boxes.
    heading->addSpacing(column->contentsMargins().left());
    heading->addWidget(Unit_Label);
    page->addLayout(heading);
    page->addLayout(centring, 1);
    SetContent(centred);

    // textChanged is emitted for setText as well as for typing, which is why the handler tests
    // FFilling.
    connect(UnitName_Edit, &QLineEdit::textChanged, this, [this] { UnitName_EditChange(); });
    connect(UnitName_Edit, &QLineEdit::editingFinished, this, [this] { UnitName_EditExit(); });
    connect(ChangeAddr_BitBtn, &QPushButton::clicked, this, [this] { ChangeAddr_BitBtnClick(); });
    connect(ChangeProtocol_Button, &QPushButton::clicked, this, [this] { ChangeProtocol_ButtonClick(); });
    // clicked, unlike toggled, is not emitted by setChecked, so filling the box in
    // ShowProtocolType does not run this handler.
    connect(KAVROSerial_CheckBox, &QCheckBox::clicked, this, [this] { KAVROSerial_CheckBoxClick(); });
    // Panels and labels have no double click signal, so the page filters their events. Both are
    // watched because the mouse may be over the label or over the panel's edge around it.
    for (QWidget* watched : {static_cast<QWidget*>(Panel_UnitAddress), static_cast<QWidget*>(UnitAddress_Label),
                             static_cast<QWidget*>(ProtocolType_Panel), static_cast<QWidget*>(ProtocolType_Label)})
        watched->installEventFilter(this);
}

TUnitPage::~TUnitPage() = default;

// The node only decides whether there is a unit to show; the unit itself is the window's selected
// one, so the selection must already be in place when this is called.
void TUnitPage::ShowForNode(TTreeNode* node)
{
    Label_SerialHostWarning->setVisible(false);
    ShowOwnScrollBox();
    ShowUnit(node ? Window().SelectedUnit() : nullptr);
}

void TUnitPage::ReleaseNode()
{
    // Once the pointer is cleared, a handler that still runs finds no unit and changes nothing.
    FUnit = nullptr;
    TPage::ReleaseNode();
}

TUnit* TUnitPage::Unit() const
{
    return FUnit.Get();
}

// Makes a double click on the address or the protocol do the same as the "..." button beside it.
// Returning true ends the event there; other events go on to their widget.
bool TUnitPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Panel_UnitAddress || watched == UnitAddress_Label) {
            ChangeAddr_BitBtnClick();
            return true;
        }
        // The enabled state has to be tested here, because an event filter sees mouse events
        // before a disabled widget discards them.
        if ((watched == ProtocolType_Panel || watched == ProtocolType_Label) && ProtocolType_Panel->isEnabled()) {
            ChangeProtocol_ButtonClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUnitPage::ShowUnit(TUnit* unit)
{
    Label_SerialHostWarning->setVisible(false);
    // Stored before the null test, so that showing no unit also detaches the page from the
    // previous one. The controls are not refilled then.
    FUnit = unit;
    if (!unit)
        return;
    // The setText on the name edit below would otherwise run UnitName_EditChange as if the user
    // had typed. The guard clears the flag on each way out, exceptions included.
    FFilling = true;
    const auto quiet = qScopeGuard([this] { FFilling = false; });
    UnitAddress_Label->setText(QString::number(unit->GetLowestAddress()));
    // A unit without outputs gets the row even if it has no secondary address; the text then is
    // whatever the unit returns for it.
    const bool secondary = unit->HasNoOutputs() || unit->HasSecondaryAddress();
    for (QWidget* control : {static_cast<QWidget*>(SecAddr_Label), static_cast<QWidget*>(SecAddr_Panel),
                             static_cast<QWidget*>(SecAddrVal_Label), static_cast<QWidget*>(SecAddrVal_Panel)})
        control->setVisible(secondary);
    if (secondary)
        SecAddrVal_Label->setText(unit->GetSecondaryAddressText(false));
    UnitName_Edit->setText(unit->GetUnitName());
    Unit_Label->setText(unit->GetUnitName());
    UnitType_Label->setText(unit->GetTypeName());
    // ShowProtocolType clears FFilling when it returns, so a control whose handler must stay quiet
    // has to be filled before this call.
    ShowProtocolType();
    ShowCommandButtons(*unit);
    ShowSerialHostWarning();
}

// Sets the enabled state of the command buttons from the unit's flags. The delete button is not
// among them and stays as it is.
void TUnitPage::ShowCommandButtons(const TUnit& unit)
{
    const TUnitCommands& flags = unit.Commands();
    // Programming and loading need two things: a unit of a kind that can be programmed (a
    // TUnitClass, one with a driver, or a 240C one) and the matching flag. A unit with the
    // LoadUnit flag but none of these kinds keeps "Load Unit" disabled.
    const bool programmable =
        dynamic_cast<const TUnitClass*>(&unit) || !unit.Capabilities().Driver.isEmpty() || unit.Capabilities().Is240C;
    ProgramUnit_BitBtn->setEnabled(programmable && flags.ProgramUnit);
    LoadUnit_BitBtn->setEnabled(programmable && flags.LoadUnit);
    UnitToneReversals_BitBtn->setEnabled(flags.ToneReversals);
    Frequency_BitBtn->setEnabled(flags.Frequency);
    // One button serves two commands. With both flags set, Tx Power wins; with neither, the button
    // is disabled and keeps its last caption, which does no harm as the caption is set again
    // whenever the button is enabled.
    if (flags.TxPower) {
        TxPower_BitBtn->setText(QStringLiteral("Tx Power"));
        TxPower_BitBtn->setEnabled(true);
    } else if (flags.AinCalibration) {
        TxPower_BitBtn->setText(QStringLiteral("Ain Calibration"));
        TxPower_BitBtn->setEnabled(true);
    } else {
        TxPower_BitBtn->setEnabled(false);
    }
    FirmwareVersion_BitBtn->setEnabled(flags.FirmwareVersion);
    ReadInputs_BitBtn->setEnabled(flags.ReadInputs);
    UnitSummary_BitBtn->setEnabled(flags.UnitSummary);
    MappingSummary_BitBtn->setEnabled(flags.MappingSummary);
    // This one has no flag of its own: it follows whether the unit supports update times.
    Diagnostics_BitBtn->setEnabled(unit.SupportsUpdateTimes());
}

void TUnitPage::ShowProtocolType()
{
    TUnit* unit = Unit();
    if (!unit)
        return;
    // Set here as well as in ShowUnit, because this method is public and can be called on its own.
    FFilling = true;
    const auto quiet = qScopeGuard([this] { FFilling = false; });
    const QString protocol = unit->GetProtocolTypeName();
    ProtocolType_Label->setText(protocol.isEmpty() ? QStringLiteral("None") : protocol);
    // Only a gateway image of the TGatewayConfig kind has the serial expansion setting; for other
    // units the box is hidden.
    auto* image = dynamic_cast<TGatewayConfig*>(GatewayImageOf(*unit));
    if (image) {
        // The installed gateway page's controls follow too.
        image->ShowSerialExpansion();
        KAVROSerial_CheckBox->setVisible(image->IsFieldbusType());
        KAVROSerial_CheckBox->setChecked(image->SerialExpansionEnabled());
    } else {
        KAVROSerial_CheckBox->setVisible(false);
    }
    // The label and the panel are disabled along with the button, which also makes the event
    // filter ignore a double click on them.
    const bool choices = UnitProtocolChoiceCount(*unit) > 0;
    ChangeProtocol_Button->setEnabled(choices);
    ProtocolType_Label->setEnabled(choices);
    ProtocolType_Panel->setEnabled(choices);
    QPalette palette = ProtocolType_Panel->palette();
    // With choices the panel looks like an edit, without them like a flat button. Only the Window
    // role is written, and Base and Button are read, so repeated calls do not build on an earlier
    // colour.
    palette.setColor(QPalette::Window, choices ? palette.color(QPalette::Base) : palette.color(QPalette::Button));
    ProtocolType_Panel->setPalette(palette);
}

void TUnitPage::ShowSerialHostWarning()
{
    // Hidden first, so that each early return below leaves no warning of a previous unit or state.
    Label_SerialHostWarning->setVisible(false);
    TUnit* unit = Unit();
    if (!unit)
        return;
    // A unit with a virtual address is reached through a host, so the warning is about the
    // selected serial host and not about the unit itself.
    if (unit->HasVirtualAddress()) {
        ShowSerialHostAvailability(*Label_SerialHostWarning, Window().SelectedSerialHost());
        return;
    }
    // From here on the unit may be a host. Without child units there is nothing to warn about.
    if (unit->CollectChildUnits() <= 0)
        return;
    // Polling is tested first, as it decides which text applies. A host with 3 child units that
    // can be polled but cannot send comms gets "disabled"; one that cannot be polled gets "not
    // available", whatever it says about comms.
    if (!unit->CanBePolled())
        Label_SerialHostWarning->setText(QStringLiteral("Warning: Serial Expansion is not available"));
    else if (unit->CanSendComms())
        return;
    else
        Label_SerialHostWarning->setText(QStringLiteral("Warning: Serial Expansion is disabled"));
    Label_SerialHostWarning->setVisible(true);
}

void TUnitPage::ShowSerialHostAvailability(QLabel& label, TUnit* host)
{
    // Without a host the label is left as it was, so the caller has to hide it beforehand, as
    // ShowSerialHostWarning does.
    if (!host)
        return;
    if (!host->CanBePolled()) {
        label.setText(QStringLiteral("Warning: '") + host->GetUnitName() +
                      QStringLiteral("' - serial expansion is not available!"));
    } else if (host->CanSendComms()) {
        label.setVisible(false);
        return;
    } else {
        label.setText(QStringLiteral("Warning: '") + host->GetUnitName() +
                      QStringLiteral("' - serial expansion is disabled!"));
    }
    label.setVisible(true);
}

// ---- Handlers ---------------------------------------------------------------------------------

void TUnitPage::UnitName_EditChange()
{
    // Runs at each change of the text and not only at the end: typing "Pump" over a selected name
    // tries "P", "Pu", "Pum" and "Pump" in turn, and each acceptable one becomes a project change
    // of its own.
    TUnit* unit = Unit();
    if (FFilling || !unit || !ProgramValues().ProjectOpen)
        return;
    // A name the table cannot hold is refused: the edit shows the name in
    // force again.
    if (const QString fault = ProjectTextFault(QStringLiteral("A unit name"), UnitName_Edit->text());
        !fault.isEmpty()) {
        {
            // Without the blocker, setText would emit textChanged and enter this handler again
            // before the error is shown.
            const QSignalBlocker block(UnitName_Edit);
            UnitName_Edit->setText(unit->GetUnitName());
        }
        ShowError(fault);
        return;
    }
    // A name tells the units apart in every list: an empty one or one that
    // another unit bears is refused, and the unit keeps its name.
    const QString name = UnitName_Edit->text().trimmed();
    // A unit that is in no list has no neighbours to clash with, so only the test for an empty
    // name remains.
    const IUnitList* units = unit->GetUnitList();
    const TUnitBase* holder = units ? units->FindByName(name) : nullptr;
    // The holder may be this unit itself, for instance when the edit is back at the name in force;
    // that is no duplicate.
    if (name.isEmpty() || (holder && holder != unit)) {
        const EUnit_Name refusal(name.isEmpty() ? EUnit_Name::TooShort : EUnit_Name::Duplicate);
        // The balloon does not take the refused text away, so the user can type on from it: "Unit
        // 1" may be taken while "Unit 12" is free. UnitName_EditExit restores the name if the edit
        // is left like this.
        if (TForm_BubbleHint* balloon = BubbleHint()) {
            balloon->SetHintText(refusal.Message(), 200, 60);
            balloon->PlaceAt(UnitName_Edit, false);
            balloon->ShowHint();
        }
        return;
    }
    // The comparison uses the trimmed name, so a blank typed after "Pump" starts no project
    // change.
    if (name == unit->GetUnitName())
        return;
    // A name the files could not all take is no change: the project is put
    // back and read again, and this page shows the name they hold.
    if (!RunProjectChange(unit->GetProject(), [&] {
            unit->SetUnitName(name);
            return true;
        }))
        return;
    // Reached only after a successful change. After a failed one the project has been read again,
    // so the old unit pointer must not be used.
    Unit_Label->setText(unit->GetUnitName());
    // The node moves to its place in the tree's sort; it stays selected and
    // this page stays, edit and all.
    Window().ShowUnitName(unit);
    Window().MarkProjectChanged();
}

void TUnitPage::UnitName_EditExit()
{
    // Leaving the edit, it shows the name the unit kept.
    TUnit* unit = Unit();
    // Equal texts need no work. A difference remains after a refused name, or when blanks at the
    // ends were trimmed from the name but not from the edit.
    if (FFilling || !unit || UnitName_Edit->text() == unit->GetUnitName())
        return;
    FFilling = true;
    const auto quiet = qScopeGuard([this] { FFilling = false; });
    UnitName_Edit->setText(unit->GetUnitName());
}

void TUnitPage::ChangeAddr_BitBtnClick()
{
    QApplication::beep();
    TUnit* unit = Unit();
    if (!unit)
        return;
    // An address the files could not all take leaves the unit where it
    // was: the project is put back and read again before the failure shows.
    bool changed = false;
    const bool done = RunProjectChange(unit->GetProject(), [&] {
        changed = unit->ChangeAddress(unit->GetLowestAddress());
        // A unit that did not change ends here, and so does one whose data is in the project XML;
        // the mapping references are resolved only for the others.
        if (!changed || unit->GetDataInProjectXML())
            return changed;
        if (TUnits* units = Window().Units())
            units->ResolveAllMappingRefs();
        return true;
    });
    // The order of the tests matters: after a failed change the unit may no longer exist, so it is
    // asked only when done is true. ShowUnit then brings the new address onto the page.
    if (done && !unit->GetDataInProjectXML())
        ShowUnit(unit);
}

void TUnitPage::ChangeProtocol_ButtonClick()
{
    TUnit* unit = Unit();
    // The protocol can be changed only for units with a 240C mapping list, the same kind that
    // GatewayImageOf looks into.
    if (!unit || !dynamic_cast<TMaps240c*>(unit->GetMaps()))
        return;
    TTheUnitType_Form* form = TheUnitType_Form();
    // The dialog is also used for choosing a unit type, so the flag must not outlast this call,
    // whether it ends by cancel, return or exception.
    const auto protocolOnlyOff = qScopeGuard([form] { form->ProtocolOnly = false; });
    try {
        form->ProtocolOnly = true;
        // This count also fills the dialog, so it has to come before ShowProtocolTypes and the
        // selection of the current protocol.
        if (UnitProtocolChoiceCount(*unit) == 0) {
            MessageDlg(QStringLiteral("No additional protocols available for this unit type."),
                       TMsgDlgType::mtInformation, mbOK);
            return;
        }
        form->ShowProtocolTypes();
        form->SelectProtocolNumber(unit->GetProtocolTypeIndex());
        if (form->ShowModal() != mrOk)
            return;
        // Images the files could not all take leave the old protocol in
        // force: the project is put back and read again before the failure
        // shows.
        RunProjectChange(unit->GetProject(), [&] {
            // The tree node is rebuilt inside the change, after the new protocol is in the unit.
            unit->ChangeProtocolType(static_cast<quint16>(form->GetProtocolNumber()));
            Window().RebuildSelectedUnitNode();
            return true;
        });
    } catch (const EUserAbort&) {
    } catch (const Exception& error) {
        // EUserAbort is caught before the general case, so a cancelled operation ends without a
        // message.
        ShowError(error.Message());
    }
}

void TUnitPage::KAVROSerial_CheckBoxClick()
{
    if (FFilling)
        return;
    Label_SerialHostWarning->setVisible(false);
    try {
        TUnit* unit = Unit();
        auto* image = unit ? dynamic_cast<TGatewayConfig*>(GatewayImageOf(*unit)) : nullptr;
        if (image) {
            // The setting is held in two places, the controls of the gateway page and the image.
            // The page, if there is one, is brought into line first, then the image.
            if (IGatewayPage* page = GatewayPage())
                page->Controls().Fieldbus.SerialExpansion = KAVROSerial_CheckBox->isChecked();
            // A setting the image file could not take is not kept: the
            // project is put back and read again, and the failure shown.
            if (!RunProjectChange(unit->GetProject(), [&] {
                    // Applied inside the change, so a failed write is undone with the rest of the
                    // project.
                    image->ApplySerialExpansion(KAVROSerial_CheckBox->isChecked());
                    return true;
                }))
                return;
        }
        // The setting can decide whether the host serves its child units, so the warning is worked
        // out again.
        ShowSerialHostWarning();
    } catch (...) {
    }
}
