/*
 * Shows I/O settings of the selected node's parent unit as lists of rows, one page per group of
 * settings, and stores the edits made to the selected rows. The shared base holds the unit in
 * FUnit and the lists in FLists, and clears the lists when the unit sends notice that it goes or
 * has changed. Showing a page clears its lists, takes the unit, then fills them from that unit.
 * Edits run inside RunProjectChange, which reads the project again after a failed write; row
 * numbers and row data taken before that must not be used afterwards.
 */
#include "app/pages/LegacyIOPages.h"

#include "app/legacy/LegacyIODialogs.h"
#include "app/shell/MainWindow.h"
#include "devices/gateway240/Unit240C.h"
#include "foundation/services/Prompt.h"
#include "gateways/images/SensConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/PulsedIO.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The dialog on the list's selected rows: shown for the first row; unless
// cancelled, its OK handler runs for every further row without showing, so
// the entries apply to each. Then, with a unit, the list is filled again and
// the first of the rows selected and scrolled into view. Every row takes
// the entries, or none: a write that fails puts the project back and reads
// it again (the page then shows the project read again).
template <class TForm, class TSetRow, class TRefill>
void EditSelectedRows(TLegacyListPage& page, TRowListView* list, TForm& form, TSetRow setRow, TRefill refill)
{
    TRowListModel& model = *list->Model();
    // The selection is copied before the dialog opens, because the refill at the end rebuilds the
    // model and the first row has to be found again by its number.
    const QList<int> rows = model.SelectedRows();
    if (rows.isEmpty())
        return;
    const int first = rows.first();
    TUnit* unit = page.Unit();
    // Comparing this count before and after the change tells whether the project was read again
    // while the dialog or the writes ran.
    const int readAgain = ProjectReadAgainCount();
    RunProjectChange(unit ? unit->GetProject() : nullptr, [&] {
        // Multiple is set before the first row is handed over, so the dialog already knows that
        // its entries will go to several rows.
        form.Multiple = rows.size() >= 2;
        setRow(first);
        // Cancel leaves before the loop, so no further row is touched. It returns true like the
        // normal end, as cancelling is not a failed change.
        if (form.ShowModal() == mrCancel)
            return true;
        // With rows 2, 4 and 7 selected, the dialog is shown for row 2 only. Rows 4 and 7 are then
        // set in turn and the same OK handler is run on each, with the entries still in the form.
        for (int row : rows.mid(1)) {
            setRow(row);
            form.OK_BitBtnClick();
        }
        return true;
    });
    // After a new read the page has its own fresh rows, and the unit may be gone altogether. In
    // both cases the old row number means nothing, so the list is left alone.
    if (ProjectReadAgainCount() != readAgain || !page.Unit())
        return;
    refill();
    model.SelectAndShow(first);
}

// A unit counts as a gateway here when its maps are 240C maps, whatever its type name says. The
// pages use this to choose captions, and GatewayMapsOf makes the same test to choose the source of
// the rows.
bool IsGatewayUnit(const TUnit* unit)
{
    return unit && TMaps240c::AsMaps240c(unit->GetMaps());
}

TMaps240c* GatewayMapsOf(const TUnit* unit)
{
    return unit ? TMaps240c::AsMaps240c(unit->GetMaps()) : nullptr;
}

// A column of a list and the row of buttons under it.
QVBoxLayout* NewColumn(QWidget* content)
{
    auto* column = new QVBoxLayout(content);
    return column;
}

QHBoxLayout* ButtonRow(QVBoxLayout* column, std::initializer_list<QPushButton*> buttons)
{
    // The row layout is made without a parent and gets its owner when it is added to the column.
    // The stretch after the last button keeps the buttons at the left at their natural width.
    auto* row = new QHBoxLayout;
    for (QPushButton* button : buttons)
        row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

QWidget* NewContent()
{
    // The widget has no parent yet. Each page constructor fills it and then passes it to
    // SetContent.
    auto* content = new QWidget;
    content->setMinimumWidth(480);
    return content;
}

// "Unit Type:" and the unit's type name.
void AddTypeRow(QVBoxLayout* column, QWidget* content, QLabel* label)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Unit Type:"), content));
    row->addWidget(label, 1);
    column->addLayout(row);
}

} // namespace

// ---- TLegacyListPage --------------------------------------------------------------------------

TLegacyListPage::TLegacyListPage(TPageHost& host, const QString& sheetName, const QString& scrollBoxName,
                                 QWidget* parent)
    : TPage(host, sheetName, scrollBoxName, parent)
{
    // The rows carry pointers to objects, which the edit handlers pass to dialogs or cast. They
    // are dropped as soon as the unit announces that it goes, so that no click can reach an object
    // that went with it.
    FUnit.OnGoing = [this](TUnit&, const TUnitGoingNotice&) {
        for (TRowListView* list : FLists)
            list->Model()->Clear();
    };
    // The lists are emptied at once, but filled again only later, through ReadRowsAgainLater. The
    // unit may go in between, which is why the delayed call asks for Unit() again instead of using
    // the one from the notice.
    FUnit.OnOthersChanged = [this](TUnit&) {
        for (TRowListView* list : FLists)
            list->Model()->Clear();
        ReadRowsAgainLater([this] {
            if (Unit())
                ReadRows();
        });
    };
}

void TLegacyListPage::ReleaseNode()
{
    // The page stops holding its unit before the base class releases the node. From here Unit()
    // gives nullptr, and the fill methods and handlers have to cope with that.
    FUnit = nullptr;
    TPage::ReleaseNode();
}

TUnit* TLegacyListPage::Unit() const
{
    return FUnit.Get();
}

TUnit* TLegacyListPage::TakeSelectedParentUnit()
{
    // The unit is kept in FUnit, so the notices set up in the constructor now concern this unit.
    // The result is nullptr when no parent unit is selected, and each ShowForNode then stops with
    // its lists empty.
    FUnit = Window().SelectedParentUnit();
    return FUnit.Get();
}

void TLegacyListPage::SetCaptions(TRowListView* list, const QStringList& captions)
{
    for (int column = 0; column < list->Model()->ColumnCount(); ++column) {
        list->Model()->SetColumnCaption(column, captions.value(column));
        // QStringList::value gives an empty string past the end of the list, so columns without a
        // caption are hidden. With two captions, columns 0 and 1 stay visible and those from 2 on
        // disappear. Column 0 is shown even when its caption is empty.
        list->setColumnHidden(column, column > 0 && captions.value(column).isEmpty());
    }
}

TRowListView* TLegacyListPage::NewList(QWidget* parent, const char* name, const QStringList& captions)
{
    auto* list = new TRowListView(parent);
    SetCaptions(list, captions);
    list->setObjectName(QLatin1String(name));
    // Several rows can be selected by default, which is what EditSelectedRows works on. A page
    // that edits a single row has to change the mode after this call.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumHeight(220);
    // Being in FLists is what gets a list cleared when the unit goes or changes. A list made
    // without NewList would keep its old rows.
    FLists.append(list);
    return list;
}

QPushButton* TLegacyListPage::NewButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QLabel* TLegacyListPage::NewUnitTypeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// ---- Update times -------------------------------------------------------------------------------

TUpdateTimesPage::TUpdateTimesPage(TPageHost& host, QWidget* parent)
    : TLegacyListPage(host, QStringLiteral("TabSheet_UpdateTimes"), QStringLiteral("UpdateTimes_ScrollBox"), parent)
{
    QWidget* content = NewContent();
    QVBoxLayout* column = NewColumn(content);
    UPdtUnitType_Label = NewUnitTypeLabel(content, "UPdtUnitType_Label");
    AddTypeRow(column, content, UPdtUnitType_Label);
    UpdateTimes_ListView =
        NewList(content, "UpdateTimes_ListView", {QStringLiteral("I/O"), QStringLiteral("Update Time")});
    column->addWidget(UpdateTimes_ListView, 1);
    EditUpdateTime_BitBtn = NewButton(content, "EditUpdateTime_BitBtn", QStringLiteral("Edit UpdateTime"));
    ButtonRow(column, {EditUpdateTime_BitBtn});
    SetContent(content);
    // The button and a double click on the list share one handler. It does nothing when no row is
    // selected.
    connect(EditUpdateTime_BitBtn, &QPushButton::clicked, this, [this] { EditUpdateTime_BitBtnClick(); });
    connect(UpdateTimes_ListView, &QAbstractItemView::doubleClicked, this, [this] { EditUpdateTime_BitBtnClick(); });
}

void TUpdateTimesPage::ReadRows()
{
    Fill();
}

void TUpdateTimesPage::ShowForNode(TTreeNode*)
{
    ShowOwnScrollBox();
    // The list is cleared before the unit is looked up, so a selection without a unit shows an
    // empty list and not the rows of the unit before.
    UpdateTimes_ListView->Model()->Clear();
    TUnit* unit = TakeSelectedParentUnit();
    if (!unit)
        return;
    UPdtUnitType_Label->setText(unit->GetTypeName());
    // The same page serves gateways and other units in turn, so the captions are set on every
    // showing and not just once in the constructor.
    if (IsGatewayUnit(unit))
        SetCaptions(UpdateTimes_ListView, {QStringLiteral("I/O Register"), QStringLiteral("Update Time")});
    else
        SetCaptions(UpdateTimes_ListView, {QStringLiteral("I/O"), QStringLiteral("Update Time")});
    Fill();
}

void TUpdateTimesPage::Fill()
{
    TUnit* unit = Unit();
    if (!unit)
        return;
    TRowListModel& model = *UpdateTimes_ListView->Model();
    // The directions are crossed between the two kinds of unit: a gateway lists the times of its
    // outputs here, another unit the update times of its inputs. The reset times page has it the
    // other way round.
    if (TMaps240c* maps = GatewayMapsOf(unit))
        maps->FillOutputTimesView(model);
    else if (TInputOutputs* io = InputOutputsOf(unit))
        io->FillInputUpdateTimesView(model);
}

void TUpdateTimesPage::EditUpdateTime_BitBtnClick()
{
    TTheUpdatetimesForm form(window());
    TRowListModel& model = *UpdateTimes_ListView->Model();
    // The first lambda runs once for each selected row and gives the form that row's data and
    // caption. The second fills the list again, so that it shows the values now stored.
    EditSelectedRows(
        *this, UpdateTimes_ListView, form, [&](int row) { form.SetRow(model.RowData(row), model.Caption(row)); },
        [this] { Fill(); });
}

// ---- Reset times --------------------------------------------------------------------------------

TResetTimesPage::TResetTimesPage(TPageHost& host, QWidget* parent)
    : TLegacyListPage(host, QStringLiteral("TabSheet_DropTimes"), QStringLiteral("DropTimes_ScrollBox"), parent)
{
    QWidget* content = NewContent();
    QVBoxLayout* column = NewColumn(content);
    DrpUnitType_Label = NewUnitTypeLabel(content, "DrpUnitType_Label");
    AddTypeRow(column, content, DrpUnitType_Label);
    DropTime_GroupBox = new QGroupBox(QStringLiteral("Output Reset Times"), content);
    DropTime_GroupBox->setObjectName(QStringLiteral("DropTime_GroupBox"));
    auto* group = new QVBoxLayout(DropTime_GroupBox);
    CommsFailReset_CheckBox = new QCheckBox(QStringLiteral("Reset Registers on Comm's Fail"), DropTime_GroupBox);
    CommsFailReset_CheckBox->setObjectName(QStringLiteral("CommsFailReset_CheckBox"));
    // The box stays hidden until ShowForNode finds a 240G gateway, since the flag is kept in that
    // gateway's sensitivity image.
    CommsFailReset_CheckBox->setVisible(false);
    group->addWidget(CommsFailReset_CheckBox);
    DropTime_ListView =
        NewList(DropTime_GroupBox, "DropTime_ListView", {QStringLiteral("Output"), QStringLiteral("Reset Time")});
    group->addWidget(DropTime_ListView, 1);
    column->addWidget(DropTime_GroupBox, 1);
    EditDropTime_BitBtn = NewButton(content, "EditDropTime_BitBtn", QStringLiteral("Edit Reset Time"));
    ButtonRow(column, {EditDropTime_BitBtn});
    SetContent(content);
    connect(EditDropTime_BitBtn, &QPushButton::clicked, this, [this] { EditDropTime_BitBtnClick(); });
    connect(DropTime_ListView, &QAbstractItemView::doubleClicked, this, [this] { EditDropTime_BitBtnClick(); });
    // The clicked signal comes only from the user. ShowForNode also calls setChecked, and with the
    // toggled signal merely showing the page could store the flag.
    connect(CommsFailReset_CheckBox, &QCheckBox::clicked, this, [this] { CommsFailReset_CheckBoxClick(); });
}

template <class F> void TResetTimesPage::WithSensitivityImage(F call)
{
    TUnit* unit = Unit();
    // The call is skipped without a message unless the unit is a 240G gateway and its sensitivity
    // image is a TSensConfig.
    auto* gateway = unit && unit->Is240G() ? dynamic_cast<TUnit240G*>(unit) : nullptr;
    auto* image = gateway ? dynamic_cast<TSensConfig*>(gateway->GetSensitivityImage()) : nullptr;
    if (!image)
        return;
    // The page installed before answers the images again afterwards.
    struct TInstalled
    {
        // The installed page is static, shared by the images. This object must exist before
        // SetPage(this) below, or it would remember this page instead of the earlier one. Its
        // destructor puts the earlier page back even when the call throws.
        IUserConfigPage* Page = TUserConfig::GetPage();
        ~TInstalled() { TUserConfig::SetPage(Page); }
    } installed;
    TUserConfig::SetPage(this);
    call(*image);
}

void TResetTimesPage::ReadRows()
{
    Fill();
}

void TResetTimesPage::ShowForNode(TTreeNode*)
{
    ShowOwnScrollBox();
    // The box is hidden before the unit is known, so it does not stay visible from a 240G gateway
    // when another unit, or none, is shown next.
    CommsFailReset_CheckBox->setVisible(false);
    DropTime_ListView->Model()->Clear();
    TUnit* unit = TakeSelectedParentUnit();
    if (!unit)
        return;
    DrpUnitType_Label->setText(unit->GetTypeName());
    const bool gateway = IsGatewayUnit(unit);
    EditDropTime_BitBtn->setText(gateway ? QStringLiteral("Edit Comms Fail Time") : QStringLiteral("Edit Reset Time"));
    DropTime_GroupBox->setTitle(gateway ? QStringLiteral("Comm's Fail Times") : QStringLiteral("Output Reset Times"));
    if (gateway && unit->Is240G()) {
        // The controls start from their defaults, so a value from the unit shown before cannot
        // remain. The image then fills them through this page, and the check box is set from the
        // result; without an image it shows the default.
        FControls = TGatewayPageControls();
        WithSensitivityImage([](TSensConfig& image) { image.ShowCommsFailReset(); });
        CommsFailReset_CheckBox->setChecked(FControls.Sensitivity.CommsFailReset);
        CommsFailReset_CheckBox->setVisible(true);
    }
    SetCaptions(DropTime_ListView, gateway
                                       ? QStringList{QStringLiteral("I/O Register"), QStringLiteral("Comms Fail Time")}
                                       : QStringList{QStringLiteral("Output"), QStringLiteral("Reset Time")});
    Fill();
}

void TResetTimesPage::Fill()
{
    TUnit* unit = Unit();
    if (!unit)
        return;
    TRowListModel& model = *DropTime_ListView->Model();
    // For a gateway these are the times of its inputs, for another unit the reset times of its
    // outputs, which matches the captions chosen in ShowForNode.
    if (TMaps240c* maps = GatewayMapsOf(unit))
        maps->FillInputTimesView(model);
    else if (TInputOutputs* io = InputOutputsOf(unit))
        io->FillOutputResetTimesView(model);
}

void TResetTimesPage::CommsFailReset_CheckBoxClick()
{
    TUnit* unit = Unit();
    if (!unit)
        return;
    // The box's state goes into FControls first, because the image works on the page's controls
    // and not on the check box itself.
    FControls.Sensitivity.CommsFailReset = CommsFailReset_CheckBox->isChecked();
    // The flag is stored as a command of its own: a failed store puts the
    // project back and reads it again (this page with it), and the box
    // shows what the image holds.
    RunProjectChange(unit->GetProject(), [this] {
        WithSensitivityImage([](TSensConfig& image) { image.ApplyCommsFailReset(); });
        return true;
    });
}

void TResetTimesPage::EditDropTime_BitBtnClick()
{
    TTheUpdatetimesForm form(window());
    TRowListModel& model = *DropTime_ListView->Model();
    // One dialog serves both update and reset times. It learns what it edits from the row data and
    // the caption, which are handed over anew for each selected row.
    EditSelectedRows(
        *this, DropTime_ListView, form, [&](int row) { form.SetRow(model.RowData(row), model.Caption(row)); },
        [this] { Fill(); });
}

// ---- Sensitivities ------------------------------------------------------------------------------

TSensitivitiesPage::TSensitivitiesPage(TPageHost& host, QWidget* parent)
    : TLegacyListPage(host, QStringLiteral("TabSheet_Sensitivities"), QStringLiteral("Sensitivities_ScrollBox"), parent)
{
    QWidget* content = NewContent();
    QVBoxLayout* column = NewColumn(content);
    SensUnitType_Label = NewUnitTypeLabel(content, "SensUnitType_Label");
    AddTypeRow(column, content, SensUnitType_Label);
    Sens_ListView = NewList(content, "Sens_ListView", {QStringLiteral("Input"), QStringLiteral("Sensitivity")});
    column->addWidget(Sens_ListView, 1);
    EditSens_BitBtn = NewButton(content, "EditSens_BitBtn", QStringLiteral("Edit Sensitivity"));
    ButtonRow(column, {EditSens_BitBtn});
    SetContent(content);
    connect(EditSens_BitBtn, &QPushButton::clicked, this, [this] { EditSens_BitBtnClick(); });
    connect(Sens_ListView, &QAbstractItemView::doubleClicked, this, [this] { EditSens_BitBtnClick(); });
}

void TSensitivitiesPage::ReadRows()
{
    Fill();
}

void TSensitivitiesPage::ShowForNode(TTreeNode*)
{
    ShowOwnScrollBox();
    // The order is the same as on the other pages: clear, take the unit, then fill. Fill reads the
    // unit from FUnit, so it must not run before TakeSelectedParentUnit.
    Sens_ListView->Model()->Clear();
    TUnit* unit = TakeSelectedParentUnit();
    if (!unit)
        return;
    SensUnitType_Label->setText(unit->GetTypeName());
    Fill();
}

void TSensitivitiesPage::Fill()
{
    // Without input/outputs nothing is filled, and after ShowForNode the list is then simply
    // empty.
    if (TInputOutputs* io = InputOutputsOf(Unit()))
        io->FillSensitivitiesView(*Sens_ListView->Model());
}

void TSensitivitiesPage::EditSens_BitBtnClick()
{
    TTheSensConfig_Form form(window());
    TRowListModel& model = *Sens_ListView->Model();
    // This form takes the row data alone, without the caption that the times form also needs.
    EditSelectedRows(
        *this, Sens_ListView, form, [&](int row) { form.SetRow(model.RowData(row)); }, [this] { Fill(); });
}

// ---- Set points ---------------------------------------------------------------------------------

TSetpointsPage::TSetpointsPage(TPageHost& host, QWidget* parent)
    : TLegacyListPage(host, QStringLiteral("TabSheet_Setpoints"), QStringLiteral("Setpoints_ScrollBox"), parent)
{
    QWidget* content = NewContent();
    QVBoxLayout* column = NewColumn(content);
    SetPointType_Label = NewUnitTypeLabel(content, "SetPointType_Label");
    AddTypeRow(column, content, SetPointType_Label);
    Setpoints_ListView = NewList(content, "Setpoints_ListView",
                                 {QStringLiteral("Setpoint"), QStringLiteral("Low"), QStringLiteral("High")});
    column->addWidget(Setpoints_ListView, 1);
    EditSetpoint_BitBtn = NewButton(content, "EditSetpoint_BitBtn", QStringLiteral("Edit Setpoint"));
    ButtonRow(column, {EditSetpoint_BitBtn});
    SetContent(content);
    connect(EditSetpoint_BitBtn, &QPushButton::clicked, this, [this] { EditSetpoint_BitBtnClick(); });
    connect(Setpoints_ListView, &QAbstractItemView::doubleClicked, this, [this] { EditSetpoint_BitBtnClick(); });
}

void TSetpointsPage::ReadRows()
{
    Fill();
}

void TSetpointsPage::ShowForNode(TTreeNode*)
{
    ShowOwnScrollBox();
    Setpoints_ListView->Model()->Clear();
    TUnit* unit = TakeSelectedParentUnit();
    if (!unit)
        return;
    SetPointType_Label->setText(unit->GetTypeName());
    Fill();
}

void TSetpointsPage::Fill()
{
    // The unit fills this list itself, with no choice between gateway maps and input/outputs as on
    // the times pages.
    if (TUnit* unit = Unit())
        unit->FillIOListView(*Setpoints_ListView->Model());
}

void TSetpointsPage::EditSetpoint_BitBtnClick()
{
    // Every selected set point takes the edit, or none: a write that fails
    // puts the project back and reads it again.
    if (TUnit* unit = Unit())
        RunProjectChange(unit->GetProject(), [&] {
            // The unit gets the whole list model and deals with the selected rows itself, so this
            // page does not go through EditSelectedRows.
            unit->EditSelectedIO(*Setpoints_ListView->Model());
            return true;
        });
}

// ---- Pulsed inputs ------------------------------------------------------------------------------

TPulsedInputsPage::TPulsedInputsPage(TPageHost& host, QWidget* parent)
    : TLegacyListPage(host, QStringLiteral("TabSheet_PulsedInputs"), QStringLiteral("PulsedInputs_ScrollBox"), parent)
{
    QWidget* content = NewContent();
    QVBoxLayout* column = NewColumn(content);
    PinUnit_Label = NewUnitTypeLabel(content, "PinUnit_Label");
    AddTypeRow(column, content, PinUnit_Label);
    auto* counts = new QGroupBox(QStringLiteral("Pulsed Input Counts"), content);
    auto* countColumn = new QVBoxLayout(counts);
    PulsedInputs_ListView =
        NewList(counts, "PulsedInputs_ListView",
                {QStringLiteral("Pulsed Input"), QStringLiteral("Sensitivity"), QStringLiteral("Div 10"),
                 QStringLiteral("Fast"), QStringLiteral("Shaft Encoder")});
    // This overrides the extended selection set by NewList, because the handler of this list edits
    // just one row.
    PulsedInputs_ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    countColumn->addWidget(PulsedInputs_ListView, 1);
    EditPulsedInput_BitBtn = NewButton(counts, "EditPulsedInput_BitBtn", QStringLiteral("Edit Pulsed Count"));
    ButtonRow(countColumn, {EditPulsedInput_BitBtn});
    column->addWidget(counts, 1);
    auto* rates = new QGroupBox(QStringLiteral("Pulsed Input Rates"), content);
    auto* rateColumn = new QVBoxLayout(rates);
    PulsedInputsRate_ListView =
        NewList(rates, "PulsedInputsRate_ListView", {QStringLiteral("Pulsed Input"), QStringLiteral("Rate Scale")});
    // Two lists share the height of this page, so the lower one may shrink to 140 pixels instead
    // of the 220 that NewList asks for.
    PulsedInputsRate_ListView->setMinimumHeight(140);
    rateColumn->addWidget(PulsedInputsRate_ListView, 1);
    EditPulsedRated_BitBtn = NewButton(rates, "EditPulsedRated_BitBtn", QStringLiteral("Edit Rate Scale"));
    ButtonRow(rateColumn, {EditPulsedRated_BitBtn});
    column->addWidget(rates, 1);
    SetContent(content);
    connect(EditPulsedInput_BitBtn, &QPushButton::clicked, this, [this] { EditPulsedInput_BitBtnClick(); });
    connect(PulsedInputs_ListView, &QAbstractItemView::doubleClicked, this, [this] { EditPulsedInput_BitBtnClick(); });
    connect(EditPulsedRated_BitBtn, &QPushButton::clicked, this, [this] { EditPulsedRated_BitBtnClick(); });
    connect(PulsedInputsRate_ListView, &QAbstractItemView::doubleClicked, this,
            [this] { EditPulsedRated_BitBtnClick(); });
}

void TPulsedInputsPage::ReadRows()
{
    FillCounts();
    FillRates();
}

void TPulsedInputsPage::ShowForNode(TTreeNode*)
{
    ShowOwnScrollBox();
    // Both lists are cleared before the unit is taken, so neither can keep rows of the earlier
    // unit when there is none now.
    PulsedInputs_ListView->Model()->Clear();
    PulsedInputsRate_ListView->Model()->Clear();
    TUnit* unit = TakeSelectedParentUnit();
    if (!unit)
        return;
    PinUnit_Label->setText(unit->GetTypeName());
    FillCounts();
    FillRates();
}

void TPulsedInputsPage::FillCounts()
{
    if (TInputOutputs* io = InputOutputsOf(Unit()))
        io->FillPulsedInputCountsView(*PulsedInputs_ListView->Model());
}

void TPulsedInputsPage::FillRates()
{
    if (TInputOutputs* io = InputOutputsOf(Unit()))
        io->FillPulsedInputRatesView(*PulsedInputsRate_ListView->Model());
}

void TPulsedInputsPage::EditPulsedInput_BitBtnClick()
{
    TRowListModel& model = *PulsedInputs_ListView->Model();
    // The list allows a single selection, so the first row is the only one. Its number is kept to
    // select it again after the refill.
    const QList<int> rows = model.SelectedRows();
    if (rows.isEmpty())
        return;
    TThePinConfig_Form form(window());
    form.SetRow(model.RowData(rows.first()));
    // The count's settings are kept whole or not at all: a write that fails
    // puts the project back and reads it again.
    TUnit* unit = Unit();
    const int readAgain = ProjectReadAgainCount();
    RunProjectChange(unit ? unit->GetProject() : nullptr, [&] {
        // The dialog's result is not looked at. After a cancel the list is filled again as well,
        // which then shows the unchanged values.
        form.ShowModal();
        return true;
    });
    // Once the project has been read again, the saved row number belongs to the old list, so the
    // selection is not restored.
    if (ProjectReadAgainCount() != readAgain)
        return;
    if (Unit()) {
        FillCounts();
        model.SelectAndShow(rows.first());
    }
}

void TPulsedInputsPage::EditPulsedRated_BitBtnClick()
{
    TThePulsedInputRate_Form form(window());
    TRowListModel& model = *PulsedInputsRate_ListView->Model();
    // Unlike the counts above, rate scales can be edited for several rows at once, and only the
    // rates list is filled again afterwards.
    EditSelectedRows(
        *this, PulsedInputsRate_ListView, form, [&](int row) { form.SetRow(model.RowData(row)); },
        [this] { FillRates(); });
}

// ---- Pulsed outputs -----------------------------------------------------------------------------

TPulsedOutputsPage::TPulsedOutputsPage(TPageHost& host, QWidget* parent)
    : TLegacyListPage(host, QStringLiteral("TabSheet_PulsedOutputs"), QStringLiteral("PulsedOutputs_ScrollBox"), parent)
{
    QWidget* content = NewContent();
    QVBoxLayout* column = NewColumn(content);
    POTUnitType_Label = NewUnitTypeLabel(content, "POTUnitType_Label");
    AddTypeRow(column, content, POTUnitType_Label);
    Pot_PageControl = new QTabWidget(content);
    Pot_PageControl->setObjectName(QStringLiteral("Pot_PageControl"));
    // The tab sheets are created without a parent; addTab hands them to the tab widget, which then
    // owns them.
    PotEnable_TabSheet = new QWidget;
    PotEnable_TabSheet->setObjectName(QStringLiteral("PotEnable_TabSheet"));
    auto* enableColumn = new QVBoxLayout(PotEnable_TabSheet);
    PulsedOutputs_ListView = NewList(PotEnable_TabSheet, "PulsedOutputs_ListView",
                                     {QStringLiteral("Pulsed Output"), QStringLiteral("Enabled")});
    enableColumn->addWidget(PulsedOutputs_ListView, 1);
    PotEnable_BitBtn = NewButton(PotEnable_TabSheet, "PotEnable_BitBtn", QStringLiteral("Enable/Disable "));
    ButtonRow(enableColumn, {PotEnable_BitBtn});
    Pot_PageControl->addTab(PotEnable_TabSheet, QStringLiteral("Enable"));
    PotUpdateTimes_TabSheet = new QWidget;
    PotUpdateTimes_TabSheet->setObjectName(QStringLiteral("PotUpdateTimes_TabSheet"));
    auto* timesColumn = new QVBoxLayout(PotUpdateTimes_TabSheet);
    PotUpdateTimes_ListView = NewList(PotUpdateTimes_TabSheet, "PotUpdateTimes_ListView",
                                      {QStringLiteral("Pulsed Output"), QStringLiteral("Update Time")});
    timesColumn->addWidget(PotUpdateTimes_ListView, 1);
    EditPotUpdateTimes_BitBtn =
        NewButton(PotUpdateTimes_TabSheet, "EditPotUpdateTimes_BitBtn", QStringLiteral("Edit Pulsed Output Times"));
    ButtonRow(timesColumn, {EditPotUpdateTimes_BitBtn});
    Pot_PageControl->addTab(PotUpdateTimes_TabSheet, QStringLiteral("Update Times"));
    column->addWidget(Pot_PageControl, 1);
    SetContent(content);
    connect(PotEnable_BitBtn, &QPushButton::clicked, this, [this] { PotEnable_BitBtnClick(); });
    // A double click goes through its own handler, which asks first, while the button toggles at
    // once.
    connect(PulsedOutputs_ListView, &QAbstractItemView::doubleClicked, this,
            [this] { PulsedOutputs_ListViewDblClick(); });
    connect(EditPotUpdateTimes_BitBtn, &QPushButton::clicked, this, [this] { EditPotUpdateTimes_BitBtnClick(); });
    connect(PotUpdateTimes_ListView, &QAbstractItemView::doubleClicked, this,
            [this] { EditPotUpdateTimes_BitBtnClick(); });
}

void TPulsedOutputsPage::ReadRows()
{
    FillOutputs();
    FillTimes();
}

void TPulsedOutputsPage::ShowForNode(TTreeNode*)
{
    ShowOwnScrollBox();
    PulsedOutputs_ListView->Model()->Clear();
    PotUpdateTimes_ListView->Model()->Clear();
    TUnit* unit = TakeSelectedParentUnit();
    if (!unit)
        return;
    POTUnitType_Label->setText(unit->GetTypeName());
    // Each list is filled while its tab is the current one. The Enable tab comes last, so it is
    // the one in front whenever a node is shown.
    Pot_PageControl->setCurrentWidget(PotUpdateTimes_TabSheet);
    FillTimes();
    Pot_PageControl->setCurrentWidget(PotEnable_TabSheet);
    FillOutputs();
    // On units whose pulsed outputs are always enabled the button is disabled. The double click
    // handler checks this state too, so both ways of toggling are closed.
    PotEnable_BitBtn->setEnabled(!unit->Capabilities().Pots_Always_Enabled);
}

void TPulsedOutputsPage::FillOutputs()
{
    if (TInputOutputs* io = InputOutputsOf(Unit()))
        io->FillPulsedOutputsView(*PulsedOutputs_ListView->Model());
}

void TPulsedOutputsPage::FillTimes()
{
    if (TInputOutputs* io = InputOutputsOf(Unit()))
        io->FillPulsedOutputTimesView(*PotUpdateTimes_ListView->Model());
}

void TPulsedOutputsPage::PotEnable_BitBtnClick()
{
    TRowListModel& model = *PulsedOutputs_ListView->Model();
    const QList<int> rows = model.SelectedRows();
    if (rows.isEmpty())
        return;
    // Every selected output toggles, or none: a write that fails puts the
    // project back and reads it again.
    TUnit* unit = Unit();
    if (!RunProjectChange(unit ? unit->GetProject() : nullptr, [&] {
            // Each output flips its own state, so a mixed selection stays mixed: on, off, on
            // becomes off, on, off. A row whose data is not a TPulsedOutput is passed over.
            for (int row : rows)
                if (auto* output = dynamic_cast<TPulsedOutput*>(model.RowData(row)))
                    output->SetEnabled(!output->GetEnabled());
            return true;
        }))
        return;
    // The change may have succeeded and the unit still be gone, and then there is nothing left to
    // list.
    if (!Unit())
        return;
    FillOutputs();
    model.SelectAndShow(rows.first());
}

void TPulsedOutputsPage::PulsedOutputs_ListViewDblClick()
{
    // The button's enabled state stands for the unit's capability here, so the question is not
    // asked where toggling is not allowed. It is not asked without a selected row either.
    if (PulsedOutputs_ListView->Model()->SelectedRows().isEmpty() || !PotEnable_BitBtn->isEnabled())
        return;
    // The question covers the whole selection, because the handler called on Yes toggles every
    // selected row and not just the one that was double clicked.
    if (MessageDlg(QStringLiteral("Are you sure you wish to toggle the enabled setting?"), TMsgDlgType::mtConfirmation,
                   mbYesNo) == mrYes)
        PotEnable_BitBtnClick();
}

void TPulsedOutputsPage::EditPotUpdateTimes_BitBtnClick()
{
    TTheUpdatetimesForm form(window());
    TRowListModel& model = *PotUpdateTimes_ListView->Model();
    // Only the times list is refilled after the edit; the list on the Enable tab does not show
    // these values.
    EditSelectedRows(
        *this, PotUpdateTimes_ListView, form, [&](int row) { form.SetRow(model.RowData(row), model.Caption(row)); },
        [this] { FillTimes(); });
}
