/*
 * Edits the low and high set points of ten switch positions, held as raw 16-bit words and shown as
 * Raw, mA or %. A typed text goes from the cell editor through the delegate's check to the model
 * and into the frame's Low and High lists, which WriteToUnit copies to the unit's block maps. The
 * display unit changes the text alone, never the words. A model reset drops the view's current
 * cell, so an open edit is saved or abandoned before the unit or the display unit changes.
 */
#include "app/r720/RotarySetPoint720RMT.h"

#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "devices/units/Rounding.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "foundation/widgets/NamedControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The ends of the scales are the values of raw 0 and raw 65535. The mA span is 31.99951171875, so
// one raw step is 1/2048 mA; the upper ends fall just short of 28 and 150, and the percent scale
// starts just above -50.
constexpr double MilliampLow = -4.0;
constexpr double MilliampHigh = 27.99951171875;
constexpr double PercentLow = -49.9969482421875;
constexpr double PercentHigh = 149.9969482421875;

// The range of a display unit (Raw, mA, %); false for any other.
bool RangeOf(int code, double& low, double& high)
{
    switch (code) {
    case 1:
        low = 0;
        high = 65535;
        return true;
    case 2:
        low = MilliampLow;
        high = MilliampHigh;
        return true;
    case 3:
        low = PercentLow;
        high = PercentHigh;
        return true;
    default:
        return false;
    }
}

// Rounds to the two decimals that Fixed2 shows, so that a typed value can be compared with a range
// end as displayed: 27.99951171875 becomes 28.00.
double RoundTo2(double value)
{
    return double(RoundHalfEven64(value * 100.0)) / 100.0;
}

QString Fixed2(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// ---- Model ----

T720RMTRotaryModel::T720RMTRotaryModel(TFrame_720RMTRotaryTable& frame) : QAbstractTableModel(&frame), FFrame(frame) {}

// A reset renews the whole grid but also clears the view's selection and current cell, so a cell
// edit has to be finished before it.
void T720RMTRotaryModel::Redraw()
{
    beginResetModel();
    endResetModel();
}

int T720RMTRotaryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TFrame_720RMTRotaryTable::Positions;
}

int T720RMTRotaryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant T720RMTRotaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const captions[] = {"NO", "Low SP", "High SP"};
    return section >= 0 && section < 3 ? QString::fromLatin1(captions[section]) : QVariant();
}

Qt::ItemFlags T720RMTRotaryModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() > 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant T720RMTRotaryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int row = index.row();
    if (index.column() == 0)
        return QString::number(row);
    const QList<quint16>& words = index.column() == 1 ? FFrame.Low : FFrame.High;
    return row < words.size() ? FFrame.FormatSetPoint(words.at(row)) : QString();
}

// StoreCell refuses without a message, because the delegate's own checks have shown it before the
// text gets here. A refused value leaves the stored word unchanged.
bool T720RMTRotaryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !FFrame.StoreCell(index.row(), index.column(), value.toString()))
        return false;
    emit dataChanged(index, index);
    return true;
}

// ---- Cell editor ----

T720RMTRotaryDelegate::T720RMTRotaryDelegate(TFrame_720RMTRotaryTable& frame)
    : T720RMTLineEditDelegate(&frame), FFrame(frame)
{}

// FEditor is cleared before the signal goes out. A focus change raised while the view closes the
// editor then no longer meets the focus-out check in eventFilter, which could pull the focus back
// to an editor on its way out.
void T720RMTRotaryDelegate::Cancel()
{
    if (QLineEdit* editor = FEditor) {
        FEditor = nullptr;
        FIndex = QPersistentModelIndex();
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

// Saves the open cell for OK and for a change of unit. The check here shows its message; the write
// then runs through the view into setData, which checks again silently.
bool T720RMTRotaryDelegate::Commit()
{
    QLineEdit* editor = FEditor;
    if (!editor)
        return true;
    if (!FFrame.CellCanSave(FIndex.row(), FIndex.column(), editor->text())) {
        editor->setFocus();
        return false;
    }
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The view drops the editor later; it no longer counts as editing.
    FEditor = nullptr;
    FIndex = QPersistentModelIndex();
    return true;
}

// Escape and an accepted Enter or Tab pass on to Qt's own filter, which drops or saves the edit.
bool T720RMTRotaryDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEditor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
        // Enter goes to the grid; a refused value keeps the cell in edit.
        if (ends && !FFrame.CellCanSave(FIndex.row(), FIndex.column(), FEditor->text())) {
            // Swallowing the key keeps Qt's filter from committing and closing the editor.
            event->accept();
            return true;
        }
    }
    // The check is quiet here, since the message of a refused Enter may itself take the focus away
    // and would then be followed by a second one.
    if (watched == FEditor && event->type() == QEvent::FocusOut &&
        !FFrame.CellCanSave(FIndex.row(), FIndex.column(), FEditor->text(), true)) {
        // An invalid value takes the focus back.
        QPointer<QLineEdit> editor = FEditor;
        // Deferred to the event loop, as the focus change is still under way. The editor may be
        // hidden or deleted by then, hence the guarded pointer and the visibility check.
        QTimer::singleShot(0, editor, [editor] {
            if (editor && editor->isVisible())
                editor->setFocus();
        });
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// ---- Frame ----

TFrame_720RMTRotaryTable::TFrame_720RMTRotaryTable(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frame_720RMTRotaryTable"));
    // Ten zero pairs make each row addressable before a unit is loaded; CellCanSave indexes both
    // lists without a size check.
    Low = QList<quint16>(Positions, 0);
    High = QList<quint16>(Positions, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    Table_Rotary = Named<QTableView>("Table_Rotary", this);
    Table_Rotary->verticalHeader()->setVisible(false);
    Table_Rotary->verticalHeader()->setDefaultSectionSize(20);
    Table_Rotary->setSelectionMode(QAbstractItemView::SingleSelection);
    Table_Rotary->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    FModel = new T720RMTRotaryModel(*this);
    FDelegate = new T720RMTRotaryDelegate(*this);
    Table_Rotary->setModel(FModel);
    Table_Rotary->setItemDelegate(FDelegate);
    Table_Rotary->horizontalHeader()->resizeSection(0, 40);
    // The grid asks for room for its ten rows and three columns, which the
    // dialog gives it on a screen whose fonts are larger than the grid was
    // laid out for.
    Table_Rotary->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    column->addWidget(Table_Rotary);
}

// The pending edit is dropped first, as its text belongs to the unit and the lists shown so far.
void TFrame_720RMTRotaryTable::LoadUnit(TUnit720RMT* unit, bool analogue)
{
    CancelEdit();
    FUnit = unit;
    FAnalogue = analogue;
    ReadFromUnit();
}

void TFrame_720RMTRotaryTable::ReadFromUnit()
{
    // Without a unit or its block maps the lists keep what they held.
    if (FUnit && FUnit->GetBlockMaps())
        FUnit->CopyRotaryTablesToFrame(FAnalogue, Low, High);
    FModel->Redraw();
}

void TFrame_720RMTRotaryTable::WriteToUnit()
{
    if (FUnit && FUnit->GetBlockMaps())
        FUnit->CopyRotaryTablesFromFrame(FAnalogue, Low, High);
    FModel->Redraw();
}

// Only the text changes: raw 16384 reads 16384 in Raw, 4.00 in mA and 0.00 in %.
void TFrame_720RMTRotaryTable::SetDisplayUnits(int code)
{
    FDisplayUnits = code;
    FModel->Redraw();
}

// The texts are 0 to 65535, -4.00 to 28.00 and -50.00 to 150.00; an unknown unit gives an empty
// one. Because the ends are shown rounded, ParseSetPoint has to accept 28.00 although it lies
// above the real limit.
QString TFrame_720RMTRotaryTable::GetRangeText() const
{
    double low = 0;
    double high = 0;
    if (!RangeOf(FDisplayUnits, low, high))
        return {};
    if (FDisplayUnits == 1)
        return QString::number(qint64(low)) + QStringLiteral(" to ") + QString::number(qint64(high));
    return Fixed2(low) + QStringLiteral(" to ") + Fixed2(high);
}

QString TFrame_720RMTRotaryTable::FormatSetPoint(quint16 raw) const
{
    switch (FDisplayUnits) {
    case 1:
        return QString::number(raw);
    case 2:
        return Fixed2(double(raw) / 65535.0 * 31.99951171875 - 4.0);
    case 3:
        return Fixed2(PercentLow + (PercentHigh - PercentLow) * double(raw) / 65535.0);
    default:
        return {};
    }
}

// Reverses FormatSetPoint. The word is written only on success, so the caller's value survives a
// refusal.
bool TFrame_720RMTRotaryTable::ParseSetPoint(const QString& text, quint16& raw, bool quiet) const
{
    const auto refuse = [quiet](const char* message) {
        if (!quiet)
            MessageDlg(QString::fromLatin1(message), TMsgDlgType::mtError, mbOK);
        return false;
    };
    double low = 0;
    double high = 0;
    if (!RangeOf(FDisplayUnits, low, high))
        return refuse("Error in Setpoint value");
    if (FDisplayUnits == 1) {
        qint32 value = 0;
        if (!TryTextToInt(text.trimmed(), value))
            return refuse("Error in Setpoint value");
        if (value < 0 || value > 65535)
            return refuse("Error: value is outside valid range");
        raw = quint16(value);
        return true;
    }
    double value = 0;
    if (!TryGeneralTextToFloat(text.trimmed(), value) || !std::isfinite(value))
        return refuse("Error in Setpoint value");
    value = RoundTo2(value);
    // A value beyond an end counts as that end when both agree to two decimals. In mA, 28.00 is
    // above 27.99951171875 but is what the cell shows for raw 65535, so it is pulled back to the
    // limit and stored as 65535; 28.01 is refused.
    if (value < low) {
        if (value != RoundTo2(low))
            return refuse("Error: value is outside valid range");
        value = low;
    } else if (value > high) {
        if (value != RoundTo2(high))
            return refuse("Error: value is outside valid range");
        value = high;
    }
    // Typing 4 in mA gives 8 / 31.99951171875 * 65535 = 16384; 100 in % gives about 49151.75,
    // which is stored as 49152.
    const double scaled =
        FDisplayUnits == 2 ? (value + 4.0) / 31.99951171875 * 65535.0 : (value - low) / (high - low) * 65535.0;
    raw = quint16(qBound(qint64(0), RoundHalfEven64(scaled), qint64(65535)));
    return true;
}

// Compares raw words with the stored partner of the row, so a pair has to be raised from the high
// side: with 0 and 0 in Raw, a low of 5 is refused until the high is at least 5.
bool TFrame_720RMTRotaryTable::CellCanSave(int row, int column, const QString& text, bool quiet) const
{
    if (row < 0 || row >= Positions || (column != 1 && column != 2))
        return false;
    quint16 raw = 0;
    if (!ParseSetPoint(text, raw, quiet))
        return false;
    // Equal set points are allowed.
    if (column == 1 && raw > High.at(row)) {
        if (!quiet)
            MessageDlg(QStringLiteral("Error: Low Set point must be lower than high set point"), TMsgDlgType::mtError,
                       mbOK);
        return false;
    }
    if (column == 2 && raw < Low.at(row)) {
        if (!quiet)
            MessageDlg(QStringLiteral("Error: High Set point must be higher than low set point"), TMsgDlgType::mtError,
                       mbOK);
        return false;
    }
    return true;
}

// Parses a second time because CellCanSave does not hand out the word. Its check keeps the low
// from passing the high in the edited row.
bool TFrame_720RMTRotaryTable::StoreCell(int row, int column, const QString& text)
{
    quint16 raw = 0;
    if (!CellCanSave(row, column, text, true) || !ParseSetPoint(text, raw, true))
        return false;
    (column == 1 ? Low : High)[row] = raw;
    return true;
}

void TFrame_720RMTRotaryTable::CancelEdit()
{
    FDelegate->Cancel();
}

bool TFrame_720RMTRotaryTable::CommitEdit()
{
    return FDelegate->Commit();
}

bool TFrame_720RMTRotaryTable::IsEditing() const
{
    return FDelegate->IsEditing();
}

// ---- Dialog ----

TForm_720RMTRotarySetPoint::TForm_720RMTRotarySetPoint(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("Form_720RMTRotarySetPoint"));
    setWindowTitle(QStringLiteral("Setpoints"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    auto* column = new QVBoxLayout(this);
    Label_Title = Named<QLabel>("Label_Title", this);
    QFont title = Label_Title->font();
    title.setBold(true);
    Label_Title->setFont(title);
    column->addWidget(Label_Title);

    auto* unitsRow = new QGridLayout;
    ComboBox_Units = Named<QComboBox>("ComboBox_Units", this);
    Label_Range = Named<QLabel>("Label_Range", this);
    unitsRow->addWidget(new QLabel(QStringLiteral("Units:"), this), 0, 0);
    unitsRow->addWidget(ComboBox_Units, 0, 1);
    unitsRow->addWidget(new QLabel(QStringLiteral("Range:"), this), 1, 0);
    unitsRow->addWidget(Label_Range, 1, 1);
    unitsRow->setColumnStretch(2, 1);
    column->addLayout(unitsRow);

    PageControl = Named<QTabWidget>("PageControl", this);
    Tab_Table = Named<QWidget>("Tab_Table", PageControl);
    auto* tableBox = new QVBoxLayout(Tab_Table);
    Frame_RotaryTable = new TFrame_720RMTRotaryTable(Tab_Table);
    tableBox->addWidget(Frame_RotaryTable);
    Tab_Single = Named<QWidget>("Tab_Single", PageControl);
    auto* single = new QFormLayout(Tab_Single);
    Edit_LowSP = Named<QLineEdit>("Edit_LowSP", Tab_Single);
    Edit_HighSP = Named<QLineEdit>("Edit_HighSP", Tab_Single);
    single->addRow(QStringLiteral("Low Setpoint"), Edit_LowSP);
    single->addRow(QStringLiteral("High Setpoint"), Edit_HighSP);
    PageControl->addTab(Tab_Table, QStringLiteral("Table"));
    PageControl->addTab(Tab_Single, QStringLiteral("Single"));
    column->addWidget(PageControl, 1);

    BitBtn_OK = Named<QPushButton>("BitBtn_OK", this);
    BitBtn_OK->setText(QStringLiteral("&OK"));
    // Qt dialogs press an auto-default button on Enter, which could close the dialog from within a
    // field.
    BitBtn_OK->setAutoDefault(false);
    BitBtn_Cancel = Named<QPushButton>("BitBtn_Cancel", this);
    BitBtn_Cancel->setText(QStringLiteral("&Cancel"));
    BitBtn_Cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    column->addLayout(buttons);
    resize(340, 420);

    // The activated signal comes only from a choice by the user, so setting the index in code does
    // not start another change of unit.
    connect(ComboBox_Units, &QComboBox::activated, this, [this] { ComboBox_UnitsClick(); });
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TForm_720RMTRotarySetPoint::~TForm_720RMTRotarySetPoint() = default;

// The order matters. The unit is set before the combo box is filled, which selects the current
// unit, and the pair for the page Single is taken after the frame has read its lists.
// ComboBox_UnitsClick then brings the conversion and the two fields in line.
void TForm_720RMTRotarySetPoint::LoadTable(TUnit720RMT* unit, bool analogue)
{
    FUnit = unit;
    FAnalogue = analogue;
    Frame_RotaryTable->SetDisplayUnits(analogue ? 2 : 3);
    FillUnitsCombo(14);
    Label_Title->setText(analogue ? QStringLiteral("Analogue Setpoints") : QStringLiteral("Thermocouple Setpoints"));
    TBlockMaps720RMT* image = unit ? unit->GetBlockMaps() : nullptr;
    // The flag is kept per kind of input and tells that one pair was saved for all positions, so
    // the first position can stand for them.
    const bool single = image && image->GetRotaryTableFlag(analogue ? 1 : 2);
    PageControl->setCurrentWidget(single ? Tab_Single : Tab_Table);
    Label_Range->setText(Frame_RotaryTable->GetRangeText());
    Frame_RotaryTable->LoadUnit(unit, analogue);
    FSingleLow = Frame_RotaryTable->Low.value(0);
    FSingleHigh = Frame_RotaryTable->High.value(0);
    ComboBox_UnitsClick();
    // Each showing starts at the first position's low set point.
    QTableView* table = Frame_RotaryTable->Table_Rotary;
    // Set last, because the model resets above clear the current cell.
    table->setCurrentIndex(table->model()->index(0, 1));
}

QWidget* TForm_720RMTRotarySetPoint::ActiveControl() const
{
    if (PageControl->currentWidget() == Tab_Single)
        return Edit_LowSP;
    return Frame_RotaryTable->Table_Rotary;
}

// The mask picks units by bit, so 14 = 2 + 4 + 8 offers all three, and the item data carries the
// unit code. A mask without the current unit leaves nothing selected, and ComboBox_UnitsClick then
// does nothing.
void TForm_720RMTRotarySetPoint::FillUnitsCombo(int mask)
{
    ComboBox_Units->clear();
    const struct
    {
        int Bit;
        const char* Text;
        int Code;
    } units[] = {{2, "Raw", 1}, {4, " mA", 2}, {8, "  %", 3}};
    for (const auto& unit : units)
        if (mask & unit.Bit)
            ComboBox_Units->addItem(QString::fromLatin1(unit.Text), unit.Code);
    ComboBox_Units->setCurrentIndex(ComboBox_Units->findData(Frame_RotaryTable->DisplayUnits()));
}

void TForm_720RMTRotarySetPoint::ComboBox_UnitsClick()
{
    if (ComboBox_Units->currentIndex() < 0)
        return;
    // A cell being edited holds a value of the unit shown so far: it is
    // saved first, or, refused, keeps the unit that it was typed in.
    if (!Frame_RotaryTable->CommitEdit()) {
        ComboBox_Units->setCurrentIndex(ComboBox_Units->findData(Frame_RotaryTable->DisplayUnits()));
        return;
    }
    const int code = ComboBox_Units->currentData().toInt();
    Frame_RotaryTable->SetDisplayUnits(code);
    Label_Range->setText(Frame_RotaryTable->GetRangeText());
    FConversion.SetDisplayUnit(TDisplayUnits(code));
    ShowSingleValues();
}

void TForm_720RMTRotarySetPoint::ShowSingleValues()
{
    Edit_LowSP->setText(FConversion.RawToText(FSingleLow));
    Edit_HighSP->setText(FConversion.RawToText(FSingleHigh));
}

void TForm_720RMTRotarySetPoint::BitBtn_OKClick()
{
    TBlockMaps720RMT* image = FUnit ? FUnit->GetBlockMaps() : nullptr;
    if (!image)
        return;
    const int kind = FAnalogue ? 1 : 2;
    if (PageControl->currentWidget() == Tab_Table) {
        // A pending valid value counts; an invalid one keeps the dialog.
        if (!Frame_RotaryTable->CommitEdit())
            return;
        image->SetRotaryTableFlag(kind, false);
        Frame_RotaryTable->WriteToUnit();
        done(mrOk);
        return;
    }
    // TextToRaw takes its messages from these members, so they are set before each call to name
    // the right field.
    FConversion.OutOfRangeMessage = QStringLiteral("Low Setpoint: out of range");
    FConversion.InvalidValueMessage = QStringLiteral("Low Setpoint: invalid value");
    if (!FConversion.TextToRaw(Edit_LowSP->text()))
        return;
    // Copied at once, because the next TextToRaw overwrites RawValue.
    const quint16 low = FConversion.RawValue;
    FConversion.OutOfRangeMessage = QStringLiteral("High Setpoint: out of range");
    FConversion.InvalidValueMessage = QStringLiteral("High Setpoint: invalid value");
    if (!FConversion.TextToRaw(Edit_HighSP->text()))
        return;
    const quint16 high = FConversion.RawValue;
    if (high < low) {
        MessageDlg(QStringLiteral("low setpoint is greater than high setpoint"), TMsgDlgType::mtError, mbOK);
        return;
    }
    // One pair is stored as ten equal pairs; the flag set below makes LoadTable open the page
    // Single again.
    Frame_RotaryTable->Low = QList<quint16>(TFrame_720RMTRotaryTable::Positions, low);
    Frame_RotaryTable->High = QList<quint16>(TFrame_720RMTRotaryTable::Positions, high);
    Frame_RotaryTable->WriteToUnit();
    image->SetRotaryTableFlag(kind, true);
    done(mrOk);
}

void TForm_720RMTRotarySetPoint::done(int result)
{
    // Closing in any way first abandons a pending cell edit.
    Frame_RotaryTable->CancelEdit();
    TForm_Base::done(result);
}
