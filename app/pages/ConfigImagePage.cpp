/*
 * Shows the gateway image of a tree node and lets its settings and mapping entries be edited.
 * ShowForNode drops the previous image, attaches the new one with its node and unit, and has the
 * image's Display fill FControls and the list; ShowControls then carries the result to the
 * widgets. FBinding ties widgets to the fields of FControls, and the handlers either change such a
 * field or call the image and show the page again. ApplyOnLeave has the image take over the
 * settings and save itself, so it must run while the image is still attached.
 */
#include "app/pages/ConfigImagePage.h"

#include "app/pages/NodeKinds.h"
#include "app/shell/MainWindow.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/widgets/NamedControls.h"
#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "gateways/images/SensConfig.h"
#include "gateways/images/SerialConfigs.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Groups start hidden; the steps registered in BuildGroups show those the current image asks for.
// A group nested in another one has to be made visible by its creator, as is done for
// AddressMode_RadioGroup.
QGroupBox* NewGroup(const char* name, const QString& title, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    group->setVisible(false);
    return group;
}

// For a combo that is bound with ComboIndex the order of the items is part of the data, because
// the field holds the position: in the flow control list "None" is 0, "RS485" 1 and "CTS/RTS" 2.
// Reordering such a list changes what a stored number means.
QComboBox* NamedCombo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* combo = Named<QComboBox>(name, parent);
    combo->addItems(items);
    return combo;
}

} // namespace

TConfigImagePage::TConfigImagePage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_UserConfig"), QStringLiteral("UserConfig_ScrollBox"), parent)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("UserConfig_Content"));
    auto* column = new QVBoxLayout(content);

    auto* groups = new QHBoxLayout;
    auto* settings = new QVBoxLayout;
    // Settings go to the left column and options to the right one. Hidden groups take no room in a
    // layout, so whichever groups are visible move up to the top of their column.
    MM_GroupBox = NewGroup("MM_GroupBox", QStringLiteral("Modbus Master Settings"), content);
    ModbusPlus_GroupBox = NewGroup("ModbusPlus_GroupBox", QStringLiteral("Modbus Plus Settings"), content);
    Profibus_GroupBox = NewGroup("Profibus_GroupBox", QStringLiteral("Profibus Settings"), content);
    BlankSettings_GroupBox = NewGroup("BlankSettings_GroupBox", QString(), content);
    DeviceNet_GroupBox = NewGroup("DeviceNet_GroupBox", QStringLiteral("DeviceNet Settings"), content);
    for (QGroupBox* group :
         {MM_GroupBox, ModbusPlus_GroupBox, Profibus_GroupBox, BlankSettings_GroupBox, DeviceNet_GroupBox}) {
        group->setMinimumSize(260, 120);
        settings->addWidget(group);
    }
    auto* options = new QVBoxLayout;
    FieldbusOptions_GroupBox = NewGroup("FieldbusOptions_GroupBox", QStringLiteral("Fieldbus Options"), content);
    BlankOptions_GroupBox = NewGroup("BlankOptions_GroupBox", QString(), content);
    Sensitivity_GroupBox = NewGroup("Sensitivity_GroupBox", QStringLiteral("Sensitivity"), content);
    DF1Options_GroupBox = NewGroup("DF1Options_GroupBox", QStringLiteral("DF1 Options"), content);
    for (QGroupBox* group :
         {FieldbusOptions_GroupBox, BlankOptions_GroupBox, Sensitivity_GroupBox, DF1Options_GroupBox}) {
        group->setMinimumSize(260, 120);
        options->addWidget(group);
    }
    // Needs all the group boxes to exist, since it gives them their layouts and registers steps
    // that show and hide them.
    BuildGroups(content);
    groups->addLayout(settings);
    groups->addLayout(options);
    groups->addStretch(1);
    column->addLayout(groups);

    UserCfg_ListView = new TRowListView(content);
    UserCfg_ListView->setObjectName(QStringLiteral("UserCfg_ListView"));
    column->addWidget(UserCfg_ListView, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [content, buttons](const char* name) {
        auto* pushButton = new QPushButton(content);
        pushButton->setObjectName(QLatin1String(name));
        pushButton->setAutoDefault(false);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    AddSerialMapping_BitBtn = button("AddSerialMapping_BitBtn");
    Edit_SerialMapping_BitBtn = button("Edit_SerialMapping_BitBtn");
    Delete_SerialMapping_BitBtn = button("Delete_SerialMapping_BitBtn");
    // These captions hold until an image brings its own in FControls.ButtonCaptions.
    AddSerialMapping_BitBtn->setText(QStringLiteral("New Serial Mapping"));
    Edit_SerialMapping_BitBtn->setText(QStringLiteral("Edit Serial Mapping"));
    Delete_SerialMapping_BitBtn->setText(QStringLiteral("Delete Serial Mapping"));
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(AddSerialMapping_BitBtn, &QPushButton::clicked, this, [this] { AddSerialMapping_BitBtnClick(); });
    connect(Edit_SerialMapping_BitBtn, &QPushButton::clicked, this, [this] { Edit_SerialMapping_BitBtnClick(); });
    connect(Delete_SerialMapping_BitBtn, &QPushButton::clicked, this, [this] { Delete_SerialMapping_BitBtnClick(); });
    connect(UserCfg_ListView, &QAbstractItemView::doubleClicked, this, [this] { UserCfg_ListViewDblClick(); });
    SetContent(content);
    // The image is let go of while it is whole.
    FImageUnit.OnGoing = [this](TUnit&, const TUnitGoingNotice&) { DetachImage(); };
}

namespace {

// The unit an image node's image belongs to: the image's own unit, else the
// unit of the nearest unit node above it.
TUnit* UnitOfImageNode(TTreeNode* node, TUserConfig& image)
{
    // The cast gives null both when the image has no unit and when what it has is not a TUnit; in
    // either case the tree is searched instead.
    if (auto* unit = dynamic_cast<TUnit*>(image.GetUnit()))
        return unit;
    // The search starts at the parent, so the image's own node is not asked. A null node skips the
    // loop and ends in null.
    for (TTreeNode* up = node ? node->GetParent() : nullptr; up; up = up->GetParent())
        if (TUnit* unit = UnitOfNode(up))
            return unit;
    return nullptr;
}

} // namespace

TConfigImagePage::~TConfigImagePage()
{
    // Runs while the list view and its model still exist: they are child widgets, deleted only
    // after this body, and the image must not keep a pointer to the model.
    DetachImage();
    // The page pointer is shared by all images. It is cleared only when it still names this page,
    // so a page installed later stays in place.
    if (TUserConfig::GetPage() == this)
        TUserConfig::SetPage(nullptr);
}

TRowListModel* TConfigImagePage::ListModel() const
{
    return UserCfg_ListView->Model();
}

TUserConfig* TConfigImagePage::CurrentImage() const
{
    // Only while its node is in the tree: the image goes with its node (and
    // the page hears when it goes with its unit).
    if (!FImage)
        return nullptr;
    // The persistent index turns invalid when its row is removed, which makes node null. FImage
    // itself is only compared with what the node holds now, not followed, so the test also works
    // when the image is already gone.
    const auto* model = qobject_cast<const TProjectTreeModel*>(FImageNode.model());
    TTreeNode* node = model && FImageNode.isValid() ? model->NodeOf(FImageNode) : nullptr;
    return node && node->GetUserConfig() == FImage ? FImage : nullptr;
}

void TConfigImagePage::InstallAsImagePage()
{
    // Images find their page through this shared pointer, so it has to be set before an image's
    // Display runs.
    TUserConfig::SetPage(this);
}

void TConfigImagePage::ShowForNode(TTreeNode* node)
{
    THourglass hourglass;
    ShowOwnScrollBox();
    // Everything is hidden first, so that a node without an image leaves no group of the previous
    // image on the page.
    for (QGroupBox* group :
         {MM_GroupBox, ModbusPlus_GroupBox, Profibus_GroupBox, BlankSettings_GroupBox, DeviceNet_GroupBox,
          FieldbusOptions_GroupBox, BlankOptions_GroupBox, Sensitivity_GroupBox, DF1Options_GroupBox})
        group->setVisible(false);
    Host().PageApplied = false;
    // Must come before FImage and FImageNode are overwritten: DetachImage finds the old image
    // through them to take the list model away from it.
    DetachImage();
    FImage = node ? node->GetUserConfig() : nullptr;
    FImageNode = FImage ? QPersistentModelIndex(node->GetModel()->IndexOf(node)) : QPersistentModelIndex();
    // Watching the unit covers the case where the unit goes while the node is still in the tree.
    // OnGoing then detaches the image.
    FImageUnit = FImage ? UnitOfImageNode(node, *FImage) : nullptr;
    // Starts from default values, so that nothing of the previous image shows through. The
    // assignment keeps FControls at its address, which matters because the bindings made in
    // BuildGroups refer to its fields.
    FControls = TGatewayPageControls();
    if (!FImage)
        return;
    InstallAsImagePage();
    // The order counts: the page is installed and the list model handed over before Display, which
    // fills them, and ShowControls comes last because it reads the FControls that Display leaves
    // behind.
    FImage->SetListView(ListModel());
    FImage->Display();
    ShowControls();
}

void TConfigImagePage::ShowControls()
{
    const auto& captions = FControls.ButtonCaptions;
    // The first caption decides for all three buttons, so an image that names one has to name them
    // all.
    if (!captions[0].isEmpty()) {
        AddSerialMapping_BitBtn->setText(captions[0]);
        Edit_SerialMapping_BitBtn->setText(captions[1]);
        Delete_SerialMapping_BitBtn->setText(captions[2]);
    }
    // The empty settings and options panels the image asks for hold no
    // control: the layout closes up where they would be, and no empty box
    // is drawn.
    BlankSettings_GroupBox->setVisible(false);
    BlankOptions_GroupBox->setVisible(false);
    FBinding.Show();
    // The texts just shown become the ones a rejected keystroke returns to. This has to follow
    // FBinding.Show, which puts them into the edits.
    FStatusLcnUndo = StatusLcn_Edit->text();
    FDefaultSensUndo = DefaultSens_Edit->text();
    // As many columns as the image names.
    TRowListModel* model = ListModel();
    // The model gets one column per entry of FControls.Columns. Should it report more than that,
    // the surplus columns lose their caption and are hidden, and their index is not used on the
    // list: with 3 entries, columns 0 to 2 are used.
    model->SetColumnCount(int(FControls.Columns.size()));
    for (int column = 0; column < model->ColumnCount(); ++column) {
        const bool used = column < FControls.Columns.size();
        model->SetColumnCaption(column, used ? FControls.Columns[column].Caption : QString());
        UserCfg_ListView->setColumnHidden(column, !used);
        // The image's widths are the least the columns show at; a longer
        // caption or text ("Write WORDs") widens its column.
        if (used)
            UserCfg_ListView->SetGivenColumnWidth(column, FControls.Columns[column].Width);
    }
}

void TConfigImagePage::ApplyOnLeave()
{
    // Null when no image is attached or its node has left the tree; then nothing is stored and the
    // project keeps its backup state.
    TUserConfig* image = CurrentImage();
    if (!image)
        return;
    // The settings must reach the image before it is saved, or the file would hold the old ones.
    // The page does not test whether anything changed: each leave with an image saves it and marks
    // the project as not backed up.
    image->ApplyPageSettings();
    image->SaveToFile();
    if (TProject* project = Window().Project())
        project->SetBackedUp(false);
}

void TConfigImagePage::ReleaseNode()
{
    // The image is let go before the base class releases the node, while CurrentImage can still
    // find it through the tree.
    DetachImage();
    TPage::ReleaseNode();
}

void TConfigImagePage::DetachImage()
{
    // The list model is taken back only if the image still uses this page's one; an image that was
    // given another list keeps it. CurrentImage needs FImage and FImageNode, so they are reset
    // afterwards. A second call finds no image and merely clears the empty list again.
    if (TUserConfig* image = CurrentImage(); image && image->GetListView() == ListModel())
        image->SetListView(nullptr);
    FImage = nullptr;
    FImageNode = QPersistentModelIndex();
    FImageUnit = nullptr;
    ListModel()->Clear();
}

// ---- The settings and options groups ----------------------------------------------------------

void TConfigImagePage::BuildGroups(QWidget* content)
{
    // Each block makes the controls of one group, lays them out and binds them. Controls are
    // created on content and move into their group box when its layout takes them, so hiding the
    // box hides them too. The bindings are registered in the order in which they have to take
    // effect: a step that prepares a control stands before the binding that sets its value.
    TControlsBinding& bind = FBinding;
    // The lambdas below capture c by reference. As c is itself a reference to the member
    // FControls, they reach the member and stay valid after this function has returned.
    TGatewayPageControls& c = FControls;

    // The serial group: the image names it ("Modbus Master Settings", "DF1
    // Settings", ...).
    {
        auto* form = new QFormLayout(MM_GroupBox);
        MM_Serial_Baud = NamedCombo("MM_Serial_Baud",
                                    {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                                     QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                                     QStringLiteral("19200"), QStringLiteral("38400")},
                                    content);
        // Rates outside the list can be typed, so the text is checked in MM_Serial_BaudExit.
        MM_Serial_Baud->setEditable(true);
        MM_DataBits_ComboBox = NamedCombo("MM_DataBits_ComboBox", {QStringLiteral("7"), QStringLiteral("8")}, content);
        MM_StopBits_ComboBox = NamedCombo("MM_StopBits_ComboBox", {QStringLiteral("1"), QStringLiteral("2")}, content);
        MM_Parity_ComboBox = NamedCombo(
            "MM_Parity_ComboBox", {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")}, content);
        MM_FlowControl_ComboBox =
            NamedCombo("MM_FlowControl_ComboBox",
                       {QStringLiteral("None"), QStringLiteral("RS485"), QStringLiteral("CTS/RTS")}, content);
        // Kept in a member, unlike the labels that addRow makes from a text, because it has to be
        // hidden together with its combo.
        MM_FlowControl_Label = new QLabel(QStringLiteral("Flow Control"), content);
        MM_Number_Label = Named<QLabel>("MM_Number_Label", content);
        // The range is only a starting one; the step below replaces it with the image's NumberMin
        // and NumberMax.
        MM_Number_SpinEdit = NamedSpin("MM_Number_SpinEdit", content, 0, 65535);
        form->addRow(QStringLiteral("Baud Rate"), MM_Serial_Baud);
        form->addRow(QStringLiteral("Data Bits"), MM_DataBits_ComboBox);
        form->addRow(QStringLiteral("Stop Bits"), MM_StopBits_ComboBox);
        form->addRow(QStringLiteral("Parity"), MM_Parity_ComboBox);
        form->addRow(MM_FlowControl_Label, MM_FlowControl_ComboBox);
        form->addRow(MM_Number_Label, MM_Number_SpinEdit);
        // ComboText keeps the item's text in the field, such as "9600" or "Even", while ComboIndex
        // keeps its position.
        bind.ComboText(MM_Serial_Baud, c.Serial.Baud);
        bind.ComboText(MM_DataBits_ComboBox, c.Serial.DataBits);
        bind.ComboText(MM_StopBits_ComboBox, c.Serial.StopBits);
        bind.ComboText(MM_Parity_ComboBox, c.Serial.Parity);
        bind.ComboIndex(MM_FlowControl_ComboBox, c.Serial.FlowControl);
        // The range before the value, so the value is not cut to the old range.
        bind.Also([this, &c] {
            MM_GroupBox->setVisible(c.Serial.Visible);
            if (!c.Serial.Caption.isEmpty())
                MM_GroupBox->setTitle(c.Serial.Caption);
            MM_FlowControl_Label->setVisible(c.Serial.FlowControlVisible);
            MM_FlowControl_ComboBox->setVisible(c.Serial.FlowControlVisible);
            MM_Number_Label->setText(c.Serial.NumberLabel);
            MM_Number_Label->setVisible(c.Serial.NumberVisible);
            MM_Number_SpinEdit->setVisible(c.Serial.NumberVisible);
            MM_Number_SpinEdit->setRange(c.Serial.NumberMin, c.Serial.NumberMax);
        });
        bind.Spin(MM_Number_SpinEdit, c.Serial.Number);
        // lineEdit() is null for a combo that is not editable, so setEditable(true) above has to
        // come first.
        MM_Serial_Baud->lineEdit()->installEventFilter(this);
        connect(MM_Serial_Baud->lineEdit(), &QLineEdit::editingFinished, this, [this] { MM_Serial_BaudExit(); });
    }

    // DF1 options.
    {
        auto* form = new QFormLayout(DF1Options_GroupBox);
        DF1_RequestDelay_SpinEdit = NamedSpin("DF1_RequestDelay_SpinEdit", content, 1, 65535);
        DF1_ErrorCheck_ComboBox =
            NamedCombo("DF1_ErrorCheck_ComboBox", {QStringLiteral("LRC"), QStringLiteral("CRC")}, content);
        form->addRow(QStringLiteral("Request Delay (msec)"), DF1_RequestDelay_SpinEdit);
        form->addRow(QStringLiteral("Error Check"), DF1_ErrorCheck_ComboBox);
        bind.Also([this, &c] { DF1Options_GroupBox->setVisible(c.Df1.Visible); });
        bind.Spin(DF1_RequestDelay_SpinEdit, c.Df1.RequestDelay);
        bind.ComboIndex(DF1_ErrorCheck_ComboBox, c.Df1.ErrorCheck);
    }

    // Sensitivity.
    {
        auto* form = new QFormLayout(Sensitivity_GroupBox);
        DefaultSens_Edit = Named<QLineEdit>("DefaultSens_Edit", content);
        EnableScaling_CheckBox = NamedCheck("EnableScaling_CheckBox", QStringLiteral("Enable Scaling"), content);
        form->addRow(QStringLiteral("Default Sensitivity"), DefaultSens_Edit);
        form->addRow(EnableScaling_CheckBox);
        bind.Also([this, &c] { Sensitivity_GroupBox->setVisible(c.Sensitivity.Visible); });
        bind.Text(DefaultSens_Edit, c.Sensitivity.DefaultSensitivity);
        bind.Check(EnableScaling_CheckBox, c.Sensitivity.EnableScaling);
        // The sensitivity is a word from 1 to 65535: a keystroke that makes
        // anything else is undone, so the edit never shows what Apply would
        // not store.
        connect(DefaultSens_Edit, &QLineEdit::textEdited, this, [this] { CheckDefaultSensitivity(); });
        DefaultSens_Edit->installEventFilter(this);
        // Qt emits clicked for the user's action but not for setChecked, so filling the page does
        // not run this handler. The other check boxes and the radio buttons are connected the same
        // way, and textEdited likewise stays silent on setText.
        connect(EnableScaling_CheckBox, &QCheckBox::clicked, this,
                [this](bool on) { EnableScaling_CheckBoxClick(on); });
    }

    // Fieldbus options.
    {
        FieldbusOptions_GroupBox->setTitle(QStringLiteral("Fieldbus Options: "));
        auto* grid = new QGridLayout(FieldbusOptions_GroupBox);
        StatusLcn_Edit = Named<QLineEdit>("StatusLcn_Edit", content);
        StatusLcn_BitBtn = Named<QPushButton>("StatusLcn_BitBtn", content);
        StatusLcn_BitBtn->setText(QStringLiteral("..."));
        StatusLcn_BitBtn->setAutoDefault(false);
        StatusLcn_BitBtn->setMaximumWidth(30);
        DisableStatusDump_CheckBox =
            NamedCheck("DisableStatusDump_CheckBox", QStringLiteral(".......................... Disable"), content);
        FBFC_CheckBox = NamedCheck("FBFC_CheckBox", QStringLiteral("Clear Reg's when Offline"), content);
        AddressMode_RadioGroup = NewGroup("AddressMode_RadioGroup", QStringLiteral("Address Mode:"), content);
        // NewGroup hides each box it makes. This one lies inside the fieldbus group and follows
        // that group's visibility, so it is made visible once and for all.
        AddressMode_RadioGroup->setVisible(true);
        auto* modes = new QVBoxLayout(AddressMode_RadioGroup);
        AddressModeByte_RadioButton = Named<QRadioButton>("AddressModeByte_RadioButton", content);
        AddressModeByte_RadioButton->setText(QStringLiteral("Byte (8 bits)"));
        AddressModeWord_RadioButton = Named<QRadioButton>("AddressModeWord_RadioButton", content);
        AddressModeWord_RadioButton->setText(QStringLiteral("Word (16 bits)"));
        ModbusAddrMode_CheckBox =
            NamedCheck("ModbusAddrMode_CheckBox", QStringLiteral(".................. Modbus TCP"), content);
        modes->addWidget(AddressModeByte_RadioButton);
        modes->addWidget(AddressModeWord_RadioButton);
        modes->addWidget(ModbusAddrMode_CheckBox);
        SerialExpansion_CheckBox = NamedCheck("SerialExpansion_CheckBox", QStringLiteral("Serial Expansion"), content);
        grid->addWidget(new QLabel(QStringLiteral("Status Dump Location"), content), 0, 0);
        grid->addWidget(StatusLcn_Edit, 0, 1);
        grid->addWidget(StatusLcn_BitBtn, 0, 2);
        grid->addWidget(DisableStatusDump_CheckBox, 1, 0, 1, 3);
        grid->addWidget(FBFC_CheckBox, 2, 0, 1, 3);
        grid->addWidget(AddressMode_RadioGroup, 3, 0, 1, 3);
        grid->addWidget(SerialExpansion_CheckBox, 4, 0, 1, 3);
        bind.Also([this, &c] {
            FieldbusOptions_GroupBox->setVisible(c.Fieldbus.Visible);
            // Address mode 0 means Byte and any other value Word. The buttons share a parent and
            // exclude each other, so checking one unchecks the other.
            AddressModeByte_RadioButton->setChecked(c.Fieldbus.AddressMode == 0);
            AddressModeWord_RadioButton->setChecked(c.Fieldbus.AddressMode != 0);
            AddressModeByte_RadioButton->setEnabled(c.Fieldbus.AddressModeEnabled);
            AddressModeWord_RadioButton->setEnabled(c.Fieldbus.AddressModeEnabled);
            ModbusAddrMode_CheckBox->setVisible(c.Fieldbus.ModbusAddrModeVisible);
            ModbusAddrMode_CheckBox->setEnabled(c.Fieldbus.ModbusAddrModeEnabled);
            SerialExpansion_CheckBox->setVisible(c.Fieldbus.SerialExpansionVisible);
        });
        bind.Text(StatusLcn_Edit, c.Fieldbus.StatusLcn);
        bind.Check(DisableStatusDump_CheckBox, c.Fieldbus.DisableStatusDump);
        bind.Check(FBFC_CheckBox, c.Fieldbus.ClearRegsOffline);
        bind.Check(ModbusAddrMode_CheckBox, c.Fieldbus.ModbusAddrMode);
        bind.Check(SerialExpansion_CheckBox, c.Fieldbus.SerialExpansion);
        // Sets the enabled state when the page is filled. DisableStatusDump_CheckBoxClick does the
        // same for a click, so a change here belongs there too.
        bind.Also([this, &c] {
            StatusLcn_Edit->setEnabled(!c.Fieldbus.DisableStatusDump);
            StatusLcn_BitBtn->setEnabled(!c.Fieldbus.DisableStatusDump);
        });
        connect(AddressModeByte_RadioButton, &QRadioButton::clicked, this, [this] { AddressMode_RadioGroupClick(0); });
        connect(AddressModeWord_RadioButton, &QRadioButton::clicked, this, [this] { AddressMode_RadioGroupClick(1); });
        connect(ModbusAddrMode_CheckBox, &QCheckBox::clicked, this,
                [this](bool on) { ModbusAddrMode_CheckBoxClick(on); });
        connect(DisableStatusDump_CheckBox, &QCheckBox::clicked, this,
                [this](bool on) { DisableStatusDump_CheckBoxClick(on); });
        connect(StatusLcn_Edit, &QLineEdit::textEdited, this, [this] { CheckImage(); });
        connect(StatusLcn_BitBtn, &QPushButton::clicked, this, [this] { StatusLcn_BitBtnClick(); });
        StatusLcn_Edit->installEventFilter(this);
    }

    // Profibus slave.
    {
        Profibus_GroupBox->setTitle(QStringLiteral("Profibus Slave Settings: "));
        auto* form = new QFormLayout(Profibus_GroupBox);
        PB_Address_SpinEdit = NamedSpin("PB_Address_SpinEdit", content, TProfibusConfig::FirstStationAddress,
                                        TProfibusConfig::LastStationAddress);
        PBEnSwitch_CheckBox =
            NamedCheck("PBEnSwitch_CheckBox", QStringLiteral("Enable Rotary Switch Address"), content);
        form->addRow(QStringLiteral("Node Address"), PB_Address_SpinEdit);
        form->addRow(PBEnSwitch_CheckBox);
    }
    // Modbus Plus.
    {
        ModbusPlus_GroupBox->setTitle(QStringLiteral("Modbus Plus Settings:"));
        auto* form = new QFormLayout(ModbusPlus_GroupBox);
        MBP_NodeAddr_SpinEdit = NamedSpin("MBP_NodeAddr_SpinEdit", content, 1, 64);
        MBP_SourceAddr_SpinEdit = NamedSpin("MBP_SourceAddr_SpinEdit", content, 1, 64);
        // Each range limits one value alone: offset 31 with count 32 passes both. The pair is
        // checked together by ApplyGlobalDataLimits when either field is left.
        MBP_Offset_SpinEdit = NamedSpin("MBP_Offset_SpinEdit", content, 0, 31);
        MBP_Count_SpinEdit = NamedSpin("MBP_Count_SpinEdit", content, 0, 32);
        MBP_EnSwitch_CheckBox =
            NamedCheck("MBP_EnSwitch_CheckBox", QStringLiteral("Enable Rotary Switch Address"), content);
        form->addRow(QStringLiteral("Node Address"), MBP_NodeAddr_SpinEdit);
        form->addRow(QStringLiteral("Source Address"), MBP_SourceAddr_SpinEdit);
        form->addRow(QStringLiteral("GDB I/P Offset"), MBP_Offset_SpinEdit);
        form->addRow(QStringLiteral("GDB I/P Count"), MBP_Count_SpinEdit);
        form->addRow(MBP_EnSwitch_CheckBox);
        for (QSpinBox* spin : {MBP_Offset_SpinEdit, MBP_Count_SpinEdit}) {
            // Losing the focus reaches the handler through the event filter and again through
            // editingFinished, Enter only through the latter. The handler must therefore bear
            // being run twice in a row.
            spin->installEventFilter(this);
            connect(spin, &QSpinBox::editingFinished, this, [this] { MBP_Count_SpinEditExit(); });
        }
    }
    // DeviceNet.
    {
        auto* form = new QFormLayout(DeviceNet_GroupBox);
        DN_NodeAddr_SpinEdit = NamedSpin("DN_NodeAddr_SpinEdit", content, 0, 63);
        // Bound by position: "125k" is 0, "250k" 1 and "500k" 2.
        DN_BaudRate_ComboBox = NamedCombo(
            "DN_BaudRate_ComboBox", {QStringLiteral("125k"), QStringLiteral("250k"), QStringLiteral("500k")}, content);
        DN_EnSwitch_CheckBox = NamedCheck("DN_EnSwitch_CheckBox", QStringLiteral("Enable Switch Address"), content);
        form->addRow(QStringLiteral("MAC ID"), DN_NodeAddr_SpinEdit);
        form->addRow(QStringLiteral("Baud Rate"), DN_BaudRate_ComboBox);
        form->addRow(DN_EnSwitch_CheckBox);
        DN_BaudRate_ComboBox->installEventFilter(this);
    }
    bind.Also([this, &c] {
        // The image names at most one slave group. A text that matches none of the three, the
        // empty one included, hides them all.
        Profibus_GroupBox->setVisible(c.Slave.Visible == QLatin1String("Profibus"));
        ModbusPlus_GroupBox->setVisible(c.Slave.Visible == QLatin1String("ModbusPlus"));
        DeviceNet_GroupBox->setVisible(c.Slave.Visible == QLatin1String("DeviceNet"));
        for (QSpinBox* spin : {PB_Address_SpinEdit, MBP_NodeAddr_SpinEdit, DN_NodeAddr_SpinEdit})
            spin->setEnabled(c.Slave.AddressEnabled);
    });
    // One address field serves the Profibus station and the DeviceNet MAC ID.
    bind.Spin(PB_Address_SpinEdit, c.Slave.Address);
    bind.Spin(DN_NodeAddr_SpinEdit, c.Slave.Address);
    bind.ComboIndex(DN_BaudRate_ComboBox, c.Slave.BaudRate);
    bind.Spin(MBP_NodeAddr_SpinEdit, c.Slave.NodeAddress);
    bind.Spin(MBP_SourceAddr_SpinEdit, c.Slave.SourceAddress);
    bind.Spin(MBP_Offset_SpinEdit, c.Slave.GlobalDataOffset);
    bind.Spin(MBP_Count_SpinEdit, c.Slave.GlobalDataCount);
    // The three boxes share one field and one handler, since only one slave group is visible at a
    // time.
    for (QCheckBox* box : {PBEnSwitch_CheckBox, MBP_EnSwitch_CheckBox, DN_EnSwitch_CheckBox}) {
        bind.Check(box, c.Slave.Switch);
        connect(box, &QCheckBox::clicked, this, [this](bool on) { ABEnSwitch_CheckBoxClick(on); });
    }
}

bool TConfigImagePage::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only listens. Whatever the event, it goes on to the base class, so the controls
    // still handle their focus changes themselves.
    if (event->type() == QEvent::FocusOut) {
        if (watched == DN_BaudRate_ComboBox)
            MM_Serial_BaudExit();
        else if (watched == MBP_Offset_SpinEdit || watched == MBP_Count_SpinEdit)
            MBP_Count_SpinEditExit();
    } else if (event->type() == QEvent::FocusIn && watched == StatusLcn_Edit) {
        ClearUndoBuffer();
    } else if (event->type() == QEvent::FocusIn && watched == DefaultSens_Edit) {
        // Entering the edit makes its present text the one to return to, as ClearUndoBuffer does
        // for the status location.
        FDefaultSensUndo = DefaultSens_Edit->text();
    }
    return TPage::eventFilter(watched, event);
}

void TConfigImagePage::Redisplay()
{
    // Unlike ShowForNode this keeps the image attached and does not reset FControls. It serves
    // changes made in the image that can alter what the page shows.
    if (TUserConfig* image = CurrentImage()) {
        image->Display();
        ShowControls();
    }
}

void TConfigImagePage::AddressMode_RadioGroupClick(int index)
{
    // The cast of a null image is null as well, so the one test below covers both no image and an
    // image of another kind. Filling() keeps changes the page makes itself from being taken for
    // the user's.
    auto* image = dynamic_cast<TAnybusConfig*>(CurrentImage());
    if (FBinding.Filling() || !image)
        return;
    FControls.Fieldbus.AddressMode = index;
    // The image takes a flag for byte addressing: index 0 (Byte) passes true, index 1 (Word)
    // false.
    image->SetAddressMode(index == 0);
    image->SetModified(true);
    Redisplay();
}

void TConfigImagePage::ModbusAddrMode_CheckBoxClick(bool on)
{
    auto* image = dynamic_cast<TEthernet_TCP*>(CurrentImage());
    if (FBinding.Filling() || !image)
        return;
    image->SetModbusTCPAddressMode(on);
    Redisplay();
}

void TConfigImagePage::ABEnSwitch_CheckBoxClick(bool on)
{
    if (auto* image = dynamic_cast<TAnybusConfig*>(CurrentImage())) {
        image->SetSwitchAddressEnabled(on);
        // Shows the fields again after the image has dealt with the switch; Display is not run, so
        // the list stays as it is.
        FBinding.Show();
    }
    ScrollBox()->setFocus();
}

void TConfigImagePage::MBP_Count_SpinEditExit()
{
    auto* image = dynamic_cast<TModbusPlusConfig*>(CurrentImage());
    if (!image)
        return;
    // The image corrects the values first and the fields are shown afterwards, so the spin boxes
    // end up with the corrected pair.
    image->ApplyGlobalDataLimits();
    FBinding.Show();
}

void TConfigImagePage::MM_Serial_BaudExit()
{
    // Only an image with the serial group has a baud rate to check.
    if (!FControls.Serial.Visible)
        return;
    bool number = false;
    // Blanks around the number are allowed: " 9600 " is accepted. An empty text or "96x" leaves
    // number false and is treated like a rate outside MinBaud to MaxBaud.
    const int baud = MM_Serial_Baud->currentText().trimmed().toInt(&number);
    if (number && baud >= MinBaud && baud <= MaxBaud)
        return;
    ShowError(QStringLiteral("Invalid Baud Rate. Default value used."));
    // The default goes into the field, and Show brings it to the combo. Setting the combo alone
    // would leave the binding's source with the bad rate.
    FControls.Serial.Baud = QStringLiteral("9600");
    FBinding.Show();
}

void TConfigImagePage::DisableStatusDump_CheckBoxClick(bool on)
{
    // Only the field and the controls change here; the image takes the setting over with the
    // others when it is applied.
    FControls.Fieldbus.DisableStatusDump = on;
    StatusLcn_Edit->setEnabled(!on);
    StatusLcn_BitBtn->setEnabled(!on);
    ScrollBox()->setFocus();
}

void TConfigImagePage::ClearUndoBuffer()
{
    FStatusLcnUndo = StatusLcn_Edit->text();
}

void TConfigImagePage::KeepOrUndo(QLineEdit* edit, bool valid, QString& undo, QString& field)
{
    if (valid) {
        // An accepted text becomes both the stored value and the new text to return to, so a later
        // bad keystroke costs only itself.
        undo = edit->text();
        field = undo;
        return;
    }
    // The last edit is undone; the field holds the text shown.
    FBinding.Fill([&] {
        // The caret is read before setText, which moves it to the end. Example: with undo "12" the
        // user types x after the 1, giving "1x2" with the caret at 2; the text returns to "12" and
        // the caret to 1, where it was. The min keeps it inside a shorter undo text.
        const int caret = std::max(0, edit->cursorPosition() - 1);
        edit->setText(undo);
        edit->setCursorPosition(std::min(caret, int(undo.size())));
    });
    field = undo;
}

void TConfigImagePage::CheckImage()
{
    // TMaps240c decides what a register text looks like. The check runs at each edit, so it also
    // has to accept the unfinished texts on the way to a valid one.
    KeepOrUndo(StatusLcn_Edit, TMaps240c::IsValidRegisterText(StatusLcn_Edit->text()), FStatusLcnUndo,
               FControls.Fieldbus.StatusLcn);
}

void TConfigImagePage::CheckDefaultSensitivity()
{
    // Example: "6553" is kept, and a further 6 makes 65536, which is above 65535, so the edit goes
    // back to "6553". A lone 0 is refused too.
    const int value = TMaps240c::NumberOfText(DefaultSens_Edit->text());
    KeepOrUndo(DefaultSens_Edit, value >= 1 && value <= 65535, FDefaultSensUndo,
               FControls.Sensitivity.DefaultSensitivity);
}

void TConfigImagePage::StatusLcn_BitBtnClick()
{
    auto* image = dynamic_cast<TGatewayConfig*>(CurrentImage());
    if (image && image->GetMaps()) {
        // Works on a copy, so that a refused check leaves the edit, the field and the undo text as
        // they were.
        QString text = StatusLcn_Edit->text();
        if (image->GetMaps()->CheckRegisterControl(text, 18, 16)) {
            // The field is set before Show, which fills the edit from it; the undo text follows,
            // so that later keystrokes return to the chosen location.
            FControls.Fieldbus.StatusLcn = text;
            FBinding.Show();
            FStatusLcnUndo = text;
        }
    }
    ScrollBox()->setFocus();
}

void TConfigImagePage::EnableScaling_CheckBoxClick(bool on)
{
    auto* image = dynamic_cast<TSensConfig*>(CurrentImage());
    if (FBinding.Filling() || !image)
        return;
    // Scaling is changed in the image itself, not in a field, so the page is displayed anew from
    // the image.
    image->EnableScaling(on);
    Redisplay();
}

void TConfigImagePage::AddSerialMapping_BitBtnClick()
{
    if (TUserConfig* image = CurrentImage())
        image->CheckEntryLimit(true);
}

void TConfigImagePage::Edit_SerialMapping_BitBtnClick()
{
    TUserConfig* image = CurrentImage();
    // Without a selected entry the command does nothing.
    if (image && SelectedEntryOf(*image))
        image->CheckEntryLimit(false);
}

void TConfigImagePage::UserCfg_ListViewDblClick()
{
    // Takes the button's path, so a double click with no entry selected is ignored in the same
    // way.
    Edit_SerialMapping_BitBtnClick();
}

void TConfigImagePage::Delete_SerialMapping_BitBtnClick()
{
    TUserConfig* image = CurrentImage();
    // The selected entry is only tested here; the image itself works out which entries are
    // selected and removes them.
    if (image && SelectedEntryOf(*image))
        image->DeleteSelectedEntries();
}
