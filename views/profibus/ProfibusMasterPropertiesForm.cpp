/*
 * Builds a three-page properties dialog and moves values between its widgets and the master record
 * of a configuration's database. Opening binds the configuration, creates a fresh edit session and
 * fills the widgets; this has to come before any choice, recalculation or OK, because those use
 * both pointers. Changes run through one wrapper that shows a refusal and then refills the lists
 * and the bus parameter page from the database, so the record and not the widgets is the source of
 * truth. A filling flag separates rows set by code from rows chosen by the user.
 */
#include "views/profibus/ProfibusMasterPropertiesForm.h"

#include "foundation/services/Prompt.h"
#include "gateways/profibus/ProfibusMasterConfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Each button's id is its index in `items`, so checkedId() can be stored directly as the record's
// value: 0 for the first text, 1 for the second. The group is a child of its box and is deleted
// with it.
QButtonGroup* RadioGroup(QWidget* parent, QLayout* layout, const QString& title, const QStringList& items)
{
    auto* box = new QGroupBox(title, parent);
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        group->addButton(button, i);
        boxLayout->addWidget(button);
    }
    layout->addWidget(box);
    return group;
}

QString Milliseconds(double ms)
{
    return QString::number(ms, 'f', 2) + QStringLiteral(" ms");
}

} // namespace

// Walks the whole range and skips what is taken, so duplicates or values outside 0 to 125 in
// `taken` have no effect. With 3 and 5 taken the result is "0", "1", "2", "4", "6" and so on, 124
// texts in ascending order.
QStringList FreeStationAddressTexts(const QList<int>& taken)
{
    QStringList texts;
    for (int address = 0; address <= 125; ++address)
        if (!taken.contains(address))
            texts << QString::number(address);
    return texts;
}

TTheProfiMstrProperties_Form::TTheProfiMstrProperties_Form(QWidget* owner) : TForm_Base(owner)
{
    setWindowTitle(QStringLiteral("Master Properties"));
    auto* layout = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    layout->addWidget(FPages);

    // "Profibus": station address, baud rate, profile, address mode and
    // storage format.
    auto* profibus = new QWidget(FPages);
    auto* profibusLayout = new QHBoxLayout(profibus);
    // `list` is a reference to the member pointer, so the call itself sets FNodeAddress, FBaudRate
    // or FProfile. The boxes stand from left to right in the order of the calls.
    const auto listBox = [&](const QString& title, QListWidget*& list) {
        auto* box = new QGroupBox(title, profibus);
        auto* boxLayout = new QVBoxLayout(box);
        list = new QListWidget(box);
        boxLayout->addWidget(list);
        profibusLayout->addWidget(box);
    };
    listBox(QStringLiteral("Station Address"), FNodeAddress);
    listBox(QStringLiteral("Baud Rate"), FBaudRate);
    FBaudRate->addItems(ProfibusBaudRateTexts());
    listBox(QStringLiteral("Bus Parameter Profile"), FProfile);
    FProfile->addItems({QStringLiteral("Single Master"), QStringLiteral("User Defined")});
    auto* modes = new QVBoxLayout;
    profibusLayout->addLayout(modes);
    FAddressMode = RadioGroup(profibus, modes, QStringLiteral("I/O Address Mode"),
                              {QStringLiteral("Byte"), QStringLiteral("Word")});
    FStorageFormat = RadioGroup(profibus, modes, QStringLiteral("Storage Format"),
                                {QStringLiteral("MS Byte First (Motorolla)"), QStringLiteral("LS Byte First (Intel)")});
    FPages->addTab(profibus, QStringLiteral("Profibus"));

    // "Bus Parameters".
    auto* bus = new QWidget(FPages);
    auto* busLayout = new QGridLayout(bus);
    using namespace ProfibusMaster;
    // One entry drives an edit's whole life: Position is where its value lies in the master
    // record, and Bits decides both the range the text is checked against and whether a byte or a
    // word is read and written. A wrong width here would therefore touch the wrong amount of the
    // record.
    const struct
    {
        const char* Name;
        const char* Caption;
        int Position;
        int Bits;
    } edits[] = {
        {"TSlot_Edit", "Tslot_Init", Tsl, 16},
        {"Tsdr_min_Edit", "min Tsdr", MinTsdr, 16},
        {"Tsdr_max_Edit", "max Tsdr", MaxTsdr, 16},
        {"Tset_Edit", "Tset", Tset, 8},
        {"Tqui_Edit", "Tqui", Tqui, 8},
        {"GapFactor_Edit", "Gap Factor", G, 8},
        {"RetryLimit_Edit", "Retry Limit", MaxRetryLimit, 8},
        {"HSA_Edit", "Highest Station Address", HSA, 8},
    };
    // Shared by the loop and the `display` lambda below; each added line advances it, so the order
    // of the calls is the order on the page.
    int row = 0;
    for (const auto& e : edits) {
        auto* edit = new QLineEdit(bus);
        edit->setObjectName(QString::fromLatin1(e.Name));
        busLayout->addWidget(new QLabel(QString::fromLatin1(e.Caption), bus), row, 0);
        busLayout->addWidget(edit, row++, 1);
        FEdits.push_back({QString::fromLatin1(e.Name), e.Position, e.Bits, edit});
    }
    const auto display = [&](const QString& caption, QLineEdit*& edit, bool readOnly) {
        edit = new QLineEdit(bus);
        edit->setReadOnly(readOnly);
        busLayout->addWidget(new QLabel(caption, bus), row, 0);
        busLayout->addWidget(edit, row++, 1);
    };
    display(QStringLiteral("Delta Ttr"), FDeltaTtr, false);
    FDeltaTtr->setObjectName(QStringLiteral("Delta_Ttr_Edit"));
    display(QStringLiteral("Target Rotation Time (Ttr)"), FTtr, true);
    FTtr->setObjectName(QStringLiteral("Ttr_Edit"));
    display(QStringLiteral("Watchdog"), FWatchdog, true);
    FWatchdog->setObjectName(QStringLiteral("Watchdog_Edit"));
    FRepeater = new QCheckBox(QStringLiteral("Repeater used"), bus);
    busLayout->addWidget(FRepeater, row++, 1);
    // Takes an explicit grid row and leaves `row` alone, because these labels stand beside lines
    // that already exist.
    const auto label = [&](QLabel*& target, int column, int at) {
        target = new QLabel(bus);
        busLayout->addWidget(target, at, column);
    };
    label(FTrdy, 2, 0);
    label(FTid1, 2, 1);
    label(FTid2, 2, 2);
    // The offsets count back from the lines just added: eight edits take rows 0 to 7, Delta Ttr 8,
    // Ttr 9, Watchdog 10 and the repeater box 11, which leaves `row` at 12. So 12 - 3 = 9 puts
    // this label beside Ttr, and 12 - 2 = 10 puts the next beside Watchdog. A line added after the
    // watchdog needs new offsets.
    label(FTimersEquals, 2, row - 3);
    FTimersEquals->setObjectName(QStringLiteral("TimersEquals_Label"));
    label(FWatchdogEquals, 2, row - 2);
    FWatchdogEquals->setObjectName(QStringLiteral("WatchdogEquals_Label"));
    FRecalculate = new QPushButton(QStringLiteral("Recalculate"), bus);
    FRecalculate->setObjectName(QStringLiteral("Recalculate_Button"));
    busLayout->addWidget(FRecalculate, row, 2);
    FPages->addTab(bus, QStringLiteral("Bus Parameters"));

    // "Group Properties".
    auto* groups = new QWidget(FPages);
    groups->setObjectName(QStringLiteral("TabSheet_Groups"));
    auto* groupsLayout = new QGridLayout(groups);
    // The headings stand over their columns of check boxes: the rows keep
    // their own height at the top of the page, and the room the page has
    // to spare goes below and beside them.
    for (const auto& [column, text] : {std::pair{1, "SYNC"}, std::pair{2, "FREEZE"}}) {
        auto* heading = new QLabel(QString::fromLatin1(text), groups);
        heading->setObjectName(QStringLiteral("%1_Label").arg(QString::fromLatin1(text)));
        groupsLayout->addWidget(heading, 0, column, Qt::AlignHCenter);
    }
    for (int group = 0; group < 8; ++group) {
        groupsLayout->addWidget(new QLabel(QStringLiteral("Group %1").arg(group + 1), groups), group + 1, 0);
        FSync[std::size_t(group)] = new QCheckBox(groups);
        FFreeze[std::size_t(group)] = new QCheckBox(groups);
        FSync[std::size_t(group)]->setObjectName(QStringLiteral("Sync%1_CheckBox").arg(group + 1));
        FFreeze[std::size_t(group)]->setObjectName(QStringLiteral("Freeze%1_CheckBox").arg(group + 1));
        groupsLayout->addWidget(FSync[std::size_t(group)], group + 1, 1, Qt::AlignHCenter);
        groupsLayout->addWidget(FFreeze[std::size_t(group)], group + 1, 2, Qt::AlignHCenter);
    }
    // The heading uses row 0 and the groups rows 1 to 8, so row 9 is empty and can take the spare
    // height; columns 0 to 2 leave column 3 for the spare width in the same way.
    groupsLayout->setRowStretch(9, 1);
    groupsLayout->setColumnStretch(3, 1);
    FPages->addTab(groups, QStringLiteral("Group Properties"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // The dialog stays open when ApplyOK gives false, with the user's text still in the edits.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (ApplyOK())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &TTheProfiMstrProperties_Form::reject);
    // The choice follows the current row, however the user moves it: a
    // click, a key or a drag over the list.
    connect(FBaudRate, &QListWidget::currentRowChanged, this, [this] {
        if (!FFilling)
            OnBaudRateClicked();
    });
    connect(FProfile, &QListWidget::currentRowChanged, this, [this] {
        if (!FFilling)
            OnProfileClicked();
    });
    // A click or a drag selects its row after the row became current: when
    // the choice was refused, the stored row is selected again.
    for (QListWidget* list : {FBaudRate, FProfile})
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
            // Selection changes made while the lists are being filled are ignored, and so are
            // those of the list that was not refused. The mark is cleared before anything else, so
            // it serves for a single selection change.
            if (FFilling || list != FRefusedList)
                return;
            FRefusedList = nullptr;
            const QList<QListWidgetItem*> selected = list->selectedItems();
            // The stored row is put back just when the selection has landed on the refused row; a
            // different row selected in the meantime is left alone.
            if (selected.size() == 1 && list->row(selected.first()) == FRefusedRow)
                ShowStoredRows();
        });
    connect(FRecalculate, &QPushButton::clicked, this, [this] { OnRecalculate(); });
}

TTheProfiMstrProperties_Form::~TTheProfiMstrProperties_Form() = default;

// Finds an edit by its object name. Any name outside the table other than "Delta_Ttr_Edit" gives
// nullptr, and that includes the read-only "Ttr_Edit" and "Watchdog_Edit".
QLineEdit* TTheProfiMstrProperties_Form::BusParameterEdit(const QString& name) const
{
    for (const TEdit& edit : FEdits)
        if (edit.Name == name)
            return edit.Edit;
    return name == QStringLiteral("Delta_Ttr_Edit") ? FDeltaTtr : nullptr;
}

int TTheProfiMstrProperties_Form::ShowFor(TProfibusMstrConfig& config)
{
    Open(config);
    return ShowModal();
}

// Keeps a pointer to `config`, which must outlive the dialog's use of it. Opening again replaces
// the previous edit session, so a later Cancel works on the new one.
void TTheProfiMstrProperties_Form::Open(TProfibusMstrConfig& config)
{
    using namespace ProfibusMaster;
    // Without this flag the setCurrentRow calls below would reach the row handlers and store the
    // values being shown as if the user had chosen them.
    const QScopedValueRollback filling(FFilling, true);
    FConfig = &config;
    FEdit = std::make_unique<TMasterPropertiesEdit>(config);
    const TProfibusDatabase& database = config.Database();
    FPages->setCurrentIndex(0);
    for (int group = 0; group < 8; ++group) {
        // Bit 0 stands for Group 1 and bit 7 for Group 8: a stored byte of 5 (binary 101) checks
        // Group 1 and Group 3.
        FSync[std::size_t(group)]->setChecked((database.GetMasterByte(SyncGroups) >> group) & 1);
        FFreeze[std::size_t(group)]->setChecked((database.GetMasterByte(FreezeGroups) >> group) & 1);
    }
    // Any value other than 0 shows as the second button. ApplyOK stores the button's id, so such a
    // value becomes 1 on OK.
    FAddressMode->button(database.GetMasterByte(IOAddressMode) != 0 ? 1 : 0)->setChecked(true);
    FStorageFormat->button(database.GetMasterByte(StorageFormat) != 0 ? 1 : 0)->setChecked(true);
    // The master's own address is offered even when a project was stored
    // with a slave at it: the master keeps it.
    QList<int> taken;
    for (int n = 0; n < database.SlaveCount(); ++n)
        if (database.GetSlave(n)->NodeAddress() != database.GetMasterByte(FDLAdd))
            taken << database.GetSlave(n)->NodeAddress();
    FNodeAddress->clear();
    FNodeAddress->addItems(FreeStationAddressTexts(taken));
    const auto own = FNodeAddress->findItems(QString::number(database.GetMasterByte(FDLAdd)), Qt::MatchExactly);
    // An own address outside 0 to 125 has no row; the list then has no current item, and ApplyOK
    // leaves the address as it is.
    FNodeAddress->setCurrentItem(own.isEmpty() ? nullptr : own.first());
    // The profile row has to be set before ShowBusParameters, which enables the edits according to
    // it.
    FProfile->setCurrentRow(config.GetBusParameterProfile() != 0 ? 1 : 0);
    FBaudRate->setCurrentRow(BaudRateRow(database.GetBaudRate()));
    ShowBusParameters();
}

// Rewrites the bus parameter page from the database, so text typed there but not yet stored is
// replaced.
void TTheProfiMstrProperties_Form::ShowBusParameters()
{
    using namespace ProfibusMaster;
    const TProfibusDatabase& database = FConfig->Database();
    for (const TEdit& edit : FEdits)
        edit.Edit->setText(QString::number(edit.Bits == 8 ? database.GetMasterByte(edit.Position)
                                                          : database.GetMasterWord(edit.Position)));
    FTtr->setText(QString::number(database.GetTtr()));
    // Delta Ttr is one 32-bit number kept in two words. A high word of 1 and a low word of 2 show
    // as 65538; the cast before the shift keeps the upper half in unsigned arithmetic.
    FDeltaTtr->setText(
        QString::number((quint32(database.GetMasterWord(DeltaTtrHigh)) << 16) | database.GetMasterWord(DeltaTtrLow)));
    FRepeater->setChecked(database.GetMasterWord(RepeaterFlag) == 1);
    // Trdy is shown from the same word as the min Tsdr edit, so the two agree after each refresh.
    FTrdy->setText(QStringLiteral("Trdy = %1").arg(database.GetMasterWord(MinTsdr)));
    FTid1->setText(QStringLiteral("Tid1 = %1").arg(database.GetMasterWord(TId1)));
    FTid2->setText(QStringLiteral("Tid2 = %1").arg(database.GetMasterWord(TId2)));
    FTimersEquals->setText(Milliseconds(database.GetTargetRotationMs()));
    FWatchdogEquals->setText(Milliseconds(database.GetWatchdogMs()));
    FWatchdog->setText(QString::number(database.GetWatchdogValue()));
    EnableBusParameters();
}

// Depends on the profile list's current row and not on the database, so the list must be up to
// date before the call.
void TTheProfiMstrProperties_Form::EnableBusParameters()
{
    const bool userDefined = FProfile->currentRow() == 1;
    for (const TEdit& edit : FEdits)
        edit.Edit->setEnabled(userDefined);
    FDeltaTtr->setEnabled(userDefined);
    FRepeater->setEnabled(userDefined);
    FRecalculate->setEnabled(userDefined);
}

void TTheProfiMstrProperties_Form::OnBaudRateClicked()
{
    ChooseRow(FBaudRate, [this] { FEdit->ChooseBaudRate(FBaudRate->currentRow()); });
}

void TTheProfiMstrProperties_Form::OnProfileClicked()
{
    // The list reports -1 when it has no current row, which is no profile to store.
    if (FProfile->currentRow() < 0)
        return;
    ChooseRow(FProfile, [this] { FEdit->ChooseProfile(FProfile->currentRow()); });
}

void TTheProfiMstrProperties_Form::ChooseRow(QListWidget* list, const std::function<void()>& change)
{
    // The row must be read before the change runs, because RunChange sets the list back to the
    // stored row. If row 2 is stored, the user picks 5 and the change is refused, the list stands
    // at 2 afterwards; the difference from 5 is what reveals the refusal.
    const int row = list->currentRow();
    FRefusedList = nullptr;
    RunChange(change);
    // Refused: the list shows the stored row again, and selects it again
    // once the click or drag that chose the row has selected that.
    if (list->currentRow() != row) {
        FRefusedList = list;
        FRefusedRow = row;
    }
}

// The edits are checked before RunChange, since that refills the page: on a bad number the user's
// text stays for correction. Storing the edits and calculating from them form one change, so a
// failed calculation does not leave the new edits behind.
void TTheProfiMstrProperties_Form::OnRecalculate()
{
    if (!CheckBusParameterEdits())
        return;
    RunChange([this] {
        FEdit->Change([this] {
            TakeBusParameterEdits();
            FConfig->Database().CalcBusParameters();
        });
    });
}

// The refresh runs after success as well as after a refusal, because a change may also have
// altered calculated values on the page. Exceptions not derived from Exception pass through, and
// the refresh is then skipped.
void TTheProfiMstrProperties_Form::RunChange(const std::function<void()>& change)
{
    try {
        change();
    } catch (const Exception& e) {
        // Refused whole: the record is as it was before the change.
        ShowError(e.Message());
    }
    ShowStored();
}

// The rows come first: ShowBusParameters ends by enabling the edits from the profile row, which
// would still be the refused one in the other order.
void TTheProfiMstrProperties_Form::ShowStored()
{
    // The lists show the stored baud rate and profile, the page the stored
    // bus parameters.
    ShowStoredRows();
    ShowBusParameters();
}

void TTheProfiMstrProperties_Form::ShowStoredRows()
{
    // Keeps the row handlers from taking this restoring of rows for a new choice, which would
    // start another change from within the current one.
    const QScopedValueRollback filling(FFilling, true);
    FProfile->setCurrentRow(FConfig->GetBusParameterProfile() != 0 ? 1 : 0, QItemSelectionModel::ClearAndSelect);
    FBaudRate->setCurrentRow(BaudRateRow(FConfig->Database().GetBaudRate()), QItemSelectionModel::ClearAndSelect);
}

// With the other profile the edits are disabled and OK does not store them, so their text is not
// checked. Checking stops at the first bad edit, which gives one message at a time, and nothing is
// written here.
bool TTheProfiMstrProperties_Form::CheckBusParameterEdits()
{
    if (FProfile->currentRow() != 1)
        return true;
    try {
        for (const TEdit& edit : FEdits)
            ParseBusParameter(edit.Edit->text(), edit.Bits);
        ParseBusParameter(FDeltaTtr->text(), 32);
    } catch (const EConvertError& e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

// Expects CheckBusParameterEdits to have passed and runs inside an FEdit change, so that a failure
// later in that change can take these writes back too.
void TTheProfiMstrProperties_Form::TakeBusParameterEdits()
{
    using namespace ProfibusMaster;
    if (FProfile->currentRow() != 1)
        return;
    TProfibusDatabase& database = FConfig->Database();
    // Every edit was checked against its width before any is stored.
    for (const TEdit& edit : FEdits) {
        const quint32 value = ParseBusParameter(edit.Edit->text(), edit.Bits);
        // The casts lose nothing, as the text was parsed for the same width that selects the
        // branch.
        if (edit.Bits == 8)
            database.SetMasterByte(edit.Position, static_cast<quint8>(value));
        else
            database.SetMasterWord(edit.Position, static_cast<quint16>(value));
    }
    const quint32 deltaTtr = ParseBusParameter(FDeltaTtr->text(), 32);
    // The reverse of the display: 65538 is stored as high word 1 and low word 2.
    database.SetMasterWord(DeltaTtrHigh, static_cast<quint16>(deltaTtr >> 16));
    database.SetMasterWord(DeltaTtrLow, static_cast<quint16>(deltaTtr & 0xFFFF));
    database.SetMasterWord(RepeaterFlag, FRepeater->isChecked() ? 1 : 0);
    database.SetModified(true);
}

// The result tells whether the dialog may close, not whether the values were stored: a change
// refused inside RunChange shows its message and still gives true.
bool TTheProfiMstrProperties_Form::ApplyOK()
{
    using namespace ProfibusMaster;
    if (!CheckBusParameterEdits())
        return false;
    quint8 sync = 0;
    quint8 freeze = 0;
    for (int group = 0; group < 8; ++group) {
        // Builds the byte that Open takes apart: Group 1 and Group 3 checked give 1 | 4 = 5.
        sync |= FSync[std::size_t(group)]->isChecked() ? quint8(1 << group) : 0;
        freeze |= FFreeze[std::size_t(group)]->isChecked() ? quint8(1 << group) : 0;
    }
    // One change: when the bus parameters cannot be calculated for it,
    // nothing of it is stored, and the dialog closes with the record as it
    // was.
    RunChange([&] {
        FEdit->Change([&] {
            TProfibusDatabase& database = FConfig->Database();
            // A negative value, such as checkedId() with no button checked, is skipped. An equal
            // value is not written, so these fields do not mark the database modified when nothing
            // about them changed.
            const auto store = [&](int position, int value) {
                if (value >= 0 && database.GetMasterByte(position) != value) {
                    database.SetMasterByte(position, static_cast<quint8>(value));
                    database.SetModified(true);
                }
            };
            // The edits, address and baud rate are all stored before CalcBusParameters at the end,
            // so the calculation works from the new values.
            TakeBusParameterEdits();
            store(SyncGroups, sync);
            store(FreezeGroups, freeze);
            store(IOAddressMode, FAddressMode->checkedId());
            store(StorageFormat, FStorageFormat->checkedId());
            // Station addresses stay unique: a slave's address is never the
            // master's.
            if (FNodeAddress->currentItem() != nullptr) {
                const int address = FNodeAddress->currentItem()->text().toInt();
                // If a slave holds the chosen address, the master's address is left as it was and
                // the rest of the change goes on. This also covers the case where Open offered the
                // master's own address although a slave was stored at it.
                if (database.SlaveAt(address) == nullptr)
                    store(FDLAdd, address);
            }
            if (FBaudRate->currentRow() >= 0)
                FEdit->ChooseBaudRate(FBaudRate->currentRow());
            database.CalcBusParameters();
        });
    });
    return true;
}

// FEdit is empty until Open has run, and so is FConfig, which the refresh in RunChange needs; the
// test lets a dialog that was never filled close without touching either.
void TTheProfiMstrProperties_Form::ApplyCancel()
{
    if (FEdit)
        RunChange([this] { FEdit->Cancel(); });
}

// The record is put back before the base class closes the dialog, so whoever regains control after
// the modal call finds it already restored.
void TTheProfiMstrProperties_Form::reject()
{
    ApplyCancel();
    TForm_Base::reject();
}
