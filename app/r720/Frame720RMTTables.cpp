/*
 * Lets a user edit the thermocouple settings of one unit, with the controls and two small tables
 * writing directly into that unit's block-map image. A typed cell value passes from the delegate's
 * editor to the model, which parses it to a 16-bit word, stores the whole table back and reports
 * the change up to the frame and its listener. The image pointer is shared by the frame and both
 * models, so it is replaced on load and dropped when the unit goes. Open edits must be finished
 * before the image is switched, and the type box must be set before the panels are refreshed,
 * because they read its index.
 */
#include "app/r720/Frame720RMTTables.h"

#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "devices/units/Rounding.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "foundation/widgets/NamedControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

// The span equals 65535 / 2048, so one step of an output word is exactly 1/2048 mA. The maximum is
// the span less the 4 mA shift, which is what word 65535 shows.
constexpr double MilliampSpan = 31.99951171875;
constexpr double MaxMilliamps = 27.99951171875;

bool ReadNumber(const QString& text, double& value)
{
    return TryGeneralTextToFloat(text.trimmed(), value);
}

QString Fixed(double value, int decimals)
{
    // QString::number uses a decimal point whatever the locale, so cell text has one form
    // everywhere.
    return QString::number(value, 'f', decimals);
}

void SetTextColour(QLabel* label, const QColor& colour)
{
    // Starts from the label's own palette so that only the text colour changes.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// ---- Table values ----

double InputWordToMilliVolts(quint16 word)
{
    // The cast to qint16 gives the word its sign: 0xFFFF is -1 and shows as about -0.00305 mV, not
    // as a large positive value.
    return double(qint16(word)) * 100.0 / 32767.0;
}

// The accepted range gives words from -32767 to 32767. For example, 25 mV is 8191.75, stored as
// 8192 and shown again as 25.00076. On failure the word is left untouched.
bool MilliVoltsTextToWord(const QString& text, quint16& word)
{
    double mV = 0;
    if (!ReadNumber(text, mV) || mV < -100.0 || mV > 100.0)
        return false;
    word = quint16(qint16(RoundHalfEven64(mV * 32767.0 / 100.0)));
    return true;
}

double OutputWordToMilliamps(quint16 word)
{
    // Word 0 gives -4 mA, 16384 gives 4 mA and 65535 gives 27.99951171875 mA.
    return double(word) / 65535.0 * MilliampSpan - 4.0;
}

// Reverses OutputWordToMilliamps: 20 mA becomes 24 / 31.99951171875 x 65535 = 49152. Text of 28 is
// refused, as it lies just above the largest word.
bool MilliampsTextToWord(const QString& text, quint16& word)
{
    double mA = 0;
    if (!ReadNumber(text, mA) || mA < -4.0 || mA > MaxMilliamps)
        return false;
    // The bound keeps a rounding excess at either end from wrapping round when the value is
    // narrowed to 16 bits.
    word = quint16(qBound(qint64(0), RoundHalfEven64((mA + 4.0) / MilliampSpan * 65535.0), qint64(65535)));
    return true;
}

bool RawTextToWord(const QString& text, quint16& word)
{
    // Parsed as a 32-bit number first, so that 65536 or -1 is refused instead of wrapping to 0 or
    // 65535.
    qint32 value = 0;
    if (!TryTextToInt(text.trimmed(), value) || value < 0 || value > 65535)
        return false;
    word = quint16(value);
    return true;
}

// Sorts a list of row numbers rather than the words, so one permutation serves both lists and can
// be handed to the caller. Signed inputs 300, -1, 5 give the order 1, 2, 0.
void SortLinearisationPairs(QList<quint16>& inputs, QList<quint16>& outputs, QList<int>* order)
{
    QList<int> places(inputs.size());
    std::iota(places.begin(), places.end(), 0);
    // Compared as signed values, otherwise negative inputs would land after the positive ones.
    // Stability keeps pairs with equal inputs in their old order.
    std::stable_sort(places.begin(), places.end(),
                     [&inputs](int a, int b) { return qint16(inputs.at(a)) < qint16(inputs.at(b)); });
    QList<quint16> sortedIn;
    QList<quint16> sortedOut;
    for (int place : places) {
        sortedIn.append(inputs.at(place));
        // A shorter output list is filled with 0, so both lists leave with the length of the
        // inputs.
        sortedOut.append(place < outputs.size() ? outputs.at(place) : quint16(0));
    }
    inputs = sortedIn;
    outputs = sortedOut;
    if (order)
        *order = places;
}

// ---- The tables' model ----

T720RMTTableModel::T720RMTTableModel(TKind kind, QObject* parent) : QAbstractTableModel(parent), FKind(kind) {}

// The model keeps a bare pointer and does not own the image. The reset makes the view forget its
// current cell and any open editor, so callers finish an edit beforehand.
void T720RMTTableModel::SetImage(TBlockMaps720RMT* image)
{
    beginResetModel();
    FImage = image;
    endResetModel();
}

// A full reset also clears the view's current cell; a caller that wants to keep it must remember
// it first and set it again.
void T720RMTTableModel::Redraw()
{
    beginResetModel();
    endResetModel();
}

int T720RMTTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    if (parent.isValid())
        return 0;
    return FKind == ColdJunction ? TBlockMaps720RMT::ColdJunctionWords : TBlockMaps720RMT::LinearisationPoints;
}

int T720RMTTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (FKind == ColdJunction ? 2 : 4);
}

QVariant T720RMTTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other roles and the vertical header go to the base class; only the column titles are
    // supplied here.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const coldJunction[] = {"Temperature", "mV (in)"};
    static const char* const linearisation[] = {"NO", "mV (in)", "mA (out)", "Raw (out)"};
    if (section < 0 || section >= columnCount())
        return {};
    return QString::fromLatin1(FKind == ColdJunction ? coldJunction[section] : linearisation[section]);
}

Qt::ItemFlags T720RMTTableModel::flags(const QModelIndex& index) const
{
    // Column 0 holds the fixed temperature or row number, so it stays read-only, as does
    // everything while there is no image.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() > 0 && FImage)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Display and edit roles return the same text, so an editor opens with exactly what the cell
// showed. Values are converted from the image on each call and nothing is cached.
QVariant T720RMTTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int row = index.row();
    // Cold-junction rows run in steps of 10 from -40: row 0 gives 10 x 1 - 50 = -40 and row 5
    // gives 10.
    if (index.column() == 0)
        return FKind == ColdJunction ? QString::number(10 * (row + 1) - 50) : QString::number(row + 1);
    if (!FImage)
        return {};
    // value() yields 0 for a row beyond the end of the list, so a short table shows zeros.
    if (FKind == ColdJunction)
        return Fixed(InputWordToMilliVolts(FImage->GetColdJunctionTable().value(row)), 5);
    if (index.column() == 1)
        return Fixed(InputWordToMilliVolts(FImage->GetLinearisationTable(1).value(row)), 5);
    // Columns 2 and 3 are two views of this one word, in mA and raw.
    const quint16 output = FImage->GetLinearisationTable(2).value(row);
    return index.column() == 2 ? Fixed(OutputWordToMilliamps(output), 5) : QString::number(output);
}

// The column decides the unit of the text. Column 1 is mV in both tables; 2 and 3 exist only for
// linearisation, and column 0 is refused.
bool T720RMTTableModel::Parse(const QModelIndex& index, const QString& text, quint16& word) const
{
    switch (index.column()) {
    case 1:
        return MilliVoltsTextToWord(text, word);
    case 2:
        return FKind == Linearisation && MilliampsTextToWord(text, word);
    case 3:
        return FKind == Linearisation && RawTextToWord(text, word);
    default:
        return false;
    }
}

// Uses the same Parse as setData, so the editor's check and the actual store agree on which text
// is valid.
bool T720RMTTableModel::CanSave(const QModelIndex& index, const QString& text) const
{
    quint16 word = 0;
    return index.isValid() && Parse(index, text, word);
}

// Returns false and changes nothing without an image, for another role or for text that does not
// parse. The pairs are not sorted here, since moving rows during entry would shift the cell under
// the user.
bool T720RMTTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    quint16 word = 0;
    if (!FImage || role != Qt::EditRole || !index.isValid() || !Parse(index, value.toString(), word))
        return false;
    const int row = index.row();
    if (FKind == ColdJunction) {
        // The table is read, changed in one word and set back whole. Indexing does not grow the
        // list, so it must already hold this row.
        QList<quint16> words = FImage->GetColdJunctionTable();
        words[row] = word;
        FImage->SetColdJunctionTable(words);
    } else {
        // Both output columns write table 2, so an entry in mA replaces the raw value and the
        // other way round.
        const int table = index.column() == 1 ? 1 : 2;
        QList<quint16> words = FImage->GetLinearisationTable(table);
        words[row] = word;
        FImage->SetLinearisationTable(table, words);
    }
    // The output shows in two cells.
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    // Called after the image holds the new word, so a listener can read or save it at once.
    if (OnChanged)
        OnChanged();
    return true;
}

// ---- The cell editor ----

QWidget* T720RMTLineEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("CellEditor"));
    editor->setFrame(false);
    // Remembered so that the edit can be ended or checked from outside the view. The fields are
    // mutable because Qt declares this method const; the index is persistent and turns invalid if
    // the model resets.
    FEditor = editor;
    FIndex = index;
    return editor;
}

void T720RMTLineEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // A late destroy of an old editor must not wipe the record of a newer one, hence the
    // comparison. Finish may also have cleared the fields already.
    if (FEditor == editor) {
        FEditor = nullptr;
        FIndex = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void T720RMTLineEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

void T720RMTLineEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Runs when the view handles commitData; the model parses the text again and ignores it if
    // invalid.
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

// Also false when no edit is open or the cell has vanished, because an invalid index has no model
// and the cast then yields null.
bool T720RMTCellDelegate::EditorValid() const
{
    const auto* model = qobject_cast<const T720RMTTableModel*>(FIndex.model());
    return FEditor && model && model->CanSave(FIndex, FEditor->text());
}

// Closes the editor in every case, so refused text is lost: with "abc" in the cell, Finish(true)
// stores nothing and returns false, while Finish(false) returns true. With no edit open it returns
// true.
bool T720RMTCellDelegate::Finish(bool save)
{
    if (!FEditor)
        return true;
    // Held in a local, since the signals below can lead to destroyEditor, which clears the field.
    QLineEdit* editor = FEditor;
    const bool valid = EditorValid();
    // Must come before closeEditor, as the view reads the text from the editor while it is still
    // open.
    if (save && valid)
        emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The view drops the editor later; it no longer counts as editing.
    FEditor = nullptr;
    FIndex = QPersistentModelIndex();
    return !save || valid;
}

bool T720RMTCellDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Valid text falls through to the base class, which commits and closes. Escape is not among
    // the ending keys, so it can abandon even an invalid entry.
    if (watched == FEditor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
        if (ends && !EditorValid()) {
            // Refused silently: the cell stays in edit.
            event->accept();
            return true;
        }
    }
    // Returning true here keeps the base class from committing and closing the editor on loss of
    // focus.
    if (watched == FEditor && event->type() == QEvent::FocusOut && !EditorValid()) {
        // An invalid value takes the focus back.
        QPointer<QLineEdit> editor = FEditor;
        // Delayed to the next turn of the event loop because the focus change is still under way.
        // An editor closed meanwhile, as after Escape, is hidden or deleted and must not take the
        // focus.
        QTimer::singleShot(0, editor, [editor] {
            if (editor && editor->isVisible())
                editor->setFocus();
        });
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// ---- The frame ----

TFrame_720RMTTables::TFrame_720RMTTables(QWidget* parent) : QWidget(parent)
{
    // The tables let go of the unit's image while the unit is whole: an open
    // cell edit is abandoned.
    FUnit.OnGoing = [this](TUnit720RMT&, const TUnitGoingNotice&) {
        // Finishing with false avoids a write into a unit that is going away, and the change
        // notice that would follow.
        FColdJunctionDelegate->Finish(false);
        FLinearisationDelegate->Finish(false);
        // The models hold bare pointers, so without this they would go on reading an image whose
        // unit is gone.
        FColdJunction->SetImage(nullptr);
        FLinearisation->SetImage(nullptr);
    };
    setObjectName(QStringLiteral("Frame_720RMTTables"));
    auto* column = new QVBoxLayout(this);

    auto* typeRow = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Thermocouple Type"), this);
    ComboBox_ThermoCoupleType = Named<QComboBox>("ComboBox_ThermoCoupleType", this);
    // The order matters: the index is stored as the thermocouple type, and the code tests for 0
    // (mV) and 5 (User Defined).
    ComboBox_ThermoCoupleType->addItems({QStringLiteral("mV"), QStringLiteral("E"), QStringLiteral("J"),
                                         QStringLiteral("K"), QStringLiteral("T"), QStringLiteral("User Defined")});
    typeLabel->setBuddy(ComboBox_ThermoCoupleType);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(ComboBox_ThermoCoupleType);
    typeRow->addStretch(1);
    column->addLayout(typeRow);

    CheckBox_TempComp = Named<QCheckBox>("CheckBox_TempComp", this);
    CheckBox_TempComp->setText(QStringLiteral("Enable Cold Junction Temperature Compensation"));
    column->addWidget(CheckBox_TempComp);

    Panel_ThermoParams = Named<QFrame>("Panel_ThermoParams", this);
    auto* params = new QVBoxLayout(Panel_ThermoParams);
    params->setContentsMargins(0, 0, 0, 0);
    CheckBox_PostLin = Named<QCheckBox>("CheckBox_PostLin", Panel_ThermoParams);
    CheckBox_PostLin->setText(QStringLiteral("Enable Post Linearization Scaling"));
    params->addWidget(CheckBox_PostLin);

    Panel_Postlinearisation = Named<QFrame>("Panel_Postlinearisation", Panel_ThermoParams);
    Panel_Postlinearisation->setFrameShape(QFrame::StyledPanel);
    auto* postLin = new QGridLayout(Panel_Postlinearisation);
    Label_Param1 = Named<QLabel>("Label_Param1", Panel_Postlinearisation);
    Label_Param1Val = Named<QLabel>("Label_Param1Val", Panel_Postlinearisation);
    Label_Param2 = Named<QLabel>("Label_Param2", Panel_Postlinearisation);
    Label_Param2Val = Named<QLabel>("Label_Param2Val", Panel_Postlinearisation);
    Label_Warning = Named<QLabel>("Label_Warning", Panel_Postlinearisation);
    SetTextColour(Label_Warning, Qt::red);
    Button_EditPostLin = Named<QPushButton>("Button_EditPostLin", Panel_Postlinearisation);
    Button_EditPostLin->setText(QStringLiteral("&Edit"));
    Button_EditPostLin->setAutoDefault(false);
    ComboBox_DisplayFormat = Named<QComboBox>("ComboBox_DisplayFormat", Panel_Postlinearisation);
    // The index doubles as the stored format: 0 for low and high values, 1 for offset and slope.
    ComboBox_DisplayFormat->addItems({QStringLiteral("Low and High Values"), QStringLiteral("Offset and Slope")});
    postLin->addWidget(Label_Param1, 0, 0);
    postLin->addWidget(Label_Param1Val, 0, 1);
    postLin->addWidget(Button_EditPostLin, 0, 2);
    postLin->addWidget(Label_Param2, 1, 0);
    postLin->addWidget(Label_Param2Val, 1, 1);
    postLin->addWidget(ComboBox_DisplayFormat, 1, 2);
    postLin->addWidget(Label_Warning, 2, 0, 1, 3);
    postLin->setColumnMinimumWidth(1, 120);
    params->addWidget(Panel_Postlinearisation);
    auto* paramsRow = new QHBoxLayout;
    paramsRow->addWidget(Panel_ThermoParams);
    paramsRow->addStretch(1);
    column->addLayout(paramsRow);

    Panel_Tables = Named<QFrame>("Panel_Tables", this);
    auto* tables = new QHBoxLayout(Panel_Tables);
    tables->setContentsMargins(0, 0, 0, 0);
    const auto newTable = [this](const char* name, const QString& title, QHBoxLayout* row) {
        auto* group = new QGroupBox(title, Panel_Tables);
        auto* box = new QVBoxLayout(group);
        auto* table = Named<QTableView>(name, group);
        table->verticalHeader()->setVisible(false);
        table->verticalHeader()->setDefaultSectionSize(20);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
        box->addWidget(table);
        row->addWidget(group);
        return table;
    };
    Table_ColdJunction = newTable("Table_ColdJunction", QStringLiteral("Cold Junction Compensation"), tables);
    Table_Linearisation = newTable("Table_Linearisation", QStringLiteral("Linearization Table"), tables);
    tables->addStretch(1);
    column->addWidget(Panel_Tables, 1);
    column->addStretch(0);

    // Models and delegates are children of the frame, as a view does not take ownership of them.
    // Each table needs its own delegate because a delegate tracks a single open editor.
    FColdJunction = new T720RMTTableModel(T720RMTTableModel::ColdJunction, this);
    FLinearisation = new T720RMTTableModel(T720RMTTableModel::Linearisation, this);
    FColdJunctionDelegate = new T720RMTCellDelegate(this);
    FLinearisationDelegate = new T720RMTCellDelegate(this);
    Table_ColdJunction->setModel(FColdJunction);
    Table_ColdJunction->setItemDelegate(FColdJunctionDelegate);
    Table_Linearisation->setModel(FLinearisation);
    Table_Linearisation->setItemDelegate(FLinearisationDelegate);
    Table_ColdJunction->setMinimumWidth(220);
    Table_Linearisation->setMinimumWidth(400);
    FColdJunction->OnChanged = [this] { TablesChanged(); };
    FLinearisation->OnChanged = [this] { TablesChanged(); };

    // The activated and clicked signals come from user actions, not from setCurrentIndex or
    // setChecked, so filling the controls does not trigger the handlers; FFilling guards them as
    // well.
    connect(ComboBox_ThermoCoupleType, &QComboBox::activated, this, [this] { ComboBox_ThermoCoupleTypeClick(); });
    connect(CheckBox_PostLin, &QCheckBox::clicked, this, [this] { CheckBox_PostLinClick(); });
    connect(CheckBox_TempComp, &QCheckBox::clicked, this, [this] { CheckBox_TempCompClick(); });
    connect(ComboBox_DisplayFormat, &QComboBox::activated, this, [this] { ComboBox_DisplayFormatClick(); });
    connect(Button_EditPostLin, &QPushButton::clicked, this, [this] { Button_EditPostLinClick(); });
    // Reports focus moves across the whole application, so FocusChanged has to pick out those that
    // leave the linearisation table.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
}

TFrame_720RMTTables::~TFrame_720RMTTables() = default;

// Null without a unit or without its block maps; callers test for this before use.
TBlockMaps720RMT* TFrame_720RMTTables::Image() const
{
    return FUnit ? FUnit->GetBlockMaps() : nullptr;
}

// Null or a unit of another type empties both tables and leaves the other controls as they were.
void TFrame_720RMTTables::LoadUnit(TUnit* unit)
{
    // Comes first, while the models still point at the old image, so a pending value is stored in
    // the unit it was typed for.
    FinishEditing();
    FUnit = dynamic_cast<TUnit720RMT*>(unit);
    TBlockMaps720RMT* image = Image();
    FColdJunction->SetImage(image);
    FLinearisation->SetImage(image);
    if (!image)
        return;
    const int type = image->GetThermocoupleType();
    FFilling = true;
    // A stored type outside 1 to 5 is shown as mV; the image itself keeps its value.
    ComboBox_ThermoCoupleType->setCurrentIndex(type >= 1 && type <= 5 ? type : 0);
    FFilling = false;
    DisplayThermoCoupleSelection();
    UpdatePostLinPanel();
}

bool TFrame_720RMTTables::IsEditing() const
{
    return FColdJunctionDelegate->IsEditing() || FLinearisationDelegate->IsEditing();
}

void TFrame_720RMTTables::FinishEditing()
{
    // A cold-junction value is saved when valid, otherwise abandoned; the
    // same for a linearisation value.
    FColdJunctionDelegate->Finish(true);
    FLinearisationDelegate->Finish(true);
}

void TFrame_720RMTTables::TablesChanged()
{
    if (OnTablesChanged)
        OnTablesChanged(*this);
}

void TFrame_720RMTTables::FocusChanged(QWidget* old, QWidget* now)
{
    // The cell editor is a descendant of the table, so moving between a cell and its editor does
    // not count as leaving. A null widget, as when the application loses focus, counts as outside.
    const auto inside = [this](QWidget* widget) {
        return widget && (widget == Table_Linearisation || Table_Linearisation->isAncestorOf(widget));
    };
    if (!FUnit || !inside(old) || inside(now))
        return;
    // Leaving the linearisation table: a pending valid value is saved (an
    // invalid one has taken the focus back), then the pairs are sorted.
    if (FLinearisationDelegate->IsEditing())
        return;
    // Sorting resets the model and would discard an open editor, which is why an edit still open
    // ends the method above.
    SortLinearisationTable();
}

void TFrame_720RMTTables::SortLinearisationTable()
{
    TBlockMaps720RMT* image = Image();
    if (!image)
        return;
    // All points take part, including those with input 0, which sort after negative inputs and
    // before positive ones.
    QList<quint16> inputs = image->GetLinearisationTable(1);
    QList<quint16> outputs = image->GetLinearisationTable(2);
    const QList<quint16> before = inputs;
    QList<int> order;
    SortLinearisationPairs(inputs, outputs, &order);
    // Comparing the inputs is enough: if they were already in order, the stable sort moved no pair
    // and the outputs are unchanged too. Leaving early avoids a needless reset and change notice.
    if (inputs == before)
        return;
    image->SetLinearisationTable(1, inputs);
    image->SetLinearisationTable(2, outputs);
    // Read before Redraw, which clears it. The order list then maps it to its new row: with order
    // 1, 2, 0 the pair from row 0 is found at row 2, so the selection follows the pair.
    const QModelIndex current = Table_Linearisation->currentIndex();
    FLinearisation->Redraw();
    if (current.isValid())
        Table_Linearisation->setCurrentIndex(
            FLinearisation->index(int(order.indexOf(current.row())), current.column()));
    TablesChanged();
}

// Picking a type resets the related options instead of keeping earlier ones: post-linearisation
// on, slope 1, and cold-junction compensation off for mV but on for the rest.
void TFrame_720RMTTables::ComboBox_ThermoCoupleTypeClick()
{
    TBlockMaps720RMT* image = Image();
    if (FFilling || !image)
        return;
    const int type = ComboBox_ThermoCoupleType->currentIndex();
    // Option 64 is what CheckBox_PostLin shows, and option 128 is what CheckBox_TempComp shows.
    image->SetTableOption(64, true);
    if (type == 0) {
        image->SetThermocoupleType(0);
        image->SetTableOption(128, false);
        image->SetPostLinOffsetRaw(0x4000);
        image->SetPostLinSlope(1.0);
    } else {
        image->SetTableOption(128, true);
        image->SetPostLinOffsetRaw(0);
        image->SetPostLinSlope(1.0);
        image->SetThermocoupleType(type);
    }
    DisplayThermoCoupleSelection();
    // Set before the panel update, which changes it to 1 for mV; the other types start with low
    // and high values.
    image->SetPostLinFormat(0);
    UpdatePostLinPanel();
    TablesChanged();
}

// Takes the type from the combo box, not the image, so the box must be set first. User Defined
// swaps the parameter panel for the tables, and mV hides the compensation box.
void TFrame_720RMTTables::DisplayThermoCoupleSelection()
{
    TBlockMaps720RMT* image = Image();
    if (!image)
        return;
    const int type = ComboBox_ThermoCoupleType->currentIndex();
    Panel_ThermoParams->setVisible(type != 5);
    Panel_Tables->setVisible(type == 5);
    CheckBox_TempComp->setVisible(type != 0);
    // The flag is a plain bool cleared at the end, so such fills must not be nested: an inner one
    // would clear it too early.
    FFilling = true;
    CheckBox_PostLin->setChecked(image->GetTableOption(64));
    CheckBox_TempComp->setChecked(image->GetTableOption(128));
    FFilling = false;
    EnableColdJunctionTable(CheckBox_TempComp->isChecked());
}

// Sets both the look and the enabled state, so it must run whenever option 128 changes or is
// loaded.
void TFrame_720RMTTables::EnableColdJunctionTable(bool enabled)
{
    // Greyed: the active and selected cells in the window colour on button
    // face cells, grey text; enabled: highlighted cells, window text. The
    // colours hold in every state of the table.
    const QPalette standard = QApplication::palette(Table_ColdJunction);
    QPalette colours = Table_ColdJunction->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QPalette::ColorGroup source = enabled ? QPalette::Active : group;
        if (enabled) {
            colours.setColor(group, QPalette::Base, standard.color(source, QPalette::Base));
            colours.setColor(group, QPalette::Highlight, standard.color(source, QPalette::Highlight));
            colours.setColor(group, QPalette::HighlightedText, standard.color(source, QPalette::HighlightedText));
            colours.setColor(group, QPalette::Text, standard.color(source, QPalette::Text));
        } else {
            colours.setColor(group, QPalette::Base, standard.color(QPalette::Active, QPalette::Button));
            colours.setColor(group, QPalette::Highlight, standard.color(QPalette::Active, QPalette::Base));
            colours.setColor(group, QPalette::HighlightedText, GreyTextColour());
            colours.setColor(group, QPalette::Text, GreyTextColour());
        }
    }
    Table_ColdJunction->setPalette(colours);
    Table_ColdJunction->setEnabled(enabled);
}

void TFrame_720RMTTables::CheckBox_PostLinClick()
{
    TBlockMaps720RMT* image = Image();
    if (FFilling || !image)
        return;
    image->SetTableOption(64, CheckBox_PostLin->isChecked());
    // Needed because the Edit button is enabled only while option 64 is set.
    UpdatePostLinPanel();
    TablesChanged();
}

void TFrame_720RMTTables::CheckBox_TempCompClick()
{
    TBlockMaps720RMT* image = Image();
    if (FFilling || !image)
        return;
    image->SetTableOption(128, CheckBox_TempComp->isChecked());
    // The option alone does not alter the table, so its enabled state is brought in line here.
    EnableColdJunctionTable(CheckBox_TempComp->isChecked());
    TablesChanged();
}

// Besides showing values this can write to the image: mV has no temperature range to show, so its
// format is forced to offset and slope and the choice is locked.
void TFrame_720RMTTables::UpdatePostLinPanel()
{
    TBlockMaps720RMT* image = Image();
    if (!image)
        return;
    const int type = ComboBox_ThermoCoupleType->currentIndex();
    if (type == 5) {
        Panel_Postlinearisation->setVisible(false);
        return;
    }
    Panel_Postlinearisation->setVisible(true);
    Button_EditPostLin->setEnabled(image->GetTableOption(64));
    FFilling = true;
    if (type == 0) {
        image->SetPostLinFormat(1);
        ComboBox_DisplayFormat->setCurrentIndex(1);
        ComboBox_DisplayFormat->setEnabled(false);
    } else {
        ComboBox_DisplayFormat->setEnabled(true);
        // Any stored format other than 0 selects offset and slope.
        ComboBox_DisplayFormat->setCurrentIndex(image->GetPostLinFormat() != 0 ? 1 : 0);
    }
    FFilling = false;
    ShowPostLinValues();
}

// Runs after each change of type, format or values, so it clears the old warning and sets the
// colours afresh each time.
void TFrame_720RMTTables::ShowPostLinValues()
{
    TBlockMaps720RMT* image = Image();
    if (!image)
        return;
    Label_Warning->clear();
    const int type = image->GetThermocoupleType();
    bool error = false;
    double low = 0;
    double high = 0;
    if (TBlockMaps720RMT::HasDefaultTemperatures(type)) {
        low = image->GetPostLinLowTemperature();
        high = image->GetPostLinHighTemperature();
        // Warns when the range reaches beyond the defaults on either side. With defaults of 0 and
        // 500, for instance, -10 to 500 warns while 0 to 500 does not.
        error = image->GetDefaultLowTemperature() > low || image->GetDefaultHighTemperature() < high;
    } else if (image->GetPostLinFormat() == 0) {
        // Without default temperatures low and high stay 0 and mean nothing, so the format is
        // switched before the labels below are chosen by it.
        image->SetPostLinFormat(1);
    }
    const QColor colour = error ? QColor(Qt::red) : palette().color(QPalette::WindowText);
    SetTextColour(Label_Param1Val, colour);
    SetTextColour(Label_Param2Val, colour);
    if (error)
        Label_Warning->setText(QStringLiteral("Warning: Temperature range error"));
    if (image->GetPostLinFormat() != 0) {
        Label_Param1->setText(QStringLiteral("Offset"));
        Label_Param1Val->setText(QString::number(image->GetPostLinOffset()));
        Label_Param2->setText(QStringLiteral("Slope"));
        Label_Param2Val->setText(Fixed(image->GetPostLinSlope(), 2));
    } else {
        Label_Param1->setText(QStringLiteral("Low"));
        Label_Param1Val->setText(Fixed(low, 2) + QStringLiteral(" Deg C"));
        Label_Param2->setText(QStringLiteral("High"));
        Label_Param2Val->setText(Fixed(high, 2) + QStringLiteral(" Deg C"));
    }
}

void TFrame_720RMTTables::ComboBox_DisplayFormatClick()
{
    TBlockMaps720RMT* image = Image();
    if (FFilling || !image)
        return;
    image->SetPostLinFormat(ComboBox_DisplayFormat->currentIndex());
    // Only the labels change with the format; the handler does not touch the offset or slope.
    ShowPostLinValues();
    TablesChanged();
}

void TFrame_720RMTTables::Button_EditPostLinClick()
{
    // The labels are read again only when the edit call returns true; the tests before it keep the
    // call from running without a unit or an image.
    if (FUnit && FUnit->GetBlockMaps() && FUnit->EditPostLinearisation())
        ShowPostLinValues();
}
