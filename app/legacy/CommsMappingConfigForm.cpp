/*
 * Edits a mapping that reacts when communication with another unit fails, and keeps sibling
 * mappings for the further addresses of that unit. Prepare loads a mapping into the controls, the
 * list handlers record what the user changed, and OK_BitBtnClick reads the controls into a
 * TChoice, checks the route and stores it. PropagateCommsFail then reuses the same controls and
 * FMapping to make the copies, so it needs a form already prepared for the mapping it is given.
 * RefreshCommsFailMappings drives that second half without showing the dialog. FLoading silences
 * the list handlers while code sets the controls.
 */
#include "app/legacy/CommsMappingConfigForm.h"

#include "app/dialogs/DialogControls.h"
#include "app/legacy/MappingDialogControls.h"
#include "foundation/services/Prompt.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/mappings/Maps.h"
#include "project/units/UnitObject.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

const QString TTheCommsMappingConfig_Form::Caption = QStringLiteral("Communications Failure Mapping Configuration");
const QString TTheCommsMappingConfig_Form::GatewayCaption =
    QStringLiteral("\"Don't Send In Comms Fail\" Mapping Configuration");

namespace {

// The first two rows of the failed unit list have fixed meanings: row 0 is an address typed by
// hand, row 1 is any unit. They depend on how FillUnitListView orders its leading rows. Row 1 is
// tested together with RowUnit being null, because a real unit may stand there instead.
constexpr int UnknownUnitRow = 0;
constexpr int AllUnitsRow = 1;
// Stored as the failed unit's reference when the mapping applies to any unit. PropagateCommsFail
// stops on it, since there is no single unit whose other addresses could be looked up.
const QString AllUnitsRef = QStringLiteral("0");

// A unit counts as a gateway when TMaps240c::Of finds a map object for it; a null unit is not one.
// The answer decides whether the dialog offers an output or a repeater path.
bool IsGateway(const TUnit* unit)
{
    return unit && TMaps240c::Of(unit);
}

// Starts from "-1", which is also what comes back when there is no unit list or the reference
// means none. PropagateCommsFail drops "-1", so callers need no separate check for a missing
// address.
QString AddressTextOfRef(const QString& reference)
{
    QString text = QStringLiteral("-1");
    if (const TUnits* units = MappingDialogUnits(); units && !IsNoneRef(reference))
        units->RefToAddressText(reference, text);
    return text;
}

} // namespace

TTheCommsMappingConfig_Form::TTheCommsMappingConfig_Form(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("TheCommsMappingConfig_Form"));
    setWindowTitle(Caption);
    auto* column = new QVBoxLayout(this);
    SrcUnitName_Label = AddSourceUnitRow(this, column, 250);

    auto* lists = new QHBoxLayout;
    FailedUnit_GroupBox = NewNamedControl<QGroupBox>("FailedUnit_GroupBox", this, QStringLiteral("Failed Unit"));
    auto* failedColumn = new QVBoxLayout(FailedUnit_GroupBox);
    FailedUnit_ListView = NewNamedControl<TUnitRowsList>("FailedUnit_ListView", FailedUnit_GroupBox);
    FailedUnit_Edit = NewNamedControl<QLineEdit>("FailedUnit_Edit", FailedUnit_GroupBox);
    failedColumn->addWidget(FailedUnit_ListView);
    failedColumn->addWidget(FailedUnit_Edit);
    lists->addWidget(FailedUnit_GroupBox);

    DestIO_GroupBox = NewNamedControl<QGroupBox>("DestIO_GroupBox", this, QStringLiteral("Destination IO"));
    auto* destColumn = new QVBoxLayout(DestIO_GroupBox);
    DestIO_ListView = NewNamedControl<TLegacyRowsList>("DestIO_ListView", DestIO_GroupBox);
    DestIO_ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    DestIO_Edit = NewNamedControl<QLineEdit>("DestIO_Edit", DestIO_GroupBox);
    DestIO_Edit->setReadOnly(true);
    destColumn->addWidget(DestIO_ListView);
    destColumn->addWidget(DestIO_Edit);
    lists->addWidget(DestIO_GroupBox);
    column->addLayout(lists);

    Repeaters_GroupBox = NewRepeaterGroup(this, SandF_ComboBox);
    column->addWidget(Repeaters_GroupBox);

    // Hidden, but still in use: FormShow puts the mapping's name here and StoreChoice writes it
    // back, so the name survives an Apply and passes to a replacement or a copy.
    MappingName_Edit = NewNamedControl<QLineEdit>("MappingName_Edit", this);
    MappingName_Edit->hide();
    AutoName_CheckBox = NewNamedControl<QCheckBox>("AutoName_CheckBox", this, QStringLiteral("Auto Name"));
    AutoName_CheckBox->hide();

    OK_BitBtn = NewOKButton(this, QStringLiteral("Apply"));
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    // The slot closes the dialog with whatever FResult OK_BitBtnClick left, and a command that did
    // not run counts as Cancel. A refused Apply therefore closes the dialog too, after its
    // message.
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] {
        if (!ApplyInCommand([this] { OK_BitBtnClick(); }))
            FResult = mrCancel;
        done(FResult);
    });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Selection changes made by code raise this signal as well as the user's clicks. Without the
    // FLoading test, filling the form would overwrite the edit text and mark a change nobody made.
    connect(FailedUnit_ListView, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FLoading)
            FailedUnit_ListViewClick();
    });
    connect(DestIO_ListView, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FLoading)
            DestIO_ListViewClick();
    });
}

TTheCommsMappingConfig_Form::~TTheCommsMappingConfig_Form() = default;

// Gives the host's main mapping list when there is one, otherwise a private list filled on first
// use from the source unit's mappings. The reference depends on FSourceUnit, so call it after
// Prepare. Later calls return the private list as it stands, with any rows added since, until
// Prepare clears it.
ILegacyListView& TTheCommsMappingConfig_Form::MappingList()
{
    const auto& host = LegacyHost().MainMappingListView;
    if (ILegacyListView* view = host ? host() : nullptr)
        return *view;
    if (!FOwnRowsFilled) {
        FOwnRowsFilled = true;
        if (TMaps* maps = SourceMaps())
            maps->FillListView(FOwnRows);
    }
    return FOwnRows;
}

bool TTheCommsMappingConfig_Form::SourceIsGateway() const
{
    return IsGateway(FSourceUnit);
}

TMaps* TTheCommsMappingConfig_Form::SourceMaps() const
{
    return MapsOf(FSourceUnit);
}

// The way in for each mapping, whether the dialog is then shown or merely used to make copies, as
// RefreshCommsFailMappings does.
void TTheCommsMappingConfig_Form::Prepare(TMapping* mapping)
{
    // The rows of the dialog's own list are made again from the unit's list
    // at each showing: a mapping of the last showing may be gone by now.
    FOwnRows.Clear();
    FOwnRowsFilled = false;
    FMapping = mapping;
    FormShow();
}

// Resets the change flags, fills the lists, selects what the mapping holds and finally records
// that state as the baseline for later clicks. FLoading stays true throughout, so none of the
// selections made here counts as an edit. A null mapping gives empty fields and no source unit.
void TTheCommsMappingConfig_Form::FormShow()
{
    FLoading = true;
    FFailedUnitChanged = FDestinationChanged = false;
    FDestinationText.clear();
    FailedUnit_Edit->clear();
    FSourceUnit = FMapping ? FMapping->GetOwnerUnit() : nullptr;
    SrcUnitName_Label->setText(FSourceUnit ? FSourceUnit->GetUnitName() : QString());
    // A mapping of another kind is one just created for this dialog. It is edited in place, so the
    // handlers set no change flag for it and Apply never takes the replacing path. StoreChoice
    // sets the kind, so the next showing treats it as an existing mapping.
    FNewMapping = FMapping && FMapping->GetKind() != TMappingKind::CommsFail;
    TUnits* units = MappingDialogUnits();
    const bool gateway = SourceIsGateway();
    DestIO_GroupBox->setVisible(!gateway);
    DestIO_GroupBox->setEnabled(!gateway);
    Repeaters_GroupBox->setVisible(gateway);
    setWindowTitle(gateway ? GatewayCaption : Caption);
    if (gateway) {
        TUnitFillFilter filter;
        filter.Exclude = FSourceUnit;
        filter.NoUnitsWithoutOutputs = true;
        filter.IOMappingUnits = true;
        for (std::size_t i = 0; i < SandF_ComboBox.size(); ++i) {
            if (units)
                units->FillUnitCombo(*SandF_ComboBox[i], filter, true);
            // Combo boxes count from 0 and repeater positions from 1: SandF_ComboBox[0] shows
            // GetRepeater(1), and so on.
            SandF_ComboBox[i]->ShowReference(FMapping ? FMapping->GetRepeater(int(i) + 1) : QString());
        }
    }
    TUnitFillFilter failedFilter;
    failedFilter.Exclude = FSourceUnit;
    failedFilter.NoReceiveOnly = true;
    failedFilter.NoUnitsWithoutOutputs = true;
    failedFilter.IOMappingUnits = true;
    FailedUnit_ListView->Clear();
    if (units)
        units->FillUnitListView(*FailedUnit_ListView, failedFilter, true, true);
    MappingName_Edit->setText(FMapping ? FMapping->GetName() : QString());
    FailedUnit_ListView->SelectRow(-1);
    FailedUnit_Edit->setReadOnly(true);
    const QString failed = FMapping ? FMapping->GetDestinationUnitRef() : QString();
    // A hash reference holds a bare address rather than a known unit. It goes to the typed-address
    // row with the edit open for changes; ReadControls turns a text such as 12 back into "#12".
    if (IsHashRef(failed)) {
        FailedUnit_Edit->setText(HashRefToAddressText(failed));
        FailedUnit_Edit->setReadOnly(false);
        FailedUnit_ListView->SelectRow(UnknownUnitRow);
    } else if (failed == AllUnitsRef) {
        FailedUnit_ListView->SelectRow(AllUnitsRow);
        FailedUnit_Edit->setText(FailedUnit_ListView->item(AllUnitsRow)->text());
    } else if (units && IsIDRef(failed) && !IsNoneRef(failed)) {
        if (TUnit* unit = units->FindByID(failed)) {
            FailedUnit_ListView->SelectRow(FailedUnit_ListView->RowOfUnit(unit));
            FailedUnit_Edit->setText(unit->GetUnitName());
        }
    }
    DestIO_ListView->Clear();
    DestIO_Edit->clear();
    if (!gateway) {
        if (TInputOutputs* io = InputOutputsOf(FSourceUnit))
            io->FillDigitalAnalogueOutputsView(*DestIO_ListView);
        const QString destinationIO = FMapping ? FMapping->GetDestinationIOName() : QString();
        // An output stored as a bare address, such as "#40", shows as 40 and leaves no row
        // selected. ReadControls relies on that: with no row it reads the edit text and rebuilds
        // "#40", so an untouched output is stored unchanged.
        if (destinationIO.startsWith(QLatin1Char('#'))) {
            DestIO_Edit->setText(destinationIO.mid(1));
        } else if (TInputOutputs* io = FMapping ? InputOutputsOf(FSourceUnit) : nullptr) {
            const int number = FMapping->GetDestinationIONumber();
            TObjectBasic* output = nullptr;
            // The mapping keeps a type and a number, while the list is searched by object, so the
            // matching output is looked up first. The row is selected just when RowOfData finds
            // it; otherwise the edit stays empty.
            switch (FMapping->GetDestinationIOType()) {
            case TMappingIOType::DOT:
                output = io->FindDigitalOutput(TIOType::DOT, number);
                break;
            case TMappingIOType::AOT:
                output = io->FindAnalogueOutput(TIOType::AOT, number);
                break;
            case TMappingIOType::DIOOUTPUT:
                output = io->FindDioOutput(TIOType::DIOOUTPUT, number);
                break;
            default:
                break;
            }
            const int row = DestIO_ListView->RowOfData(output);
            if (row >= 0) {
                DestIO_ListView->SelectOnly(row);
                DestIO_Edit->setText(DestIO_ListView->Caption(row));
            }
        }
    }
    // Taken last, once all selections are made: the click handlers compare against this row and
    // this text to tell a real change from a repeated selection.
    FPreviousRow = FailedUnit_ListView->SelectedRow();
    FDestinationText = DestIO_Edit->text();
    FLoading = false;
}

// Keeps the edit in step with the selected row: open and empty for a typed address, locked and
// filled for the others. Moving to a different row also marks an existing mapping as changed, and
// that mark lasts until the next FormShow, even if the user goes back to the first row.
void TTheCommsMappingConfig_Form::FailedUnit_ListViewClick()
{
    const int row = FailedUnit_ListView->SelectedRow();
    if (row < 0)
        return;
    TUnit* unit = FailedUnit_ListView->RowUnit(row);
    if (row == UnknownUnitRow) {
        FailedUnit_Edit->setReadOnly(false);
        FailedUnit_Edit->clear();
    } else if (row == AllUnitsRow && !unit) {
        FailedUnit_Edit->setReadOnly(true);
        FailedUnit_Edit->setText(QStringLiteral("Any Unit"));
    } else if (unit) {
        FailedUnit_Edit->setReadOnly(true);
        FailedUnit_Edit->setText(unit->GetUnitName());
    }
    if (!FLoading && row != FPreviousRow) {
        if (!FNewMapping)
            FFailedUnitChanged = true;
        // On a gateway the path belongs to the failed unit, so picking another unit loads the path
        // the gateway already has for it instead of keeping the last unit's repeaters.
        if (SourceIsGateway() && unit)
            DisplayPreviousSFPath(unit);
    }
    FPreviousRow = row;
}

// Finds the gateway's remote entry for the unit and shows its four SANDF fields in order. Without
// an entry the four boxes are set to "-1", so no path of the unit chosen before is left behind.
void TTheCommsMappingConfig_Form::DisplayPreviousSFPath(TUnit* failedUnit)
{
    TMaps240c* gateway = TMaps240c::Of(FSourceUnit);
    const TRmt240c* remote = gateway && failedUnit ? gateway->FindRemoteByAddress(failedUnit->GetUnitID()) : nullptr;
    const TRmts240cRecord row = remote ? remote->Row() : TRmts240cRecord{};
    const std::array<QString, 4> path = {row.SANDF1, row.SANDF2, row.SANDF3, row.SANDF4};
    for (std::size_t i = 0; i < path.size(); ++i)
        SandF_ComboBox[i]->ShowReference(remote ? path[i] : QStringLiteral("-1"));
}

// The text is compared with the one FormShow recorded, so selecting the original output first
// marks nothing. As with the failed unit, a mark once set stays until the next FormShow.
void TTheCommsMappingConfig_Form::DestIO_ListViewClick()
{
    const int row = DestIO_ListView->FirstSelectedRow();
    if (row < 0)
        return;
    DestIO_Edit->setText(DestIO_ListView->Caption(row));
    if (!FLoading && DestIO_Edit->text() != FDestinationText && !FNewMapping)
        FDestinationChanged = true;
}

// Adds a mapping to the source unit and a row to the view, then takes the last item as the new
// one, which holds as long as new mappings are appended. FMapping moves to it, so the code that
// follows in OK_BitBtnClick stores into the new mapping. Returns null, with FMapping untouched,
// when there is no source unit or map list.
TMap* TTheCommsMappingConfig_Form::AddMappingToList()
{
    TMaps* maps = SourceMaps();
    if (!maps || !FSourceUnit)
        return nullptr;
    ILegacyListView& view = MappingList();
    maps->AddNewMappingToView(view, FSourceUnit->GetUnitID());
    TMap* mapping = maps->Item(maps->Count() - 1);
    FMapping = mapping;
    return mapping;
}

// Turns the controls into a TChoice without touching the mapping. An empty return means success;
// other text is the refusal to show. With no failed unit row selected, the mapping's own reference
// is kept.
QString TTheCommsMappingConfig_Form::ReadControls(TChoice& choice) const
{
    const QString invalidAddress = QStringLiteral("Invalid Destination Address.");
    choice = {};
    choice.FailedRef = FMapping ? FMapping->GetDestinationUnitRef() : QString();
    const int failedRow = FailedUnit_ListView->SelectedRow();
    if (failedRow == UnknownUnitRow) {
        int number = 0;
        if (!IsIntegerText(FailedUnit_Edit->text(), &number))
            return invalidAddress;
        // The number is written afresh from the parsed value, so the reference does not carry over
        // the user's own spelling of it.
        choice.FailedRef = QLatin1Char('#') + QString::number(number);
    } else if (failedRow == AllUnitsRow && !FailedUnit_ListView->RowUnit(failedRow)) {
        choice.FailedRef = AllUnitsRef;
    } else if (const TUnit* unit = FailedUnit_ListView->RowUnit(failedRow)) {
        choice.FailedRef = unit->GetUnitID();
    }
    // A gateway mapping has no destination output, so the checks below would refuse it for an
    // empty field the user cannot see.
    if (SourceIsGateway())
        return {};
    const int row = DestIO_ListView->FirstSelectedRow();
    // A selected row yields a type and number as well as a name; a bare address yields just the
    // "#" text and leaves OutputType as the reset above set it. StoreChoice uses that difference
    // to pick the setter.
    if (row >= 0) {
        if (!OutputRowIO(DestIO_ListView->RowData(row), false, choice.OutputType, choice.OutputNumber))
            return QStringLiteral("No Destination IO was selected!  Mapping not correctly saved.");
        choice.DestinationIO = TMapping::BuildIOName(choice.OutputType, choice.OutputNumber);
        return {};
    }
    int number = 0;
    if (!IsIntegerText(DestIO_Edit->text(), &number))
        return invalidAddress;
    choice.DestinationIO = QLatin1Char('#') + QString::number(number);
    return {};
}

// Writes a checked choice into the mapping. FSourceUnit must not be null here, which both callers
// test first. The failed unit goes in as the destination unit, and the source IO is NONE with -1
// because the trigger is the failure, not an input. Repeaters are left alone; the gateway branch
// of Apply sets them itself.
void TTheCommsMappingConfig_Form::StoreChoice(TMapping& mapping, const TChoice& choice)
{
    mapping.SetKind(TMappingKind::CommsFail);
    mapping.SetName(MappingName_Edit->text());
    mapping.SetSourceUnit(FSourceUnit->GetUnitID());
    mapping.SetSourceIO(TMappingIOType::NONE, -1, false);
    mapping.SetDestinationUnit(choice.FailedRef);
    if (SourceIsGateway())
        return;
    if (choice.OutputType != TMappingIOType::NONE)
        mapping.SetDestinationIOByType(choice.OutputType, choice.OutputNumber, false);
    else
        mapping.SetDestinationIO(choice.DestinationIO);
}

// Checks, then stores, in one of three ways: a gateway mapping in place with its repeaters, an
// existing mapping replaced by a new one when its failed unit or output changed, or any other
// mapping in place. FResult carries the outcome to the button's slot.
void TTheCommsMappingConfig_Form::OK_BitBtnClick()
{
    FResult = mrOk;
    if (!FMapping || !FSourceUnit)
        return;
    // Everything Apply would store is checked before anything changes: a
    // refused Apply leaves a mapping that stood as it was (and its row), and
    // a new one as its caller made it, to go on Cancel.
    TChoice choice;
    if (const QString refusal = ReadControls(choice); !refusal.isEmpty()) {
        FResult = mrCancel;
        ShowMappingError(refusal);
        return;
    }
    // This branch stores the choice and still leaves mrCancel, so the dialog's result does not
    // tell a caller that nothing was changed. It also returns before the route check, the list row
    // and the copies, which belong to the other kind of source unit.
    if (SourceIsGateway()) {
        StoreChoice(*FMapping, choice);
        for (int position = 1; position <= 4; ++position)
            FMapping->SetRepeater(position, SandF_ComboBox[std::size_t(position - 1)]->ReadReference());
        if (auto* gatewayMapping = TMap240c::AsMap240c(FMapping))
            gatewayMapping->RequestCommsFailPoll();
        FResult = mrCancel;
        return;
    }
    TMaps* maps = SourceMaps();
    // A mapping that is not a TMap gives null here: it is stored without a route check and gets
    // neither a row nor copies.
    const auto* map = dynamic_cast<const TMap*>(FMapping);
    // A changed failed unit or output replaces a mapping that stood: a new
    // one, whose path is empty, takes the route.
    const bool replacing = maps && map && !FNewMapping && (FFailedUnitChanged || FDestinationChanged);
    if (maps && map) {
        std::array<QString, 5> repeaters;
        for (int position = 1; !replacing && position <= 5; ++position)
            repeaters[std::size_t(position - 1)] = map->GetRepeater(position);
        if (RouteTaken(*maps, choice.FailedRef, choice.DestinationIO, repeaters, map, replacing)) {
            FResult = mrCancel;
            ShowMappingInformation(QStringLiteral("The specified mapping already exists."));
            return;
        }
    }
    // The order matters: the old mapping goes, the view is refilled without it, and then the new
    // one is added as the last item. Until AddMappingToList returns, FMapping still points at the
    // deleted mapping, and map does so afterwards as well, so neither may be read in between.
    if (replacing) {
        maps->DeleteMappingByID(FMapping->GetID());
        maps->FillListView(MappingList());
        AddMappingToList();
    }
    StoreChoice(*FMapping, choice);
    if (!dynamic_cast<TMap*>(FMapping))
        return;
    FMapping->UpdateListRow(MappingList());
    // Runs after the mapping is complete, because the copies are worked out from its stored unit
    // reference, output and repeaters.
    PropagateCommsFail(FMapping);
}

// Walks through the mappings on this route until the search finds no more. A match blocks the
// route only if it is a CommsFail mapping other than own and, when own is being replaced, not one
// of its twins, which are counted as leaving with it. So a route held by own and a Startup mapping
// is still free.
bool TTheCommsMappingConfig_Form::RouteTaken(const TMaps& maps, const QString& failedRef, const QString& destinationIO,
                                             const std::array<QString, 5>& repeaters, const TMap* own, bool replaced)
{
    const std::vector<TMap*> going = replaced && own ? maps.CommsFailTwins(own) : std::vector<TMap*>{};
    for (int index = 0;; ++index) {
        const TMap* other = maps.FindByRouteFrom(failedRef, destinationIO, repeaters, index);
        if (!other)
            return false;
        if (other != own && other->GetKind() == TMappingKind::CommsFail &&
            std::find(going.begin(), going.end(), other) == going.end())
            return true;
    }
}

// Asks whether the mapping could name failedRef instead of its present unit, with its output and
// repeaters unchanged. The mapping itself never counts as the obstacle. Without a map list there
// is nothing to clash with, so the answer is true.
bool TTheCommsMappingConfig_Form::CommsFailRouteIsUnique(TMapping* mapping, const QString& failedRef) const
{
    const TMaps* maps = mapping ? MapsOf(mapping->GetOwnerUnit()) : nullptr;
    if (!maps)
        return true;
    std::array<QString, 5> repeaters;
    for (int position = 1; position <= 5; ++position)
        repeaters[std::size_t(position - 1)] = mapping->GetRepeater(position);
    return !RouteTaken(*maps, failedRef, mapping->GetDestinationIOName(), repeaters, dynamic_cast<const TMap*>(mapping),
                       false);
}

// Makes one more mapping for each further address at which the failed unit is known, so that a
// failure seen at any of those addresses is covered. It gathers the addresses, then lets
// MakeCopyFor build each copy from the form's controls, which must therefore show this mapping.
// FPropagating blocks a nested run.
void TTheCommsMappingConfig_Form::PropagateCommsFail(TMapping* mapping)
{
    if (FPropagating || !mapping)
        return;
    const QString failedRef = mapping->GetDestinationUnitRef();
    if (failedRef == AllUnitsRef)
        return;
    TUnits* units = MappingDialogUnits();
    TMaps* maps = MapsOf(mapping->GetOwnerUnit());
    if (!units || !maps)
        return;
    TUnit* failed = units->FindByRef(failedRef);
    const QString failedAddress = AddressTextOfRef(failedRef);
    // The further addresses first: the copies change the list.
    QStringList addresses;
    // Keeps an address once, and never the one the mapping already has. With a failed address of
    // 12, the candidates 12, 40, 40 and -1 leave just 40.
    const auto consider = [&](const QString& address) {
        if (address != QLatin1String("-1") && !address.isEmpty() && address != failedAddress &&
            !addresses.contains(address))
            addresses.append(address);
    };
    if (failed && IsGateway(failed)) {
        const TMaps240c* gateway = TMaps240c::Of(failed);
        // The route is described from the gateway's side: its own unit ID as both local and
        // gateway address, the mapping's source unit as the remote, and the mapping's first four
        // repeaters as the path. Each matching entry contributes its T240CADDR as a candidate.
        TRmts240cRecord route;
        route.LOCALADDR = route.T240CADDR = failed->GetUnitID();
        route.REMOTEADDR = mapping->GetSourceUnitRef();
        route.SANDF1 = mapping->GetRepeater(1);
        route.SANDF2 = mapping->GetRepeater(2);
        route.SANDF3 = mapping->GetRepeater(3);
        route.SANDF4 = mapping->GetRepeater(4);
        for (int index = 0; gateway->FindRemoteMatching(route, false, index); ++index)
            consider(AddressTextOfRef(gateway->Remote(index)->Row().T240CADDR));
        int index = 0;
        if (!gateway->FindRemoteMatching(route, true, index))
            consider(failed->GetAddressText());
    } else if (failed) {
        // An ordinary unit's further addresses are learnt from the source unit's other mappings to
        // it. If the unit is at 12 and another mapping writes to an output at 13, then 13 becomes
        // a candidate. Startup mappings are read by their unit reference instead of an output
        // address.
        for (int i = 0; i < maps->Count(); ++i) {
            const TMap* other = maps->Item(i);
            if (units->FindByRef(other->GetDestinationUnitRef()) != failed)
                continue;
            if (other->GetKind() == TMappingKind::Startup)
                consider(AddressTextOfRef(other->GetDestinationUnitRef()));
            else
                consider(other->GetDestinationOutputAddress());
        }
    }
    if (addresses.isEmpty())
        return;
    FPropagating = true;
    // MakeCopyFor moves FMapping to each copy it makes. Putting the original back leaves the form
    // on the mapping the user was editing.
    TMapping* original = FMapping;
    for (const QString& address : addresses)
        if (CommsFailRouteIsUnique(mapping, QLatin1Char('#') + address))
            MakeCopyFor(address);
    FPropagating = false;
    FMapping = original ? original : FMapping;
}

void TTheCommsMappingConfig_Form::MakeCopyFor(const QString& addressText)
{
    // The copy is the last mapping of the list: Apply gives it the row a
    // rebuild of the whole list would give it (none for a twin of a mapping
    // already shown), so the list is never rebuilt per copy.
    TMaps* maps = SourceMaps();
    if (!maps || !FSourceUnit)
        return;
    // FLoading keeps the row's click handler from running, which could clear the edit and mark the
    // failed unit as changed. The output controls are not touched, so the copy drives the same
    // output as the mapping shown.
    FLoading = true;
    FailedUnit_ListView->SelectRow(UnknownUnitRow);
    FailedUnit_Edit->setText(addressText);
    FLoading = false;
    // Made only when Apply keeps it: a copy Apply refused would be a mapping
    // nobody asked for, and nothing is shown to anyone here.
    TChoice choice;
    if (!ReadControls(choice).isEmpty() ||
        RouteTaken(*maps, choice.FailedRef, choice.DestinationIO, {}, nullptr, false))
        return;
    FMapping = maps->AddNewMapping(maps->Count(), FSourceUnit->GetUnitID());
    StoreChoice(*FMapping, choice);
    FMapping->UpdateListRow(MappingList());
}

// Call this when a mapping to a unit may have brought a new address for it. It finds the CommsFail
// mappings of the same source unit that watch that destination and makes the copies they now lack.
// It does nothing if the mapping is not a TMap or its destination unit is not found.
void RefreshCommsFailMappings(TMapping* mapping)
{
    auto* map = dynamic_cast<TMap*>(mapping);
    TMaps* maps = map ? MapsOf(map->GetOwnerUnit()) : nullptr;
    TUnits* units = MappingDialogUnits();
    if (!maps || !units)
        return;
    const TUnit* destination = units->FindByRef(map->GetDestinationUnitRef());
    if (!destination)
        return;
    TTheCommsMappingConfig_Form& form = *TheCommsMappingConfig_Form();
    // Collected before any work starts, because PropagateCommsFail appends to the list being
    // walked, and the fresh copies would otherwise be taken as dependants too.
    QList<TMap*> dependants;
    for (int i = 0; i < maps->Count(); ++i) {
        TMap* other = maps->Item(i);
        if (other->GetKind() == TMappingKind::CommsFail &&
            units->FindByRef(other->GetDestinationUnitRef()) == destination)
            dependants.append(other);
    }
    for (TMap* other : dependants) {
        // Loads the form with this mapping first, since the copies are read from its controls and
        // MappingList depends on its source unit. A mapping without a row in the list is then
        // passed over.
        form.Prepare(other);
        if (TMappings::FindListItem(form.MappingList(), other) < 0)
            continue;
        form.PropagateCommsFail(other);
    }
}
