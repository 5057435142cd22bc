/*
 * Asks for a unit type and, where the type offers any, a protocol type. The caller fills the unit
 * box first; choosing a type then looks up its protocols in the configuration, shows or hides the
 * protocol box and decides whether OK is enabled. With ProtocolOnly set only the protocol box is
 * shown, and its entries must have been filled before the showing. OK leaves the translated unit
 * type and the protocol number in the form's fields.
 */
#include "app/dialogs/UnitTypeForm.h"

#include "app/dialogs/DialogControls.h"

#include "devices/ModelFactory.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/settings/IniFile.h"
#include "foundation/text/TextConversions.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitListInterface.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>

namespace {

// Looked up on each use rather than kept; the result can be null, which the methods below test
// for.
TUnits* ProjectUnits()
{
    return TUnits::AsUnits(TheUnitList());
}

constexpr int DesignedWidth = 270;

} // namespace

// Estimates the width a window needs to show its whole title: the text in the bold title font plus
// three bar heights. A title 230 pixels wide and a bar of 22 give 230 + 66 = 296.
int TitleBarWidth(const QWidget& window)
{
    const QString title = window.windowTitle();
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar =
        std::max(metrics.height(), window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    return metrics.horizontalAdvance(title) + 3 * bar;
}

// Keeps the order of protocolNames and returns only protocols that list the unit type's model
// code. Each name leads to a section, and the codes come from the section of that name with
// "_TYPES" added: "ABC" is looked up in "ABC_TYPES". A blank type, or one that is not
// driver-programmed, gives an empty list.
QList<TProtocolEntry> ProtocolListForUnitType(const QStringList& protocolNames, const QString& unitType)
{
    QList<TProtocolEntry> list;
    if (unitType.trimmed().isEmpty() || !IsDriverProgrammedModel(unitType))
        return list;
    const QString modelCode = ReadRequiredIniString(unitType.trimmed(), TUnits::UnitTypesSection).trimmed();
    for (const QString& name : protocolNames) {
        const QString section = ReadRequiredIniString(name, TUnits::ProtocolTypesSection).trimmed();
        const QString userType = ReadRequiredIniString(QStringLiteral("UserType"), section).trimmed();
        const TIniFile* file = ConfigDB() ? ConfigDB()->IniFile() : nullptr;
        if (!file)
            continue;
        const QStringList codes = file->ReadSection(section + QStringLiteral("_TYPES"));
        const bool offered = std::any_of(codes.begin(), codes.end(), [&modelCode](const QString& code) {
            // Spaces and letter case in the configuration don't matter for the match.
            return code.trimmed().compare(modelCode, Qt::CaseInsensitive) == 0;
        });
        // A UserType that is not a number becomes -1.
        if (offered)
            list.append({name, TextToIntDef(userType, -1)});
    }
    return list;
}

TTheUnitType_Form::TTheUnitType_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TheUnitType_Form"));
    setWindowTitle(QStringLiteral("Select the Unit Type"));
    HideBorderIcons();
    auto* grid = new QGridLayout(this);
    UnitTypes_Label = new QLabel(QStringLiteral("Unit Type"), this);
    UnitTypes_ComboBox = new QComboBox(this);
    UnitTypes_ComboBox->setObjectName(QStringLiteral("UnitTypes_ComboBox"));
    UnitTypes_ComboBox->setMaxVisibleItems(30);
    ProtocolTypes_Label = new QLabel(QStringLiteral("Protocol Type"), this);
    ProtocolTypes_ComboBox = new QComboBox(this);
    ProtocolTypes_ComboBox->setObjectName(QStringLiteral("ProtocolTypes_ComboBox"));
    ProtocolTypes_ComboBox->setMaxVisibleItems(15);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    grid->addWidget(UnitTypes_Label, 0, 0);
    grid->addWidget(UnitTypes_ComboBox, 1, 0, 1, 2);
    grid->addWidget(ProtocolTypes_Label, 2, 0);
    grid->addWidget(ProtocolTypes_ComboBox, 3, 0, 1, 2);
    // The boxes stand at the top, under their labels; the room the hidden
    // protocol box leaves lies above the buttons.
    grid->setRowStretch(4, 1);
    grid->addWidget(OK_BitBtn, 5, 0);
    grid->addWidget(Cancel_BitBtn, 5, 1);
    setMinimumSize(270, 158);

    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(UnitTypes_ComboBox, &QComboBox::currentIndexChanged, this, [this] { UnitTypes_ComboBoxChange(); });
    connect(ProtocolTypes_ComboBox, &QComboBox::currentIndexChanged, this, [this] { ProtocolTypes_ComboBoxChange(); });
}

TTheUnitType_Form::~TTheUnitType_Form() = default;

// Returns false, with the box empty, when there is no unit list or it has no types. A kind other
// than the two below also leaves the box empty but returns true.
bool TTheUnitType_Form::FillUnitTypes(const QString& unitType, int listKind)
{
    FListKind = listKind;
    // Keeps the filling and the preselection from running UnitTypes_ComboBoxChange, so no
    // protocols are looked up here.
    const QSignalBlocker blocker(UnitTypes_ComboBox);
    UnitTypes_ComboBox->clear();
    TUnits* units = ProjectUnits();
    if (!units || !units->HasUnitTypes())
        return false;
    if (listKind == RadioList)
        UnitTypes_ComboBox->addItems(units->GetRadioModels());
    else if (listKind == SerialList)
        UnitTypes_ComboBox->addItems(units->GetSerialModels());
    // Qt selects the first item added to an empty combo box; this takes that back, so that the
    // user has to choose.
    UnitTypes_ComboBox->setCurrentIndex(-1);
    // MatchFixedString ignores case. A type that is not in the list gives -1 and so no selection.
    if (!unitType.isEmpty())
        UnitTypes_ComboBox->setCurrentIndex(UnitTypes_ComboBox->findText(unitType.trimmed(), Qt::MatchFixedString));
    return true;
}

// The box shows display names; the configuration lookup and the result need the translated type.
// The translation can throw, and the handlers that lead here catch it.
QString TTheUnitType_Form::SelectedModelText() const
{
    const QString displayed = UnitTypes_ComboBox->currentText().trimmed();
    TUnits* units = ProjectUnits();
    if (displayed.isEmpty() || !units)
        return QString();
    return units->TranslateUnitType(displayed);
}

const QList<TProtocolEntry>& TTheUnitType_Form::FillProtocolList()
{
    FProtocols.clear();
    TUnits* units = ProjectUnits();
    if (units && UnitTypes_ComboBox->currentIndex() >= 0)
        FProtocols = ProtocolListForUnitType(units->GetProtocolTypes(), SelectedModelText());
    return FProtocols;
}

// Adds the entries in the order of FProtocols, so a box index is also an index into that list.
// SelectProtocolNumber and OK_BitBtnClick rely on this, so the box must not be sorted or filtered
// on its own.
void TTheUnitType_Form::ShowProtocolTypes()
{
    const QSignalBlocker blocker(ProtocolTypes_ComboBox);
    ProtocolTypes_ComboBox->clear();
    for (const TProtocolEntry& entry : FProtocols)
        ProtocolTypes_ComboBox->addItem(entry.Name);
    // Nothing is preselected, so a visible protocol box keeps OK disabled until a protocol is
    // chosen.
    ProtocolTypes_ComboBox->setCurrentIndex(-1);
    const bool shown = !FProtocols.isEmpty();
    ProtocolTypes_ComboBox->setVisible(shown);
    ProtocolTypes_Label->setVisible(shown);
    UpdateOKButton();
}

// Needs the box filled by ShowProtocolTypes. The first entry with the number wins; an unknown
// number leaves the selection as it was.
void TTheUnitType_Form::SelectProtocolNumber(int number)
{
    for (int index = 0; index < FProtocols.size(); ++index)
        if (FProtocols[index].Number == number) {
            ProtocolTypes_ComboBox->setCurrentIndex(index);
            break;
        }
    UpdateOKButton();
}

void TTheUnitType_Form::UpdateOKButton()
{
    const bool typeChosen = UnitTypes_ComboBox->currentIndex() >= 0;
    // isHidden asks for the box's own state; isVisible would also be false while the whole dialog
    // is not yet shown.
    const bool protocolChosen = ProtocolTypes_ComboBox->isHidden() || ProtocolTypes_ComboBox->currentIndex() >= 0;
    OK_BitBtn->setEnabled(typeChosen && protocolChosen);
}

// Starts with no protocols: the empty list makes ShowProtocolTypes hide the protocol box and its
// label.
void TTheUnitType_Form::DisplayUnitSelector()
{
    setWindowTitle(QStringLiteral("Select the Unit Type"));
    FitTitle();
    UnitTypes_Label->setVisible(true);
    UnitTypes_ComboBox->setVisible(true);
    FProtocols.clear();
    ShowProtocolTypes();
}

// Fills nothing itself. The hidden unit box still counts in UpdateOKButton, so a unit type must be
// selected beforehand or OK stays disabled.
void TTheUnitType_Form::DisplayProtocolSelector()
{
    setWindowTitle(QStringLiteral("Select the Protocol Type"));
    FitTitle();
    UnitTypes_Label->setVisible(false);
    UnitTypes_ComboBox->setVisible(false);
    ProtocolTypes_Label->setVisible(true);
    ProtocolTypes_ComboBox->setVisible(true);
}

void TTheUnitType_Form::FitTitle()
{
    const int width = std::max(DesignedWidth, TitleBarWidth(*this));
    // The minimum is set anew for each title and can shrink back to DesignedWidth, while the
    // window itself is only ever widened.
    setMinimumWidth(width);
    if (this->width() < width)
        resize(width, height());
}

void TTheUnitType_Form::showEvent(QShowEvent* event)
{
    // Restoring a minimised window must not run FormShow again, as in unit mode that would discard
    // the protocols on offer.
    if (!event->spontaneous())
        FormShow();
    TForm_View::showEvent(event);
}

void TTheUnitType_Form::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        FormClose();
    TForm_View::hideEvent(event);
}

void TTheUnitType_Form::FormShow()
{
    if (ProtocolOnly)
        DisplayProtocolSelector();
    else
        DisplayUnitSelector();
    UpdateOKButton();
}

// Brings back what DisplayProtocolSelector hid. The selections and results are left alone, so they
// can be read after the dialog has closed.
void TTheUnitType_Form::FormClose()
{
    UnitTypes_Label->setVisible(true);
    UnitTypes_ComboBox->setVisible(true);
}

void TTheUnitType_Form::UnitTypes_ComboBoxChange()
{
    try {
        FillProtocolList();
    } catch (const Exception& error) {
        // After a failed lookup the type counts as having no protocols, and ShowProtocolTypes
        // hides the box.
        FProtocols.clear();
        ShowError(error.Message());
    }
    ShowProtocolTypes();
}

void TTheUnitType_Form::ProtocolTypes_ComboBoxChange()
{
    UpdateOKButton();
}

void TTheUnitType_Form::OK_BitBtnClick()
{
    // The results are reset first, so that an early return can't leave those of a former showing.
    FUnitType.clear();
    FProtocolNumber = -1;
    const bool protocolShown = !ProtocolTypes_ComboBox->isHidden();
    if (protocolShown && ProtocolTypes_ComboBox->currentText().isEmpty()) {
        // Any answer but OK cancels the whole dialog; going on leaves the protocol number at -1.
        if (MessageDlg(QStringLiteral("No Protocol Type has been selected. Continue?"), TMsgDlgType::mtConfirmation,
                       mbOKCancel) != mrOk) {
            done(mrCancel);
            return;
        }
    }
    // With ProtocolOnly the unit type result stays empty, as the caller already knows the unit.
    if (!ProtocolOnly) {
        if (UnitTypes_ComboBox->currentText().trimmed().isEmpty()) {
            ShowError(QStringLiteral("No Unit Type has been selected!"));
            done(mrCancel);
            return;
        }
        try {
            FUnitType = SelectedModelText();
        } catch (const Exception& error) {
            ShowError(error.Message());
            done(mrCancel);
            return;
        }
    }
    const int index = ProtocolTypes_ComboBox->currentIndex();
    // A number is taken only from a protocol box that is shown; entries left in a hidden one don't
    // count.
    if (protocolShown && index >= 0 && index < FProtocols.size())
        FProtocolNumber = FProtocols[index].Number;
    done(mrOk);
}
