/*
 * Lets the user pick the first output of a run, from a list or by typing its address, and previews
 * the outputs the run covers. List and edit are two views of FirstOutput and FirstAddress: a
 * change in either updates the fields, then SelectFirstOutput brings both controls into line and
 * ListMappedRun rebuilds the preview. FUpdating is set while code changes the controls, so that
 * their signals don't start the handlers again. One of the Init methods must run before a showing
 * to set the unit and the run length.
 */
#include "app/dialogs/UnitIOMultiSelectForm.h"

#include "app/dialogs/DialogControls.h"

#include "foundation/services/Prompt.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"

#include <QEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

TRowListView* NewIOList(const char* name, QWidget* parent)
{
    auto* list = new TRowListView(parent, 2);
    list->setObjectName(QLatin1String(name));
    list->Model()->SetColumnCaption(0, QStringLiteral("IO Name"));
    list->Model()->SetColumnCaption(1, QStringLiteral("Address"));
    return list;
}

// On failure toInt leaves 0 in value, which would pass for an address, so callers must go by the
// returned flag.
bool TextToInteger(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TForm_UnitIOMultiSelect::TForm_UnitIOMultiSelect(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("Form_UnitIOMultiSelect"));
    setWindowTitle(QStringLiteral("Block mapping output selection"));
    setMinimumSize(500, 180);
    // Qt holds back the resize event of a hidden widget until it is shown, so PlaceGroups does not
    // run here before the groups and buttons exist.
    resize(560, 300);
    GroupBox_FirstIO = new QGroupBox(QStringLiteral("Select First Destination IO"), this);
    GroupBox_FirstIO->setObjectName(QStringLiteral("GroupBox_FirstIO"));
    auto* first = new QVBoxLayout(GroupBox_FirstIO);
    ListView_DestIO = NewIOList("ListView_DestIO", GroupBox_FirstIO);
    Edit_FirstIO = new QLineEdit(GroupBox_FirstIO);
    Edit_FirstIO->setObjectName(QStringLiteral("Edit_FirstIO"));
    SetActiveControl(Edit_FirstIO);
    first->addWidget(ListView_DestIO, 1);
    first->addWidget(Edit_FirstIO);
    GroupBox_MappedIOs = new QGroupBox(QStringLiteral("Items mapped in order"), this);
    GroupBox_MappedIOs->setObjectName(QStringLiteral("GroupBox_MappedIOs"));
    auto* mapped = new QVBoxLayout(GroupBox_MappedIOs);
    ListView_DestinationIOs = NewIOList("ListView_DestinationIOs", GroupBox_MappedIOs);
    mapped->addWidget(ListView_DestinationIOs);
    OK_BitBtn = NewOKButton(this, QStringLiteral("Apply"));
    Cancel_BitBtn = NewCancelButton(this);

    connect(Edit_FirstIO, &QLineEdit::textChanged, this, [this] { Edit_FirstIOChange(); });
    connect(ListView_DestIO, &QAbstractItemView::clicked, this, [this] { ListView_DestIOSelect(); });
    // Keyboard moves reach the handler through this signal, and a click on a row already selected
    // only through the one above. A click on a new row can raise both, which is harmless because
    // the second run gives the same state.
    connect(ListView_DestIO->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ListView_DestIOSelect(); });
    ListView_DestIO->installEventFilter(this);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    PlaceGroups();
}

TForm_UnitIOMultiSelect::~TForm_UnitIOMultiSelect() = default;

// The order matters: the rows must exist before SelectFirstOutput can look for the output, and
// ListMappedRun reads the address text that SelectFirstOutput writes.
void TForm_UnitIOMultiSelect::InitWithFirstOutput(TUnit* unit, TInputOutput* output, int count)
{
    Unit = unit;
    OutputCount = count;
    FirstOutput = output;
    FirstAddress = output ? output->GetAddress() : -1;
    FillOutputs();
    SelectFirstOutput();
    ListMappedRun();
}

void TForm_UnitIOMultiSelect::InitWithoutFirstOutput(TUnit* unit, int count)
{
    InitWithFirstOutput(unit, nullptr, count);
}

void TForm_UnitIOMultiSelect::FillOutputs()
{
    // Clearing and filling the rows can change the selection; the guard keeps that from being
    // taken for a choice by the user.
    const QScopedValueRollback<bool> guard(FUpdating, true);
    TRowListModel& rows = *ListView_DestIO->Model();
    rows.Clear();
    if (const TInputOutputs* outputs = Unit ? InputOutputsOf(Unit) : nullptr)
        outputs->FillOutputSelectionView(rows);
}

void TForm_UnitIOMultiSelect::SelectNoRow()
{
    ListView_DestIO->clearSelection();
    ListView_DestIO->setCurrentIndex(QModelIndex());
}

void TForm_UnitIOMultiSelect::SelectFirstOutput()
{
    // The rollback restores the former value rather than false, so when a handler has already set
    // the flag it stays set after this method returns.
    const QScopedValueRollback<bool> guard(FUpdating, true);
    TInputOutput* output = FirstOutput;
    // An output found by its address stays in the local variable. After a typed address
    // FirstOutput is therefore still null, and the caller has the address to go by.
    if (!output && Unit && FirstAddress >= 0)
        output = TInputOutput::AsInputOutput(Unit->GetInputOutput(FirstAddress));
    TRowListModel& rows = *ListView_DestIO->Model();
    int row = -1;
    for (int index = 0; output && index < rows.Count(); ++index)
        if (InputOutputOrDioInput(rows.RowData(index)) == output || rows.RowData(index) == output) {
            row = index;
            break;
        }
    if (output) {
        // An output that has no row in the list still sets the address and the edit; merely no row
        // is selected.
        if (row >= 0)
            rows.SelectAndShow(row);
        FirstAddress = output->GetAddress();
        Edit_FirstIO->setText(QString::number(FirstAddress));
        return;
    }
    // No output was found: an address such as 500 stays in the edit with no row selected, while a
    // negative one empties the edit.
    SelectNoRow();
    Edit_FirstIO->setText(FirstAddress < 0 ? QString() : QString::number(FirstAddress));
}

// Lists OutputCount consecutive addresses: a first address of 10 and a count of 3 give rows for
// 10, 11 and 12. An empty edit or a negative address leaves the preview empty.
void TForm_UnitIOMultiSelect::ListMappedRun()
{
    TRowListModel& run = *ListView_DestinationIOs->Model();
    run.Clear();
    if (Edit_FirstIO->text().trimmed().isEmpty() || FirstAddress < 0)
        return;
    for (int k = 0; k < OutputCount; ++k) {
        const int address = FirstAddress + k;
        TObjectBasic* output = Unit ? Unit->GetInputOutput(address) : nullptr;
        const int before = run.Count();
        if (output)
            AddInputListItemOf(output, run);
        // AddInputListItemOf may add nothing, so the row count tells whether a placeholder is
        // needed. This way an address without an output still shows in the run.
        if (run.Count() == before) {
            run.AddRow(nullptr, QStringLiteral("Unrecognised IO"), 0);
        }
        const int row = run.Count() - 1;
        // Replaces whatever the second column received, so that it shows the address counted here.
        run.ClearSubItems(row);
        run.AddSubItem(row, QString::number(address));
    }
}

void TForm_UnitIOMultiSelect::Edit_FirstIOChange()
{
    if (FUpdating)
        return;
    // Typing overrides an output picked earlier; from here on the address decides.
    FirstOutput = nullptr;
    int address = -1;
    if (!TextToInteger(Edit_FirstIO->text(), address)) {
        // Text that is not a number, such as "12x", stays in the edit for correction, but the
        // choice is dropped and OK will refuse it.
        FirstAddress = -1;
        const QScopedValueRollback<bool> guard(FUpdating, true);
        SelectNoRow();
        ListView_DestinationIOs->Model()->Clear();
        return;
    }
    FirstAddress = address;
    const QScopedValueRollback<bool> guard(FUpdating, true);
    SelectNoRow();
    ListView_DestinationIOs->Model()->Clear();
    // Shows the typed address without retyping it.
    const int cursor = Edit_FirstIO->cursorPosition();
    SelectFirstOutput();
    // setText moves the cursor to the end. Inserting the 2 into "13" should leave the cursor
    // behind the 2 in "123", so its position is put back.
    Edit_FirstIO->setCursorPosition(cursor);
    ListMappedRun();
}

void TForm_UnitIOMultiSelect::ListView_DestIOSelect()
{
    if (FUpdating)
        return;
    // An emptied selection is no new choice; the first output and the preview stay as they are.
    const QList<int> selected = ListView_DestIO->Model()->SelectedRows();
    if (selected.isEmpty())
        return;
    FirstOutput = InputOutputOrDioInput(ListView_DestIO->Model()->RowData(selected.first()));
    const QScopedValueRollback<bool> guard(FUpdating, true);
    SelectFirstOutput();
    ListMappedRun();
}

bool TForm_UnitIOMultiSelect::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the list with nothing selected selects its first row.
    if (watched == ListView_DestIO && event->type() == QEvent::FocusIn &&
        ListView_DestIO->Model()->SelectedRows().isEmpty() && ListView_DestIO->Model()->Count() > 0)
        ListView_DestIO->Model()->SelectAndShow(0);
    // The event is passed on, so the list still gets its focus. FUpdating is not set above, so
    // selecting the first row also makes its output the chosen one.
    return TForm_View::eventFilter(watched, event);
}

void TForm_UnitIOMultiSelect::OK_BitBtnClick()
{
    // Only the address is tested: one without a known output is accepted, and FirstOutput is then
    // null.
    if (FirstAddress < 0) {
        ShowError(QStringLiteral("No IO selected"));
        return;
    }
    done(mrOk);
}

// Positions are computed by hand, as the form has no layout. With a width of 560 and buttons 80
// wide, half is (560 - 80 - 8) / 2 = 236 and each group is 228 wide: the first spans 4 to 232, the
// second 236 to 464, and the buttons start at 476.
void TForm_UnitIOMultiSelect::PlaceGroups()
{
    const int margin = 4;
    const int buttonWidth = OK_BitBtn->sizeHint().width();
    const int half = int(std::lround((width() - buttonWidth - 2 * margin) / 2.0));
    // Not below zero, as a very small window would otherwise give a negative size.
    const int groupWidth = std::max(0, half - 2 * margin);
    const int groupHeight = std::max(0, height() - 2 * margin);
    GroupBox_FirstIO->setGeometry(4, margin, groupWidth, groupHeight);
    GroupBox_MappedIOs->setGeometry(half, margin, groupWidth, groupHeight);
    const int buttonLeft = width() - buttonWidth - margin;
    OK_BitBtn->setGeometry(buttonLeft, margin + 8, buttonWidth, OK_BitBtn->sizeHint().height());
    Cancel_BitBtn->setGeometry(buttonLeft, margin + 16 + OK_BitBtn->sizeHint().height(), buttonWidth,
                               Cancel_BitBtn->sizeHint().height());
}

void TForm_UnitIOMultiSelect::showEvent(QShowEvent* event)
{
    PlaceGroups();
    TForm_View::showEvent(event);
}

void TForm_UnitIOMultiSelect::resizeEvent(QResizeEvent* event)
{
    TForm_View::resizeEvent(event);
    PlaceGroups();
}
