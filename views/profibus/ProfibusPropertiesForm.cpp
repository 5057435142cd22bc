/*
 * Two dialogs edit a Profibus slave, or one of its modules, directly on the objects of the master
 * database. The small one sets the slave's group byte; the tabbed one is built once and serves
 * both kinds, with OpenSlave or OpenModule choosing its pages and FModule telling the later
 * handlers which kind is open. Parameter bytes are stored while they are edited, so opening copies
 * them together with the database's modified flag, and ApplyCancel writes the copy back. The other
 * fields wait in the widgets and in FStart, FLength and FUnit until OK runs ApplySlave or
 * ApplyModule. FFilling mutes the I/O handlers while code, not the user, changes their fields.
 */
#include "views/profibus/ProfibusPropertiesForm.h"

#include "foundation/services/Prompt.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusEditing.h"
#include "gateways/profibus/ProfibusModules.h"
#include "project/folder/ProjectChangeScope.h"
#include "views/profibus/ProfibusListWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Indexed like the alarm check boxes and the `support` table in OpenSlave, so the three must keep
// the same order: index 3 is the Status Alarm box, its support pair and bit 0x08 of the second
// user parameter byte. Together these bits cover the whole byte except 0x02, which ApplySlave
// carries over.
constexpr std::array<quint8, TTheProfiModuleProperties_Form::AlarmCount> AlarmBits{0x20, 0x40, 0x80, 0x08,
                                                                                   0x04, 0x10, 0x01};
// Both flags are bits of the slave's SlFlag record byte. A value of 0x82 ticks "Activate Slave"
// and, for a DPV1 slave, selects SAP 50.
constexpr quint8 ActiveFlag = 0x80;
constexpr quint8 AlarmSAP50Flag = 0x02;

// OK closes the dialog: accepted when `ok` stored the change, rejected when
// it refused it (after its message).
QDialogButtonBox* OkCancel(TForm_Base* form, QLayout* layout, const std::function<bool()>& ok,
                           const std::function<void()>& cancel)
{
    // The box belongs to the form, and the connections hold their own copies of `ok` and `cancel`,
    // so callers can pass temporary lambdas.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, form, [form, ok] {
        if (ok())
            form->accept();
        else
            form->reject();
    });
    // Cancel closes as Escape and the close box do: through reject, which
    // runs `cancel`.
    QObject::connect(buttons, &QDialogButtonBox::rejected, form, [form, cancel] {
        // The properties dialog passes an empty function here, and calling an empty std::function
        // throws.
        if (cancel)
            cancel();
        form->reject();
    });
    return buttons;
}

// The station addresses "1" .. "125" without those of the other stations,
// the slave's own selected (also when it is 0, or when a project was stored
// with another station at it: the slave keeps it, and no other station gets
// it). A slave's address is never set to 0.
void FillAddressList(QListWidget& list, const TProfibusDatabaseEntry& slave)
{
    // With other stations at 3 and 7 and the slave at 5, the list holds 1, 2, 4, 5, 6, 8 and so on
    // up to 125. The loop starts at 0 just to list the slave's own address when that is 0.
    const TProfibusDatabase& database = slave.Database();
    list.clear();
    for (int address = 0; address <= 125; ++address)
        if (address == slave.NodeAddress() || (address > 0 && !database.StationAddressTaken(address)))
            list.addItem(QString::number(address));
    // An own address above 125 has no entry. Nothing is selected then, and unless the user picks a
    // row ApplySlave leaves the address as it is.
    const auto own = list.findItems(QString::number(slave.NodeAddress()), Qt::MatchExactly);
    list.setCurrentItem(own.isEmpty() ? nullptr : own.first());
}

} // namespace

// ---- Group assignment ----

TTheProfiGroups_Form::TTheProfiGroups_Form(QWidget* owner) : TForm_Base(owner)
{
    auto* layout = new QVBoxLayout(this);
    FName = new QLabel(this);
    FName->setObjectName(QStringLiteral("SlaveName_Label"));
    layout->addWidget(FName);
    auto* supported = new QHBoxLayout;
    FSyncSupp = new QCheckBox(QStringLiteral("Sync"), this);
    FFreezeSupp = new QCheckBox(QStringLiteral("Freeze"), this);
    FSyncSupp->setEnabled(false);
    FFreezeSupp->setEnabled(false);
    supported->addWidget(FSyncSupp);
    supported->addWidget(FFreezeSupp);
    layout->addLayout(supported);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Group"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("SYNC"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("FREEZE"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Member"), this), 0, 3);
    // Index g is bit g of the group bytes and is shown as group g + 1; grid row 0 holds the
    // headings.
    for (std::size_t g = 0; g < 8; ++g) {
        const int row = int(g) + 1;
        grid->addWidget(new QLabel(QStringLiteral("Group %1").arg(row), this), row, 0);
        FSync[g] = new QCheckBox(this);
        FFreeze[g] = new QCheckBox(this);
        FGroups[g] = new QCheckBox(this);
        // The SYNC and FREEZE columns display the master's settings for the group. Membership
        // alone is edited here.
        FSync[g]->setEnabled(false);
        FFreeze[g]->setEnabled(false);
        grid->addWidget(FSync[g], row, 1);
        grid->addWidget(FFreeze[g], row, 2);
        grid->addWidget(FGroups[g], row, 3);
    }
    layout->addLayout(grid);
    // ApplyOK has nothing to refuse, so OK closes this dialog as accepted.
    OkCancel(
        this, layout,
        [this] {
            ApplyOK();
            return true;
        },
        [] {});
}

int TTheProfiGroups_Form::ShowFor(TProfibusDatabaseEntry& slave)
{
    Open(slave);
    return ShowModal();
}

void TTheProfiGroups_Form::Open(TProfibusDatabaseEntry& slave)
{
    // The pointer is kept for ApplyOK, so the slave must outlive the dialog's use. A slave without
    // a GSD file is shown with an empty model name and both support boxes cleared.
    FSlave = &slave;
    const TGSDFile* file = slave.GetGSDFile().get();
    const QString model = file != nullptr ? file->ModelName : QString();
    setWindowTitle(QStringLiteral("Group Assignment for ") + model);
    FName->setText(model);
    FSyncSupp->setChecked(file != nullptr && file->SyncModeSupp);
    FFreezeSupp->setChecked(file != nullptr && file->FreezeModeSupp);
    const TProfibusDatabase& database = slave.Database();
    const quint8 groups = slave.GetRecordByte(ProfibusSlave::GroupIdent);
    // One bit per group in all three bytes: a SyncGroups value of 0x05 ticks SYNC for groups 1 and
    // 3.
    for (int g = 0; g < 8; ++g) {
        FSync[std::size_t(g)]->setChecked((database.GetMasterByte(ProfibusMaster::SyncGroups) >> g) & 1);
        FFreeze[std::size_t(g)]->setChecked((database.GetMasterByte(ProfibusMaster::FreezeGroups) >> g) & 1);
        FGroups[std::size_t(g)]->setChecked((groups >> g) & 1);
    }
}

void TTheProfiGroups_Form::ApplyOK()
{
    // Builds the byte the way Open takes it apart: members of groups 1 and 4 give 0x01 | 0x08 =
    // 0x09. An unchanged byte returns early, so a plain OK does not mark the database as modified.
    quint8 groups = 0;
    for (int g = 0; g < 8; ++g)
        groups |= FGroups[std::size_t(g)]->isChecked() ? quint8(1 << g) : 0;
    if (FSlave->GetRecordByte(ProfibusSlave::GroupIdent) == groups)
        return;
    // Written at once, even when the properties dialog behind this one is still open. That dialog
    // copied the slave's record when it was opened, which is what lets its Cancel take the change
    // back.
    FSlave->SetRecordByte(ProfibusSlave::GroupIdent, groups);
    FSlave->Database().SetModified(true);
}

// ---- Slave and module properties ----

TTheProfiModuleProperties_Form::TTheProfiModuleProperties_Form(QWidget* owner) : TForm_Base(owner)
{
    auto* layout = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    layout->addWidget(FPages);

    // General
    FGeneralPage = new QWidget(FPages);
    auto* general = new QHBoxLayout(FGeneralPage);
    FNodeAddress = new QListWidget(FGeneralPage);
    auto* addressBox = new QGroupBox(QStringLiteral("Station Address"), FGeneralPage);
    (new QVBoxLayout(addressBox))->addWidget(FNodeAddress);
    general->addWidget(addressBox);
    auto* details = new QFormLayout;
    general->addLayout(details);
    const auto label = [&](const QString& caption, QLabel*& target) {
        target = new QLabel(FGeneralPage);
        details->addRow(caption, target);
    };
    label(QStringLiteral("GSD File:"), FGSD);
    label(QStringLiteral("Vendor:"), FVendor);
    label(QStringLiteral("Family:"), FFamily);
    label(QStringLiteral("Model:"), FModel);
    label(QStringLiteral("Highest Baud Rate:"), FMaxBaud);
    FSlaveName = new QLineEdit(FGeneralPage);
    FSlaveName->setReadOnly(true);
    details->addRow(QStringLiteral("Name:"), FSlaveName);
    FAutoBaud = new QCheckBox(QStringLiteral("Auto Baud supported"), FGeneralPage);
    FSyncSupp = new QCheckBox(QStringLiteral("Sync supported"), FGeneralPage);
    FFreezeSupp = new QCheckBox(QStringLiteral("Freeze supported"), FGeneralPage);
    for (QCheckBox* box : {FAutoBaud, FSyncSupp, FFreezeSupp}) {
        box->setEnabled(false);
        details->addRow(box);
    }
    FActivate = new QCheckBox(QStringLiteral("Activate Slave .........."), FGeneralPage);
    FWatchdog = new QCheckBox(QStringLiteral("  Watchdog Enabled"), FGeneralPage);
    details->addRow(FActivate);
    details->addRow(FWatchdog);
    FGroupAssignment = new QPushButton(QStringLiteral("Group Assignment"), FGeneralPage);
    details->addRow(FGroupAssignment);
    FPages->addTab(FGeneralPage, QStringLiteral("General"));
    // FSlave is read when the button is clicked, so the one connection serves whichever slave the
    // dialog was last opened for.
    connect(FGroupAssignment, &QPushButton::clicked, this, [this] {
        TTheProfiGroups_Form groups(this);
        groups.ShowFor(*FSlave);
    });

    // DPV1
    FDPV1Page = new QWidget(FPages);
    auto* dpv1 = new QVBoxLayout(FDPV1Page);
    FDPV1 = new QCheckBox(QStringLiteral("Activate DPV1"), FDPV1Page);
    dpv1->addWidget(FDPV1);
    FDPV1Group = new QGroupBox(FDPV1Page);
    dpv1->addWidget(FDPV1Group);
    auto* dpv1Layout = new QFormLayout(FDPV1Group);
    FMaxChannelDataLen = new QSpinBox(FDPV1Group);
    FDiagUpdDelay = new QSpinBox(FDPV1Group);
    for (QSpinBox* box : {FMaxChannelDataLen, FDiagUpdDelay}) {
        // These show byte values, and a spin box left at its default range would cut them off at
        // 99. Both are for display: ApplySlave does not read them back.
        box->setRange(0, 255);
        box->setReadOnly(true);
    }
    dpv1Layout->addRow(QStringLiteral("Max Channel Data Length"), FMaxChannelDataLen);
    dpv1Layout->addRow(QStringLiteral("Diagnostic Update Delay"), FDiagUpdDelay);
    const QStringList alarms{QStringLiteral("Diagnostic Alarm"),
                             QStringLiteral("Process Alarm"),
                             QStringLiteral("Pull Plug Alarm"),
                             QStringLiteral("Status Alarm"),
                             QStringLiteral("Update Alarm"),
                             QStringLiteral("Manufacturer Specific Alarm"),
                             QStringLiteral("Expected and Actual Configuration may differ .....")};
    for (std::size_t a = 0; a < AlarmCount; ++a) {
        FAlarms[a] = new QCheckBox(alarms[qsizetype(a)], FDPV1Group);
        dpv1Layout->addRow(FAlarms[a]);
        // Uses clicked and not toggled, because clicked is not sent when code changes the state.
        // Setting the grey state in the handler therefore cannot call the handler again.
        connect(FAlarms[a], &QCheckBox::clicked, this, [this, a] {
            // A required alarm stays greyed whatever the click.
            if (FRequired[a])
                FAlarms[a]->setCheckState(Qt::PartiallyChecked);
        });
    }
    FExtraAlarmSAPBox = new QGroupBox(FDPV1Group);
    auto* sapLayout = new QVBoxLayout(FExtraAlarmSAPBox);
    FExtraAlarmSAP = new QButtonGroup(FExtraAlarmSAPBox);
    const QStringList saps{QStringLiteral("Master alarm via SAP 51"), QStringLiteral("Master alarm via SAP 50")};
    for (int i = 0; i < saps.size(); ++i) {
        auto* button = new QRadioButton(saps[i], FExtraAlarmSAPBox);
        // The ids carry the meaning: 0 is SAP 51 and 1 is SAP 50. OpenSlave picks the button by
        // id, and ApplySlave tests for id 1.
        FExtraAlarmSAP->addButton(button, i);
        sapLayout->addWidget(button);
    }
    dpv1Layout->addRow(FExtraAlarmSAPBox);
    FAlarmCount = new QComboBox(FDPV1Group);
    dpv1Layout->addRow(QStringLiteral("Maximum active alarms"), FAlarmCount);
    FPages->addTab(FDPV1Page, QStringLiteral("DPV1"));
    connect(FDPV1, &QCheckBox::toggled, FDPV1Group, &QWidget::setEnabled);

    // Parameter assignment
    FParameterPage = new QWidget(FPages);
    auto* parameters = new QVBoxLayout(FParameterPage);
    FParameters = new TProfibusListWidget(FParameterPage);
    FParameters->SetColumns({{QString(), 0}, {QStringLiteral("Parameter"), 200}, {QStringLiteral("Value"), 150}});
    FHex = new TProfibusListWidget(FParameterPage);
    // Column 0 holds the row's caption, so byte b of a row sits in column b + 1. The press handler
    // and both hex edit methods convert between the two.
    QList<TProfibusListColumn> hexColumns{{QString(), 150}};
    for (int c = 0; c < 8; ++c)
        hexColumns.append({QString::number(c), 30});
    FHex->SetColumns(hexColumns);
    parameters->addWidget(FParameters);
    parameters->addWidget(FHex);
    // The two in-place editors are children of the list viewports, so the cell rectangles the
    // lists report can be used directly as their geometry.
    FValueEditor = new QComboBox(FParameters->viewport());
    FValueEditor->setEditable(true);
    FValueEditor->hide();
    FHexEditor = new QLineEdit(FHex->viewport());
    FHexEditor->hide();
    FPages->addTab(FParameterPage, QStringLiteral("Parameter Assignment"));
    connect(FParameters, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 2)
            EditParameterValue(FParameters->indexOfTopLevelItem(item));
        else
            FValueEditor->hide();
    });
    connect(FValueEditor, &QComboBox::activated, this, [this] { EndParameterValueEdit(); });
    ConnectValueText();
    // An open editor would stay where it is while its row scrolls away. Hiding it drops the edit,
    // because EndParameterValueEdit ignores a hidden editor.
    connect(FParameters->verticalScrollBar(), &QScrollBar::valueChanged, FValueEditor, &QWidget::hide);
    connect(FHex, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int column) {
        if (column >= 1 && column <= 8)
            EditHexByte(FHex->indexOfTopLevelItem(item), column - 1);
        else
            FHexEditor->hide();
    });
    connect(FHexEditor, &QLineEdit::editingFinished, this, [this] { EndHexByteEdit(); });

    // Common (modules)
    FCommonPage = new QWidget(FPages);
    auto* common = new QVBoxLayout(FCommonPage);
    FIOType = new QComboBox(FCommonPage);
    // The index is a sum of two bits, 1 for input and 2 for output. OpenModule computes it that
    // way and IOTypeChanged takes it apart again, so the order of the items must stay.
    FIOType->addItems({QStringLiteral("Empty Slot"), QStringLiteral("Input"), QStringLiteral("Output"),
                       QStringLiteral("Output + Input")});
    common->addWidget(FIOType);
    const auto ioGroup = [&](const QString& title, QGroupBox*& group, QLineEdit*& start, QLineEdit*& end,
                             QSpinBox*& length, QComboBox*& unit, QComboBox*& consistent) {
        // Built by one lambda so that the input and output groups stay alike; the members are
        // passed by reference and receive the new widgets.
        group = new QGroupBox(title, FCommonPage);
        auto* form = new QFormLayout(group);
        start = new QLineEdit(group);
        end = new QLineEdit(group);
        // The end follows from start, length and unit, so IOFieldsChanged computes it and the user
        // cannot type it.
        end->setReadOnly(true);
        length = new QSpinBox(group);
        // Counts in the chosen unit, not in bytes: 64 with "Word" selected stands for 128 bytes.
        length->setRange(0, 64);
        unit = new QComboBox(group);
        unit->addItems({QStringLiteral("Byte"), QStringLiteral("Word")});
        consistent = new QComboBox(group);
        consistent->addItems({QStringLiteral("Unit"), QStringLiteral("Total Length")});
        form->addRow(QStringLiteral("Start"), start);
        form->addRow(QStringLiteral("End"), end);
        form->addRow(QStringLiteral("Length"), length);
        form->addRow(QStringLiteral("Unit"), unit);
        form->addRow(QStringLiteral("Consistency"), consistent);
        common->addWidget(group);
    };
    ioGroup(QStringLiteral("Input"), FInputGroup, FInputStart, FInputEnd, FInputLength, FInputUnit, FInputConsistent);
    ioGroup(QStringLiteral("Output"), FOutputGroup, FOutputStart, FOutputEnd, FOutputLength, FOutputUnit,
            FOutputConsistent);
    FManSpecific = new QLineEdit(FCommonPage);
    // Filters the characters that can be typed. Turning the text into bytes is left to
    // ParseManufacturerData.
    FManSpecific->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f ,]*")), FManSpecific));
    common->addWidget(new QLabel(QStringLiteral("Manufacturer Specific Data (MAX 14 Bytes Hexadecimal)"), FCommonPage));
    common->addWidget(FManSpecific);
    FPages->addTab(FCommonPage, QStringLiteral("Common"));
    connect(FIOType, &QComboBox::currentIndexChanged, this, [this] { IOTypeChanged(); });
    // The start address is checked when the field is left or Enter is pressed, so the 1 and 12 on
    // the way to 120 do not raise the question about a used range. Length and unit are checked at
    // each change.
    connect(FInputStart, &QLineEdit::editingFinished, this, [this] { InputFieldsChanged(); });
    connect(FInputLength, &QSpinBox::valueChanged, this, [this] { InputFieldsChanged(); });
    connect(FInputUnit, &QComboBox::currentIndexChanged, this, [this] { InputFieldsChanged(); });
    connect(FOutputStart, &QLineEdit::editingFinished, this, [this] { OutputFieldsChanged(); });
    connect(FOutputLength, &QSpinBox::valueChanged, this, [this] { OutputFieldsChanged(); });
    connect(FOutputUnit, &QComboBox::currentIndexChanged, this, [this] { OutputFieldsChanged(); });
    connect(FManSpecific, &QLineEdit::editingFinished, this, [this] { ManufacturerDataLeft(); });

    // Cancel runs ApplyCancel through reject.
    OkCancel(this, layout, [this] { return ApplyOK(); }, {});
}

TTheProfiModuleProperties_Form::~TTheProfiModuleProperties_Form() = default;

int TTheProfiModuleProperties_Form::ShowForSlave(TProfibusDatabaseEntry& slave)
{
    OpenSlave(slave);
    return ShowModal();
}

int TTheProfiModuleProperties_Form::ShowForModule(TModule& module)
{
    OpenModule(module);
    return ShowModal();
}

void TTheProfiModuleProperties_Form::OpenSlave(TProfibusDatabaseEntry& slave)
{
    // FModule must be null here: the shared handlers test it first and would otherwise go on
    // working on the module opened before. A slave has no areas taken out of the usage map, hence
    // the cleared mark.
    FSlave = &slave;
    FModule = nullptr;
    FAreasUnmarked = false;
    // The parameter bytes and the groups are stored as they are edited.
    FBytesAtOpening.resize(ProfibusSlave::RecordSize);
    for (int n = 0; n < ProfibusSlave::RecordSize; ++n)
        FBytesAtOpening[n] = static_cast<char>(slave.GetRecordByte(n));
    // Kept with the bytes, so that Cancel also gives back the flag: a database that was unmodified
    // at opening is unmodified again.
    FModifiedAtOpening = slave.Database().IsModified();
    FFilling = true;
    setWindowTitle(QStringLiteral("Module Properties"));
    const TGSDFile* file = slave.GetGSDFile().get();
    // Being true implies that the slave has a GSD file, so the DPV1 block below uses `file`
    // without another test.
    const bool dpv1 = file != nullptr && file->DPV1Slave;
    ShowPage(FCommonPage, false);
    ShowPage(FGeneralPage, true);
    ShowPage(FParameterPage, true);
    ShowPage(FDPV1Page, dpv1);
    FPages->setCurrentWidget(FGeneralPage);
    FillAddressList(*FNodeAddress, slave);
    FParameters->ResetColumnWidths();
    FHex->ResetColumnWidths();
    ShowParameters();
    FGSD->setText(file != nullptr ? file->GetPath() : QString());
    FVendor->setText(file != nullptr ? file->VendorName : QString());
    FFamily->setText(file != nullptr ? SlaveFamilyNames().value(CatalogueFamily(*file)) : QString());
    FModel->setText(file != nullptr ? file->ModelName : QString());
    FSlaveName->setText(FModel->text());
    FMaxBaud->setText(file != nullptr ? file->HighestBaudRateText() : QString());
    FAutoBaud->setChecked(file != nullptr && file->AutoBaudSupp);
    FSyncSupp->setChecked(file != nullptr && file->SyncModeSupp);
    FFreezeSupp->setChecked(file != nullptr && file->FreezeModeSupp);
    // Groups matter for the Sync and Freeze commands, so a slave that supports neither, or has no
    // GSD file, cannot open the group dialog.
    FGroupAssignment->setEnabled(file != nullptr && (file->SyncModeSupp || file->FreezeModeSupp));
    FActivate->setChecked(slave.GetRecordByte(ProfibusSlave::SlFlag) & ActiveFlag);
    FWatchdog->setChecked(slave.WatchdogOn());
    if (dpv1) {
        const quint8 status1 = slave.GetUserPrmByte(0);
        const quint8 status2 = slave.GetUserPrmByte(1);
        FDPV1->setChecked(status1 & 0x80);
        // Set by hand as well, because setChecked sends no toggled signal when the box already has
        // that state, and the group might keep what an earlier slave left.
        FDPV1Group->setEnabled(FDPV1->isChecked());
        FMaxChannelDataLen->setValue(file->C1MaxDataLen);
        FDiagUpdDelay->setValue(slave.GetRecordByte(ProfibusSlave::DiagUpdDelay));
        // In the order of AlarmBits and of the check boxes. The last pair is the check of the
        // configuration, which has no required form.
        const std::array<std::pair<bool, bool>, AlarmCount> support{
            std::pair{file->DiagnosticAlarmSupp, file->DiagnosticAlarmRequired},
            std::pair{file->ProcessAlarmSupp, file->ProcessAlarmRequired},
            std::pair{file->PullPlugAlarmSupp, file->PullPlugAlarmRequired},
            std::pair{file->StatusAlarmSupp, file->StatusAlarmRequired},
            std::pair{file->UpdateAlarmSupp, file->UpdateAlarmRequired},
            std::pair{file->ManufacturerSpecificAlarmSupp, file->ManufacturerSpecificAlarmRequired},
            std::pair{file->CheckCfgMode, false}};
        for (std::size_t a = 0; a < AlarmCount; ++a) {
            // A required alarm shows the grey middle state whatever the stored bit says, and
            // ApplySlave counts that state as on. The others show their bit: a status2 of 0x28
            // ticks Diagnostic (0x20) and Status (0x08), also when the box is disabled for lack of
            // support.
            FRequired[a] = support[a].second;
            FAlarms[a]->setTristate(FRequired[a]);
            if (FRequired[a]) {
                FAlarms[a]->setEnabled(true);
                FAlarms[a]->setCheckState(Qt::PartiallyChecked);
            } else {
                FAlarms[a]->setEnabled(support[a].first);
                FAlarms[a]->setChecked(status2 & AlarmBits[a]);
            }
        }
        FExtraAlarmSAPBox->setEnabled(file->ExtraAlarmSAPSupp);
        FExtraAlarmSAP->button((slave.GetRecordByte(ProfibusSlave::SlFlag) & AlarmSAP50Flag) ? 1 : 0)->setChecked(true);
        // The rows depend on the GSD file, so the list is made anew for each slave. The stored
        // mode is the low three bits of the third user parameter byte, and AlarmModeRow turns it
        // into a row; ApplySlave goes the opposite way through AlarmModeOfRow.
        FAlarmCount->clear();
        FAlarmCount->addItems(AlarmCountRows(*file));
        FAlarmCount->setCurrentIndex(AlarmModeRow(*file, slave.GetUserPrmByte(2) & 0x07));
    }
    FFilling = false;
    // A dialog that is already open gets no show event for the new contents, so it is fitted here;
    // otherwise showEvent does it.
    if (isVisible())
        FitToContents();
}

void TTheProfiModuleProperties_Form::ShowParameters()
{
    // Both lists are filled again, which would leave an open editor lying over a cell that may
    // have moved or gone.
    FValueEditor->hide();
    FHexEditor->hide();
    // The module is tested first because FSlave is set in both cases: for a module it is the slave
    // that owns it.
    if (FModule != nullptr)
        FModule->ShowPrmData(*FParameters, *FHex);
    else if (FSlave != nullptr)
        FSlave->ShowPrmData(*FParameters, *FHex);
    GrowToLists();
}

QSize TTheProfiModuleProperties_Form::ContentsSize()
{
    // Measured as shown: styled, fonts and frames as the screen has them.
    ensurePolished();
    // A tab or group hidden a moment ago counts in sizeHint once the layout has been worked out
    // again.
    if (QLayout* own = layout())
        own->activate();
    QSize wanted = sizeHint().boundedTo(maximumSize());
    // Never beyond the screen: lists wider than that scroll.
    const QRect area = ScreenWorkAreaOf(this);
    if (area.isValid())
        wanted = wanted.boundedTo(area.size());
    return wanted;
}

void TTheProfiModuleProperties_Form::ShowPage(QWidget* page, bool shown)
{
    // The tab is hidden and not removed, so indexOf still finds the page when a later opening
    // shows it again.
    FPages->setTabVisible(FPages->indexOf(page), shown);
    // A page not shown asks for no room: the dialog is as large as what it
    // shows, not as what an earlier opening showed there.
    page->setSizePolicy(shown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                        shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
}

void TTheProfiModuleProperties_Form::showEvent(QShowEvent* event)
{
    TForm_Base::showEvent(event);
    FitToContents();
}

void TTheProfiModuleProperties_Form::FitToContents()
{
    // Each opening takes the size of what it shows, whatever an earlier
    // opening (of a wider slave or module) needed.
    resize(ContentsSize());
}

void TTheProfiModuleProperties_Form::GrowToLists()
{
    // Lists filled again while the dialog is open (a value edited in place)
    // may ask for more: the dialog grows to it, never beyond the screen, and
    // never shrinks below what the user made it.
    if (!isVisible())
        return;
    // Width and height are compared separately: a dialog of 600 x 400 whose contents ask for 500 x
    // 450 becomes 600 x 450.
    const QSize wanted = size().expandedTo(ContentsSize());
    if (wanted != size())
        resize(wanted);
}

void TTheProfiModuleProperties_Form::EditParameterValue(int row)
{
    // `parameter` points into this copy, which must stay alive as long as the pointer is used.
    // Rows that carry another kind of data give a null pointer and cannot be edited.
    const TProfibusRowData data = FParameters->RowData(row);
    const auto* parameter = std::get_if<TPrmValueRow>(&data);
    if (parameter == nullptr) {
        FValueEditor->hide();
        return;
    }
    FValueRow = row;
    const TPrmValueEditor editor = BeginEdit(*parameter);
    FValueEditor->blockSignals(true);
    FValueEditor->clear();
    // Making the box a pick list deletes its text field, and making it editable creates a new one.
    // ConnectValueText must therefore run after this line, or typed values would no longer end the
    // edit.
    FValueEditor->setEditable(!editor.IsList);
    ConnectValueText();
    FValueEditor->addItems(editor.Items);
    if (editor.IsList)
        FValueEditor->setCurrentIndex(editor.Selected);
    else
        FValueEditor->setEditText(editor.Text);
    FValueEditor->blockSignals(false);
    // The box is laid over the value cell and is a little taller than the row. It takes the focus
    // so that leaving it finishes a typed value.
    const QRect cell = FParameters->visualItemRect(FParameters->topLevelItem(row));
    const int left = FParameters->header()->sectionPosition(2);
    FValueEditor->setGeometry(left, cell.top(), FParameters->columnWidth(2), cell.height() + 4);
    FValueEditor->show();
    FValueEditor->setFocus();
}

void TTheProfiModuleProperties_Form::ConnectValueText()
{
    // A list of values takes the box's text field away; the box made a text
    // field again has a new one, which must end the edit as the first did.
    QLineEdit* text = FValueEditor->lineEdit();
    // A pick list has no text field, and a field that is already connected is skipped so that one
    // edit is not ended twice.
    if (text == nullptr || text == FValueText)
        return;
    FValueText = text;
    connect(text, &QLineEdit::editingFinished, this, [this] { EndParameterValueEdit(); });
}

void TTheProfiModuleProperties_Form::EndParameterValueEdit()
{
    // Enter, a loss of focus and a choice from the list can each lead here for the same edit. The
    // first one hides the editor, and those that follow stop at this test.
    if (FValueEditor->isHidden() || FValueRow < 0)
        return;
    TProfibusRowData data = FParameters->RowData(FValueRow);
    auto* parameter = std::get_if<TPrmValueRow>(&data);
    // Hidden before the value is stored, because an error message takes the focus and can send
    // editingFinished once more.
    FValueEditor->hide();
    if (parameter == nullptr)
        return;
    try {
        // An index of -1 says that the value was typed and the text counts; for a pick list the
        // chosen index is passed along.
        EndEdit(*parameter, FValueEditor->isEditable() ? -1 : FValueEditor->currentIndex(),
                FValueEditor->currentText());
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    // Runs after a refusal too. Both lists show the same stored bytes, so a value changed in one
    // has to appear in the other.
    ShowParameters();
}

void TTheProfiModuleProperties_Form::EditHexByte(int row, int column)
{
    QTreeWidgetItem* item = FHex->topLevelItem(row);
    // Cells without text hold no byte, such as those after the last byte in the final row, so
    // there is nothing to edit.
    if (item == nullptr || item->text(column + 1).isEmpty()) {
        FHexEditor->hide();
        return;
    }
    // `column` counts from 0 without the caption column, so row 2, column 3 is byte 2 * 8 + 3 = 19
    // of the parameter data.
    FHexByte = row * 8 + column;
    FHexEditor->setText(item->text(column + 1));
    const QRect cell = FHex->visualItemRect(item);
    FHexEditor->setGeometry(FHex->header()->sectionPosition(column + 1), cell.top(), FHex->columnWidth(column + 1),
                            cell.height() + 4);
    FHexEditor->show();
    FHexEditor->setFocus();
}

void TTheProfiModuleProperties_Form::EndHexByteEdit()
{
    if (FHexEditor->isHidden() || FHexByte < 0)
        return;
    FHexEditor->hide();
    try {
        // Text that is no valid byte raises here, before anything is stored; the message is shown
        // and the refilled lists still hold the old value.
        const quint8 value = ParseHexPrmByte(FHexEditor->text());
        if (FModule != nullptr)
            FModule->SetPrmByte(FHexByte, value);
        else
            FSlave->SetUserPrmByte(FHexByte, value);
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    ShowParameters();
}

void TTheProfiModuleProperties_Form::OpenModule(TModule& module)
{
    FModule = &module;
    // FSlave is set for a module too, since the I/O handlers and ApplyCancel reach the database
    // through it. Code that tells the two cases apart must therefore look at FModule first.
    FSlave = &module.Owner().Slave();
    FFilling = true;
    setWindowTitle(QStringLiteral("Module Properties - ") + module.GetName());
    for (QWidget* page : {FGeneralPage, FDPV1Page})
        ShowPage(page, false);
    ShowPage(FCommonPage, true);
    // A module without parameter bytes of its own gets no parameter page, and the copy taken below
    // is then empty.
    ShowPage(FParameterPage, module.Identifier().ExtModulePrmDataLen > 0);
    FPages->setCurrentWidget(FCommonPage);
    const bool universal = module.UniversalIdentifier() != nullptr;
    // The areas of a module with a free definition leave the database's usage map while the dialog
    // is open, so its own bytes do not count as taken when a new range is tried. OK marks them
    // where they end up. On Cancel, ApplyCancel marks the old ones again, and it relies on
    // FAreasUnmarked to know that it must.
    FAreasUnmarked = universal;
    if (universal)
        module.MarkUsage(false, true, true);
    // The parameter bytes are stored as they are edited.
    FBytesAtOpening.resize(module.Identifier().ExtModulePrmDataLen);
    for (int n = 0; n < FBytesAtOpening.size(); ++n)
        FBytesAtOpening[n] = static_cast<char>(module.GetPrmByte(n));
    FModifiedAtOpening = FSlave->Database().IsModified();
    const TGSDModule& identifier = module.Identifier();
    const int in = module.InputLength();
    const int out = module.OutputLength();
    // Adds 1 for input and 2 for output, so a module with both gets 3, "Output + Input".
    FIOType->setCurrentIndex((in > 0 ? 1 : 0) + (out > 0 ? 2 : 0));
    // A module with a fixed definition takes its type, lengths and units from the GSD file. Its
    // start addresses stay editable.
    for (QWidget* control :
         std::initializer_list<QWidget*>{FIOType, FManSpecific, FInputLength, FInputUnit, FInputConsistent,
                                         FOutputLength, FOutputUnit, FOutputConsistent})
        control->setEnabled(universal);
    FInputUnit->setCurrentIndex(identifier.InputWord == 1 ? 1 : 0);
    FOutputUnit->setCurrentIndex(identifier.OutputWord == 1 ? 1 : 0);
    FInputConsistent->setCurrentIndex(identifier.InputConsistency == 1 ? 1 : 0);
    FOutputConsistent->setCurrentIndex(identifier.OutputConsistency == 1 ? 1 : 0);
    // Index 0 is input and 1 is output here and in FStart, FStartAtOpening, FLength and FUnit.
    const std::array<int, 2> lengths{in, out};
    const std::array<int, 2> starts{module.InputAddress(), module.OutputAddress()};
    const std::array<QLineEdit*, 2> startEdits{FInputStart, FOutputStart};
    const std::array<QLineEdit*, 2> endEdits{FInputEnd, FOutputEnd};
    const std::array<QSpinBox*, 2> lengthEdits{FInputLength, FOutputLength};
    const std::array<QComboBox*, 2> units{FInputUnit, FOutputUnit};
    const std::array<QGroupBox*, 2> groups{FInputGroup, FOutputGroup};
    for (std::size_t side = 0; side < 2; ++side) {
        const int unit = units[side]->currentIndex();
        groups[side]->setVisible(lengths[side] > 0);
        startEdits[side]->setText(QString::number(lengths[side] > 0 ? starts[side] : 0));
        // The last byte of the area: start 4 with 6 bytes ends at 9. Counted in words the length
        // box shows 6 / 2 = 3, while start and end stay byte addresses.
        endEdits[side]->setText(QString::number(lengths[side] > 0 ? starts[side] + lengths[side] - 1 : 0));
        lengthEdits[side]->setValue(unit == 1 ? lengths[side] / 2 : lengths[side]);
        // FStart follows each accepted edit, while FStartAtOpening keeps the first value so that
        // ApplyModule can see whether the address was changed.
        FStart[side] = FStartAtOpening[side] = lengths[side] > 0 ? starts[side] : 0;
        // Read back from the box and not computed, since IOFieldsChanged compares the box with
        // this value to find out whether the user changed something.
        FLength[side] = lengthEdits[side]->value();
        FUnit[side] = unit;
    }
    FManSpecific->setText(ManufacturerDataText(identifier.ManufacturerBytes()));
    FParameters->ResetColumnWidths();
    FHex->ResetColumnWidths();
    ShowParameters();
    FFilling = false;
    if (isVisible())
        FitToContents();
}

void TTheProfiModuleProperties_Form::IOTypeChanged()
{
    if (FFilling || FModule == nullptr)
        return;
    // Types 1 and 3 contain input, types 2 and 3 output. Going from "Input" to "Output + Input"
    // keeps the input fields and gives just the output group fresh values.
    const int type = FIOType->currentIndex();
    ShowGroup(true, type == 1 || type == 3, true);
    ShowGroup(false, type == 2 || type == 3, true);
}

void TTheProfiModuleProperties_Form::ShowGroup(bool input, bool visible, bool reset)
{
    QGroupBox* group = input ? FInputGroup : FOutputGroup;
    // isVisibleTo asks whether the group is shown within the dialog. isVisible would be false
    // while another tab is in front or the dialog is not open yet.
    const bool wasVisible = group->isVisibleTo(this);
    group->setVisible(visible);
    // Starting values are for a group that appears now; one that was already visible keeps what
    // the user entered.
    if (!visible || wasVisible || !reset)
        return;
    const std::size_t side = input ? 0 : 1;
    // Without this, each setter below would run IOFieldsChanged on fields that are only partly
    // filled. The group starts as one byte at a free address, so start and end are equal.
    FFilling = true;
    int start = 0;
    if (!FSlave->Database().FindFreeArea(start, 1, input))
        start = 0;
    (input ? FInputLength : FOutputLength)->setValue(1);
    (input ? FInputUnit : FOutputUnit)->setCurrentIndex(0);
    (input ? FInputConsistent : FOutputConsistent)->setCurrentIndex(0);
    (input ? FInputStart : FOutputStart)->setText(QString::number(start));
    (input ? FInputEnd : FOutputEnd)->setText(QString::number(start));
    FStart[side] = start;
    FLength[side] = 1;
    FUnit[side] = 0;
    FFilling = false;
}

void TTheProfiModuleProperties_Form::IOFieldsChanged(bool input)
{
    if (FFilling || FModule == nullptr)
        return;
    // Checks an edit of one side's start, length or unit, then either accepts it through `show` or
    // returns the fields to the last accepted values through `restore`. The usage map is left as
    // it was, since the areas are stored with OK.
    const std::size_t side = input ? 0 : 1;
    QLineEdit* startEdit = input ? FInputStart : FOutputStart;
    QLineEdit* endEdit = input ? FInputEnd : FOutputEnd;
    QSpinBox* lengthEdit = input ? FInputLength : FOutputLength;
    QComboBox* unitList = input ? FInputUnit : FOutputUnit;
    TProfibusDatabase& database = FSlave->Database();
    bool ok = false;
    // An empty field or text that is no whole number leaves `ok` false.
    int start = startEdit->text().trimmed().toInt(&ok);
    // The end field needs no restoring because it changes only when an edit is accepted. FFilling
    // keeps the setters from starting this check again.
    const auto restore = [&] {
        FFilling = true;
        startEdit->setText(QString::number(FStart[side]));
        lengthEdit->setValue(FLength[side]);
        unitList->setCurrentIndex(FUnit[side]);
        FFilling = false;
    };
    // Displays an accepted range and makes it the state that later edits are compared with and go
    // back to. FLength is kept in the chosen unit, while `bytes` is a byte count.
    const auto show = [&](int at, int bytes) {
        FFilling = true;
        startEdit->setText(QString::number(at));
        endEdit->setText(QString::number(at + bytes - 1));
        FFilling = false;
        FStart[side] = at;
        FLength[side] = lengthEdit->value();
        FUnit[side] = unitList->currentIndex();
    };
    const QString question =
        QStringLiteral("Some or all of the specified address range is used or invalid. Set to next valid address?");
    if (FModule->UniversalIdentifier() != nullptr) {
        // Leaving the start field sends editingFinished even when nothing was typed, so an
        // unchanged state must not lead to a question.
        if (ok && start == FStart[side] && lengthEdit->value() == FLength[side] &&
            unitList->currentIndex() == FUnit[side])
            return;
        if (!ok) {
            restore();
            return;
        }
        // Areas are reserved in bytes: a length of 3 with "Word" selected needs 6.
        const int bytes = unitList->currentIndex() == 1 ? 2 * lengthEdit->value() : lengthEdit->value();
        bool placed = false;
        // The module's own areas are out of the map since OpenModule, so the new range may overlap
        // the old one. A range that is free can still be refused by the slave's I/O limits, and
        // the fields then go back.
        if (database.IsAreaFree(start, bytes, input)) {
            const int otherIn = input ? 0 : FModule->InputLength();
            const int otherOut = input ? FModule->OutputLength() : 0;
            placed = FSlave->CheckSlaveIOLimits(input ? bytes - FModule->InputLength() + otherIn : otherIn,
                                                input ? otherOut : bytes - FModule->OutputLength() + otherOut);
        } else if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOKCancel) == mrOk) {
            // FindFreeArea replaces `start` with the address it found, and `show` puts that into
            // the field.
            placed = database.FindFreeArea(start, bytes, input);
        }
        if (placed)
            show(start, bytes);
        else
            restore();
        return;
    }
    // From here on the module has a fixed definition: its length is given and the address alone
    // can change.
    const int bytes = input ? FModule->InputLength() : FModule->OutputLength();
    if (!ok) {
        MessageDlg(input ? QStringLiteral("Invalid Input Address. Unable to save.")
                         : QStringLiteral("Invalid Output Address. Unable to save."),
                   TMsgDlgType::mtWarning, mbOK);
        restore();
        return;
    }
    if (start == FStart[side])
        return;
    const int current = input ? FModule->InputAddress() : FModule->OutputAddress();
    const bool free = input ? FModule->SetInputAddress(start, false) : FModule->SetOutputAddress(start, false);
    if (!free) {
        if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) {
            restore();
            return;
        }
        // Such a module is still marked in the usage map. Its bytes are taken out for the search,
        // so the range found may overlap the present one, such as 12 to 15 for a module at 10 to
        // 13. They must be marked again straight after the search, before either way out, or
        // another module could be given them.
        database.MarkArea(current, bytes, input, false);
        const bool found = database.FindFreeArea(start, bytes, input);
        database.MarkArea(current, bytes, input, true);
        if (!found) {
            restore();
            return;
        }
    }
    show(start, bytes);
}

void TTheProfiModuleProperties_Form::ManufacturerDataLeft()
{
    // Parses the text and writes it back in the standard form, so the user sees the bytes that
    // ApplyModule will read from the field.
    FManSpecific->setText(ManufacturerDataText(ParseManufacturerData(FManSpecific->text())));
}

bool TTheProfiModuleProperties_Form::ApplyOK()
{
    try {
        // FSlave is set for a module as well, so the module has to be tested first.
        if (FModule != nullptr)
            ApplyModule();
        else if (FSlave != nullptr)
            ApplySlave();
    } catch (const Exception& e) {
        // Refused whole: the dialog closes as Cancel closes it. A project
        // file that could not be written ends the command the editor runs
        // in, which says so.
        if (!TProjectChangeScope::FailureNoted())
            ShowError(e.Message());
        // Takes back the parameter bytes that were stored during editing. The false answer then
        // makes the OK button call reject, which runs ApplyCancel a second time.
        ApplyCancel();
        return false;
    }
    // The module's areas are marked where OK put them.
    FAreasUnmarked = false;
    // With the copy gone, a later ApplyCancel has no old bytes to write over the ones just
    // accepted.
    FBytesAtOpening.clear();
    return true;
}

void TTheProfiModuleProperties_Form::ApplyCancel()
{
    FValueEditor->hide();
    FHexEditor->hide();
    if (FModule != nullptr) {
        // Marked again only when OpenModule took the areas out; a module with a fixed definition
        // kept its marks throughout.
        if (FAreasUnmarked)
            FModule->MarkUsage(true, true, true);
        FAreasUnmarked = false;
        for (int n = 0; n < FBytesAtOpening.size(); ++n)
            FModule->SetPrmByte(n, static_cast<quint8>(FBytesAtOpening[n]));
        // Comes after the bytes, so that whatever writing them did to the flag is undone too.
        FSlave->Database().SetModified(FModifiedAtOpening);
    } else if (FSlave != nullptr && FBytesAtOpening.size() == ProfibusSlave::RecordSize) {
        // The station address is changed by OK alone, with its module list's
        // key: it is not put back byte by byte.
        for (int n = ProfibusSlave::SlaveParaLen; n < ProfibusSlave::RecordSize; ++n)
            if (FSlave->GetRecordByte(n) != static_cast<quint8>(FBytesAtOpening[n]))
                FSlave->SetRecordByte(n, static_cast<quint8>(FBytesAtOpening[n]));
        FSlave->Database().SetModified(FModifiedAtOpening);
    }
    // Makes a second call harmless: after a refused OK, reject comes here again, finds no bytes
    // for a module and fails the size test for a slave.
    FBytesAtOpening.clear();
}

void TTheProfiModuleProperties_Form::reject()
{
    // Cancel, Escape and the close box all end here. The old state is put back before the base
    // class closes the dialog, so the caller does not see half-finished edits once ShowModal
    // returns.
    ApplyCancel();
    TForm_Base::reject();
}

void TTheProfiModuleProperties_Form::ApplySlave()
{
    TProfibusDatabaseEntry& slave = *FSlave;
    TProfibusDatabase& database = slave.Database();
    // The list has no current row when the slave's own address could not be listed; the address is
    // then left alone.
    if (FNodeAddress->currentItem() != nullptr)
        slave.SetNodeAddress(FNodeAddress->currentItem()->text().toInt());
    // Watchdog, flags and alarm mode are compared first, so that an OK without changes to them
    // does not mark the database as modified.
    if (slave.WatchdogOn() != FWatchdog->isChecked()) {
        slave.SetWatchdogOn(FWatchdog->isChecked());
        database.SetModified(true);
    }
    // Changes one bit and keeps the others: clearing ActiveFlag in 0x82 leaves 0x02, the SAP 50
    // choice.
    const auto setFlag = [&](quint8 bit, bool on) {
        const quint8 old = slave.GetRecordByte(ProfibusSlave::SlFlag);
        const auto flags = static_cast<quint8>(on ? old | bit : old & ~bit);
        if (flags != old) {
            slave.SetRecordByte(ProfibusSlave::SlFlag, flags);
            database.SetModified(true);
        }
    };
    setFlag(ActiveFlag, FActivate->isChecked());
    // The first three user parameter bytes are the DPV1 status bytes for a DPV1 slave only. For
    // another slave they are its own parameters, and the code below would overwrite them.
    const TGSDFile* file = slave.GetGSDFile().get();
    if (file == nullptr || !file->DPV1Slave)
        return;
    quint8 status1 = slave.GetUserPrmByte(0);
    // Bit 0x80 comes from the check box, 0x40 from the GSD file, and 0x04 is cleared. A byte of
    // 0x07 with DPV1 on and a fail-safe slave becomes 0x03 | 0x80 | 0x40 = 0xC3.
    status1 = static_cast<quint8>((status1 & ~(0x80 | 0x40 | 0x04)) | (FDPV1->isChecked() ? 0x80 : 0) |
                                  (file->FailSafe ? 0x40 : 0));
    slave.SetUserPrmByte(0, status1);
    // Keeps bit 0x02, which has no check box, and builds the rest anew. The comparison with
    // Unchecked counts the grey state of a required alarm as on, so such an alarm is stored even
    // if its bit was missing before.
    quint8 status2 = slave.GetUserPrmByte(1) & 0x02;
    for (std::size_t a = 0; a < AlarmCount; ++a)
        if (FAlarms[a]->checkState() != Qt::Unchecked)
            status2 |= AlarmBits[a];
    slave.SetUserPrmByte(1, status2);
    setFlag(AlarmSAP50Flag, FExtraAlarmSAP->checkedId() == 1);
    // A list without rows has index -1, and the stored mode then stays.
    if (FAlarmCount->currentIndex() >= 0) {
        const int mode = AlarmModeOfRow(*file, FAlarmCount->currentIndex());
        const quint8 status3 = slave.GetUserPrmByte(2);
        if ((status3 & 0x07) != mode) {
            // The upper five bits are kept: 0x1A with the new mode 5 becomes 0x18 | 0x05 = 0x1D.
            // The AlarmMode byte of the record receives the same full value, so a change must
            // write both.
            const auto changed = static_cast<quint8>((status3 & ~0x07) | (mode & 0x07));
            slave.SetUserPrmByte(2, changed);
            slave.SetRecordByte(ProfibusSlave::AlarmMode, changed);
            database.SetModified(true);
        }
    }
}

void TTheProfiModuleProperties_Form::ApplyModule()
{
    TModule& module = *FModule;
    if (module.UniversalIdentifier() != nullptr) {
        TUniversalDefinition definition;
        definition.IOType = FIOType->currentIndex();
        // A hidden group counts as length 0 whatever its box still holds, so the type "Input"
        // drops an output area that was entered earlier. The lengths are passed in the chosen
        // unit, with the flag for words beside them.
        definition.InputLength = FInputGroup->isVisibleTo(this) ? FInputLength->value() : 0;
        definition.InputWords = FInputUnit->currentIndex() == 1;
        definition.InputTotalConsistency = FInputConsistent->currentIndex() == 1;
        definition.OutputLength = FOutputGroup->isVisibleTo(this) ? FOutputLength->value() : 0;
        definition.OutputWords = FOutputUnit->currentIndex() == 1;
        definition.OutputTotalConsistency = FOutputConsistent->currentIndex() == 1;
        definition.ManufacturerBytes = ParseManufacturerData(FManSpecific->text());
        // Refused whole (the module as it was, its areas marked again) when
        // the bus parameters cannot be calculated with its new I/O.
        module.ApplyProperties(&definition, FStart[0], FStart[1]);
        return;
    }
    // A side that was not moved, or has no bytes at all, passes the address the module already
    // has. FStart cannot stand in for it, since OpenModule sets it to 0 for a side without bytes.
    const int input = module.InputLength() > 0 && FStart[0] != FStartAtOpening[0] ? FStart[0] : module.InputAddress();
    const int output =
        module.OutputLength() > 0 && FStart[1] != FStartAtOpening[1] ? FStart[1] : module.OutputAddress();
    module.ApplyProperties(nullptr, input, output);
}
