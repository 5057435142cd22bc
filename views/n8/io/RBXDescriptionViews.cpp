/*
 * Lists RBX device descriptions in a table and edits or adds one in a dialog. The manager page
 * holds the list frame and passes loading and attaching on to it; the list frame rebuilds its rows
 * from the bound list. A row keeps a pointer to its description, takes its texts from it and is
 * drawn in the error style when the device ID is out of range. The dialog loads its fields when
 * shown, checks them after each change and writes to the model from the Apply button, inside a
 * handled command.
 */
#include "views/n8/io/RBXDescriptionViews.h"

#include "foundation/core/Rescale.h"
#include "foundation/services/Prompt.h"
#include "foundation/widgets/ControlUtilities.h"
#include "n8model/io/RBXDescriptions.h"
#include "views/n8/io/IOPages.h"
#include "views/tables/ColumnFitter.h"
#include "views/tables/ErrorHandler.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Both ends count as valid, as in the dialog's spin box; an ID of 0 does not. The rows use this to
// mark errors and the dialog uses it to lock its fields.
bool IsValidDeviceID(int id)
{
    return id >= 1 && id <= TRBXDeviceDescriptionList::MaxDevices;
}

} // namespace

// ---- TFrame_ViewRBXDescriptionList ----------------------------------------------------------------

TFrame_ViewRBXDescriptionList::TFrame_ViewRBXDescriptionList(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewRBXDescriptionList(parent, object, TObjectArray())
{}

TFrame_ViewRBXDescriptionList::TFrame_ViewRBXDescriptionList(QWidget* parent, TObjectBasic* object,
                                                             const TObjectArray& objects)
    : TFrame_ViewTableManager(parent, object, objects, QStringLiteral("Frame_ViewRBXDescriptionList"))
{
    Frame_Table->DrawGrid->setSelectionMode(QAbstractItemView::SingleSelection);
}

void TFrame_ViewRBXDescriptionList::LoadView()
{
    FList = TRBXDeviceDescriptionList::AsRBXDeviceDescriptionList(BoundObject);
    // Cleared first, so that loading again replaces the rows and does not add a second set.
    ClearTable();
    BuildTableFromList();
    Frame_Table->SetColumnCount(3);
    // One width for each field in the heading's column map: name, device ID and device type. A new
    // column needs a change here, in the column count and in the map.
    const int widths[] = {120, 64, 64};
    for (int column = 0; column < 3; ++column)
        Frame_Table->SetGivenColumnWidth(column, ScalePixels(widths[column]));
    Frame_Table->ColumnFitter()->FitNow();
}

// ---- TFrame_ViewRBXDescriptionManager ---------------------------------------------------------------

TFrame_ViewRBXDescriptionManager::TFrame_ViewRBXDescriptionManager(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewRBXDescriptionManager(parent, object, TObjectArray())
{}

TFrame_ViewRBXDescriptionManager::TFrame_ViewRBXDescriptionManager(QWidget* parent, TObjectBasic* object,
                                                                   const TObjectArray& objects)
    : TFrame_View(parent, object, objects, QStringLiteral("Frame_ViewRBXDescriptionManager"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Bound to the same object as the page, so both work on one list.
    FListFrame = new TFrame_ViewRBXDescriptionList(this, BoundObject);
    layout->addWidget(FListFrame);
    // Comes after the list frame is made, because LoadView passes the load on to it.
    LoadView();
}

TFrame_ViewRBXDescriptionManager::~TFrame_ViewRBXDescriptionManager()
{
    // Frees the list frame before the base class destructors run. A deleted Qt child leaves its
    // parent's list of children, so it is not deleted a second time with the page.
    SafeFreeAndNil(FListFrame);
}

void TFrame_ViewRBXDescriptionManager::PrepareShow()
{
    FillParentWith(this);
}

void TFrame_ViewRBXDescriptionManager::LoadView()
{
    FList = TRBXDeviceDescriptionList::AsRBXDeviceDescriptionList(BoundObject);
    if (FListFrame)
        FListFrame->LoadView();
}

// The page attaches first and then the list frame it made, which is a view with an attachment of
// its own.
void TFrame_ViewRBXDescriptionManager::AttachToModel()
{
    TFrame_View::AttachToModel();
    if (FListFrame)
        FListFrame->AttachToModel();
}

// ---- Rows -----------------------------------------------------------------------------------------------

void TListViewRBXDescriptionHeading::ClearColumnMap()
{
    TListViewItem::ClearColumnMap();
    // The fields appear in this order. Field 0, the "#" text, is not in the map, so the base map
    // has to be emptied first and just these three added.
    for (int field : {1, 2, 3})
        AddColumnField(0, field);
}

// The field numbers must agree with those in TListViewRBXDescription::GetDataText, or a heading
// would stand over the wrong values.
QString TListViewRBXDescriptionHeading::GetFieldText(int fieldId, int) const
{
    switch (fieldId) {
    case 0:
        return QStringLiteral("#");
    case 1:
        return QStringLiteral("Name");
    case 2:
        return QStringLiteral("Device ID");
    case 3:
        return QStringLiteral("Device Type");
    default:
        return QString();
    }
}

void TListViewRBXDescription::SetListMode()
{
    // The row is to show data, so heading mode is switched off before its description is looked
    // up.
    SetHeadingMode(false);
    FDescription = TRBXDeviceDescription::AsRBXDeviceDescription(GetBoundObject());
}

void TListViewRBXDescription::LoadView()
{
    // Looks the description up again, so the row follows a change of its bound object.
    FDescription = TRBXDeviceDescription::AsRBXDeviceDescription(GetBoundObject());
}

QString TListViewRBXDescription::GetDataText(int, int fieldId) const
{
    // A row without a description shows blank cells.
    if (!FDescription)
        return QString();
    switch (fieldId) {
    case 0:
        return QString::number(FDescription->IndexInOwner());
    case 1:
        return FDescription->GetName();
    case 2:
        return QString::number(FDescription->GetDeviceID());
    case 3:
        return FDescription->GetDeviceTypeName();
    default:
        return QString();
    }
}

TDisplayProperties TListViewRBXDescription::DataDisplayProperties(int, int, const TDisplayProperties& properties) const
{
    // The cell arguments are ignored, so the whole row takes the error style. A description with
    // device ID 0 is marked in all its columns, not just under "Device ID".
    if (FDescription && !IsValidDeviceID(FDescription->GetDeviceID()))
        return AlwaysErrorTextStyle(properties);
    return properties;
}

// ---- TForm_ViewRBXDecriptionEdit ------------------------------------------------------------------------

TForm_ViewRBXDecriptionEdit::TForm_ViewRBXDecriptionEdit(QWidget* owner, TObjectBasic* object)
    : TForm_View(owner, object)
{
    Build();
}

TForm_ViewRBXDecriptionEdit::TForm_ViewRBXDecriptionEdit(QWidget* owner, TObjectListBase* list, TObjectBasic* item)
    : TForm_View(owner, list, item)
{
    Build();
}

// Shared by both constructors, which differ in what they bind: one object to edit, or a list with
// an item. It sets up widgets and connections; the values come later from LoadView.
void TForm_ViewRBXDecriptionEdit::Build()
{
    setWindowTitle(QStringLiteral("Serial Expansion Unit"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Label_Name = new QLabel(QStringLiteral("Name"), this);
    Label_Name->setObjectName(QStringLiteral("Label_Name"));
    Label2 = new QLabel(QStringLiteral("Device ID"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("Device Type"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit_Name = new QLineEdit(this);
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    SetActiveControl(Edit_Name);
    Edit_Name->setMinimumWidth(200);
    SpinEdit_DeviceID = new QSpinBox(this);
    SpinEdit_DeviceID->setObjectName(QStringLiteral("SpinEdit_DeviceID"));
    // The spin box holds its value within this range, so an ID outside it cannot be entered.
    SpinEdit_DeviceID->setRange(1, TRBXDeviceDescriptionList::MaxDevices);
    SpinEdit_DeviceID->setValue(1);
    ComboBox_RBXType = new QComboBox(this);
    ComboBox_RBXType->setObjectName(QStringLiteral("ComboBox_RBXType"));
    // The order sets the stored type: index + 1 is the device type, so "260S-11" is 1, "260S-12"
    // is 2 and "260S-13" is 3. New types go at the end, or the existing numbers shift.
    ComboBox_RBXType->addItems({QStringLiteral("260S-11"), QStringLiteral("260S-12"), QStringLiteral("260S-13")});
    grid->addWidget(Label_Name, 0, 0);
    grid->addWidget(Edit_Name, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(SpinEdit_DeviceID, 1, 1, Qt::AlignLeft);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(ComboBox_RBXType, 2, 1, Qt::AlignLeft);
    layout->addLayout(grid);
    Label_Message = new QLabel(this);
    Label_Message->setObjectName(QStringLiteral("Label_Message"));
    Label_Message->setStyleSheet(QStringLiteral("color: red"));
    // A line of room for a message, as tall as one drawn in its font, so
    // that the dialog keeps its size when a message comes and goes.
    Label_Message->setMinimumHeight(TextLineHeight(Label_Message->fontMetrics()));
    layout->addWidget(Label_Message);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn_OK = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Apply"), this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    // Buttons in a dialog are auto-default by default, and Cancel would then take over as the
    // default button while it has the focus.
    BitBtn_Cancel->setAutoDefault(false);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected after the starting values are set, so Validate does not run while the dialog is
    // still being built.
    connect(Edit_Name, &QLineEdit::textChanged, this, [this] { Validate(); });
    connect(SpinEdit_DeviceID, &QSpinBox::valueChanged, this, [this] { Validate(); });
    connect(ComboBox_RBXType, &QComboBox::currentIndexChanged, this, [this] { Validate(); });
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TForm_ViewRBXDecriptionEdit::showEvent(QShowEvent* event)
{
    // Loaded before the base class handles the event, so the fields are filled when the dialog
    // appears.
    LoadView();
    TForm_View::showEvent(event);
}

void TForm_ViewRBXDecriptionEdit::LoadView()
{
    FDescription = TRBXDeviceDescription::AsRBXDeviceDescription(BoundObject);
    // The list is looked up when there is no description, so at most one of the two is set. A
    // description means editing, a list means adding, and neither leaves Apply disabled.
    FList = FDescription ? nullptr : TRBXDeviceDescriptionList::AsRBXDeviceDescriptionList(OwningList);
    // Without the blockers each field set below would run Validate on a half-loaded form. They
    // last until the method returns, so the call at the end is made directly.
    const QSignalBlocker blockName(Edit_Name);
    const QSignalBlocker blockId(SpinEdit_DeviceID);
    const QSignalBlocker blockType(ComboBox_RBXType);
    // An earlier load may have locked both fields.
    SpinEdit_DeviceID->setEnabled(true);
    ComboBox_RBXType->setEnabled(true);
    if (FDescription) {
        Edit_Name->setText(FDescription->GetName());
        // An ID outside the range is pulled to the nearest end, so a description with ID 0 shows
        // 1.
        SpinEdit_DeviceID->setValue(FDescription->GetDeviceID());
        // The reverse of the mapping in BitBtn_OKClick: type 2 selects index 1. Type 0 gives -1,
        // which selects nothing, and Validate then asks for a device type.
        ComboBox_RBXType->setCurrentIndex(FDescription->GetDeviceType() - 1);
        // A module at a valid id keeps its id and type.
        if (IsValidDeviceID(FDescription->GetDeviceID())) {
            // A module whose stored ID is out of range skips this, so both fields stay open and it
            // can be given a valid ID.
            SpinEdit_DeviceID->setEnabled(false);
            ComboBox_RBXType->setEnabled(false);
        }
    } else if (FList) {
        // The proposed name ends in the proposed ID: with 4 free, it is the default prefix
        // followed by 4.
        const int id = FList->FreeDeviceID();
        SpinEdit_DeviceID->setValue(id);
        Edit_Name->setText(TRBXDeviceDescriptionList::GetDefaultNamePrefix() + QString::number(id));
        ComboBox_RBXType->setCurrentIndex(0);
    } else {
        Edit_Name->clear();
        SpinEdit_DeviceID->setValue(1);
        ComboBox_RBXType->setCurrentIndex(0);
    }
    Validate();
}

// Shows the message of the first test that fails, so the order of the tests decides which one the
// user sees. It also leaves the trimmed name in FName, which BitBtn_OKClick writes.
void TForm_ViewRBXDecriptionEdit::Validate()
{
    Label_Message->clear();
    // Spaces around the name are dropped before the tests, so a name of spaces alone counts as
    // empty.
    FName = Edit_Name->text().trimmed();
    // When editing, the list comes from the description itself. Without a list both uniqueness
    // tests are skipped. They are also given the description being edited, which is null when
    // adding.
    TRBXDeviceDescriptionList* list = FDescription ? FDescription->GetList() : FList;
    QString message;
    if (FName.isEmpty())
        message = QStringLiteral("Please enter a name");
    else if (FName.contains(QLatin1Char('.')))
        message = QStringLiteral("Name may not contain '.'");
    else if (ComboBox_RBXType->currentIndex() < 0)
        message = QStringLiteral("Please choose a device type");
    else if (list && !list->IsNameUnique(FName, FDescription))
        message = QStringLiteral("This name is already in use");
    else if (list && !list->IsDeviceIDUnique(SpinEdit_DeviceID->value(), FDescription))
        message = QStringLiteral("This DeviceID is already in use");
    Label_Message->setText(message);
    // Needs a target as well as valid fields: with neither a description nor a list, Apply stays
    // disabled even when no message is shown.
    BitBtn_OK->setEnabled(message.isEmpty() && (FDescription || FList));
}

void TForm_ViewRBXDecriptionEdit::BitBtn_OKClick()
{
    // Checked again at the click, since the list may have changed after the last edit of a field.
    // The button's enabled state carries the result.
    Validate();
    if (!BitBtn_OK->isEnabled())
        return;
    // A disabled spin box still gives its value, so a locked module is written back with the ID it
    // already had.
    const int id = SpinEdit_DeviceID->value();
    // Turns the combo box index back into the stored type: index 2, "260S-13", becomes 3. Validate
    // has already turned away -1.
    const int type = ComboBox_RBXType->currentIndex() + 1;
    auto* self = static_cast<IObjectObserver*>(this);
    // A write that failed ends the dialog: its command puts the project
    // back and says so once.
    if (RunHandledInCommand(*this, [&] {
            // LoadView sets at most one of the two pointers, so the command either changes the
            // existing description or adds a device. The dialog closes with mrOk here when the
            // command reports success.
            if (FDescription)
                FDescription->SetFromForm(FName, id, self, type);
            else if (FList)
                FList->AddDevice(FName, id, self, type);
        }))
        done(mrOk);
}
