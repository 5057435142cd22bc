/*
 * Keeps a register choice in two forms: a selected item, whose index is also the index into the
 * descriptions, or a bare number used when no item is selected. Setting an address or a new
 * description list ends in ShowAddress, which picks the item or shows the number and then looks up
 * the restriction ranges again. Typed text stays pending until Enter, loss of focus or the timer
 * leads to AcceptText. The range checks rest on the indexes LocateRanges stored last, so it must
 * run after the address, count or ranges change. The free functions below treat a table's
 * drop-down in the same two-form way.
 */
#include "views/n8/registers/IOSelectorCombo.h"

#include "foundation/text/StringDef.h"
#include "legacy/io/InputOutput.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitBaseObject.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace {

// The unit the object is, or belongs to (through its owners).
TUnitBase* UnitOfObject(TObjectBasic* object)
{
    // At most 16 objects are looked at, the given one included, so a cyclic owner chain cannot
    // hang the walk. An owner of another class ends it with null.
    for (int depth = 0; object && depth < 16; ++depth) {
        if (TUnitBase* unit = TUnitBase::AsUnitBase(object))
            return unit;
        object = dynamic_cast<TObjectBasic*>(object->GetOwner());
    }
    return nullptr;
}

// On failure `number` becomes 0, not its former value, so callers must go by the result. Blanks
// around the digits are accepted.
bool ReadRegisterNumber(const QString& text, int& number)
{
    bool ok = false;
    number = text.trimmed().toInt(&ok, 10);
    return ok;
}

} // namespace

// ---- TComboBox_IOSelector -----------------------------------------------------------------------

TComboBox_IOSelector::TComboBox_IOSelector(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typed text is accepted as it stands, never completed to an item.
    setCompleter(nullptr);
    AcceptTimer = new QTimer(this);
    AcceptTimer->setSingleShot(true);
    AcceptTimer->setInterval(2000);
    connect(AcceptTimer, &QTimer::timeout, this, [this] { AcceptText(); });
    // `activated` comes from a user's pick and not from setCurrentIndex, so SetAddress does not
    // call OnSelect.
    connect(this, &QComboBox::activated, this, [this] {
        if (OnSelect)
            OnSelect();
    });
}

TComboBox_IOSelector::~TComboBox_IOSelector()
{
    AcceptTimer->stop();
}

// A pick from the list changes the result without touching FAddress, so FAddress may be out of
// date while an item is selected. Text being typed does not count until AcceptText has run.
int TComboBox_IOSelector::GetAddress() const
{
    const int index = currentIndex();
    if (index >= 0 && index < FDescriptions.size())
        return FDescriptions.at(index).Register;
    return FAddress;
}

void TComboBox_IOSelector::SetAddress(int address)
{
    FAddress = address;
    ShowAddress();
}

void TComboBox_IOSelector::SetDescriptions(const TIORegisterDescriptionArray& descriptions)
{
    // Must come before the descriptions are replaced and the items cleared, because the address
    // may exist only as the selected index.
    FAddress = GetAddress();
    FDescriptions = descriptions;
    // Adding to an empty combo box selects its first item. The blocker hides that passing
    // selection from listeners, and ShowAddress then puts the real one back.
    const QSignalBlocker blocker(this);
    clear();
    for (const TIORegisterDescription& description : FDescriptions)
        addItem(description.Name);
    ShowAddress();
}

int TComboBox_IOSelector::IndexOfAddress(int address) const
{
    for (int i = 0; i < FDescriptions.size(); ++i)
        if (FDescriptions.at(i).Register == address)
            return i;
    return -1;
}

void TComboBox_IOSelector::ShowAddress()
{
    {
        const QSignalBlocker blocker(this);
        // Index -1 also empties the edit text, so an unlisted address outside the ranges leaves
        // the box blank. The selection must be set before LocateRanges, which reads the address
        // through it.
        setCurrentIndex(IndexOfAddress(FAddress));
    }
    LocateRanges();
    if (currentIndex() < 0 && StartInRange)
        setEditText(QString::number(FAddress));
    const TIOAddressRestrictionRange* range = StartRange();
    if (range && range->EvenCount)
        MakeCountEven();
}

// The index is checked again because SetRanges can swap the array after the last LocateRanges. The
// pointer leads into FRanges, so don't keep it across SetRanges.
const TIOAddressRestrictionRange* TComboBox_IOSelector::StartRange() const
{
    return StartInRange && StartRangeIndex >= 0 && StartRangeIndex < FRanges.size() ? &FRanges.at(StartRangeIndex)
                                                                                    : nullptr;
}

void TComboBox_IOSelector::LocateRanges()
{
    const qint32 first = GetAddress();
    // The last register is inclusive: first 101 with count 4 gives 104.
    const qint32 last = first + GetCount() - 1;
    StartInRange = FindIORestrictionRange(FRanges, first, StartRangeIndex);
    EndInRange = FindIORestrictionRange(FRanges, last, EndRangeIndex);
}

void TComboBox_IOSelector::SetCount(int count)
{
    LocateRanges();
    const TIOAddressRestrictionRange* range = StartRange();
    // The direction comes from comparing with the accepted count. With 4 accepted, stepping to 3
    // moves the edit on to 2, and stepping to 5 moves it on to 6; a count of 1 goes up to 2.
    if (!CountTyping && CountEdit && range && range->EvenCount && count > 0 && count % 2 == 1) {
        const int accepted = GetCount();
        if (count >= 3 && count <= accepted) {
            if (count != accepted)
                CountEdit->setValue(CountEdit->value() - 1);
        } else {
            CountEdit->setValue(CountEdit->value() + 1);
        }
        // The odd count is not stored. FCount changes when the owner passes the corrected edit
        // value to SetCount again.
        return;
    }
    FCount = count > 0 ? count : 1;
}

// False without a chosen register or a range, so the three rule checks below then pass. It also
// keeps negative addresses away from their remainder tests.
bool TComboBox_IOSelector::RangeFlag(bool TIOAddressRestrictionRange::*flag) const
{
    const TIOAddressRestrictionRange* range = StartRange();
    return GetAddress() > 0 && range && range->*flag;
}

bool TComboBox_IOSelector::EvenStartOK() const
{
    return !RangeFlag(&TIOAddressRestrictionRange::EvenStart) || GetAddress() % 2 == 0;
}

bool TComboBox_IOSelector::OddStartOK() const
{
    return !RangeFlag(&TIOAddressRestrictionRange::OddStart) || GetAddress() % 2 == 1;
}

bool TComboBox_IOSelector::EvenCountOK() const
{
    return !RangeFlag(&TIOAddressRestrictionRange::EvenCount) || GetCount() % 2 == 0;
}

bool TComboBox_IOSelector::Validate()
{
    FErrorText = QStringLiteral("Invalid selection");
    LocateRanges();
    if (!StartInRange)
        return false;
    // Both ends must have the same range index; a block that runs from one range into the next
    // fails even if both ends are in a range.
    if (!EndInRange || EndRangeIndex != StartRangeIndex) {
        FErrorText = QStringLiteral("Past end of block");
        return false;
    }
    FErrorText.clear();
    if (!EvenStartOK())
        FErrorText = QStringLiteral("Even Start Address Required");
    if (!OddStartOK())
        FErrorText = QStringLiteral("Odd Start Address Required");
    // Start and count faults can appear together: address 100 with count 3, in a range wanting an
    // odd start and an even count, gives two lines.
    if (!EvenCountOK()) {
        if (!FErrorText.isEmpty())
            FErrorText += QLatin1Char('\n');
        FErrorText += QStringLiteral("Even Count Required");
    }
    return FErrorText.isEmpty();
}

// Pass false only when the ranges have been located since the last change; the answer then uses
// the stored start index.
bool TComboBox_IOSelector::IsBitRange(bool locateFirst)
{
    if (locateFirst)
        LocateRanges();
    const TIOAddressRestrictionRange* range = StartRange();
    return range && range->DataType == ioDataBit;
}

// Changes the spin box alone; FCount is not touched here.
void TComboBox_IOSelector::MakeCountEven()
{
    if (!CountEdit)
        return;
    const int value = CountEdit->value();
    if (value % 2 == 0)
        return;
    CountEdit->setValue(value > 0 ? value - 1 : 2);
}

void TComboBox_IOSelector::AcceptText()
{
    const QString text = currentText();
    const int item = findText(text, Qt::MatchExactly);
    if (item >= 0) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(item);
        FAddress = GetAddress();
        LocateRanges();
    } else {
        // "40" gives 40, while "12a" and "-5" give -1, which IsNone reports as no choice. If
        // register 40 is listed, SetAddress selects its item and the name replaces the typed
        // number.
        int number = -1;
        if (!ReadRegisterNumber(text, number) || number < 0)
            number = -1;
        SetAddress(number);
    }
    // Cleared before the callback, so that a handler that moves the focus does not make
    // focusOutEvent accept a second time.
    Typing = false;
    AcceptTimer->stop();
    if (OnAccepted)
        OnAccepted();
}

void TComboBox_IOSelector::keyPressEvent(QKeyEvent* event)
{
    // Enter accepts the typed register and goes no further: it must not
    // reach the dialog's default button before the register is taken.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        AcceptText();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TComboBox_IOSelector::keyReleaseEvent(QKeyEvent* event)
{
    QComboBox::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // Backspace and Delete carry no printable text, so IsTypedKey misses them although they edit
    // the register.
    if (!IsTypedKey(event) && event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete)
        return;
    Typing = true;
    // Starting a running timer restarts it, so the pause counts from the last key.
    AcceptTimer->start();
}

void TComboBox_IOSelector::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Passing through the box without typing neither changes the register nor fires OnAccepted.
    if (Typing)
        AcceptText();
}

bool IsTypedKey(const QKeyEvent* event)
{
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

bool CheckSelectorRegister(TComboBox_IOSelector* selector, bool withUnit, bool noneAcceptable, QLabel* registerLabel,
                           QLabel* descriptionLabel)
{
    bool acceptable = false;
    if (withUnit && selector) {
        // Validate first: it fills the reason shown below.
        const bool valid = selector->Validate();
        acceptable = valid || (noneAcceptable && selector->IsNone());
    }
    if (descriptionLabel) {
        // Without a unit the reason stays hidden although the result is false; the red register
        // label is then the sole sign.
        descriptionLabel->setVisible(withUnit && selector && !acceptable);
        if (selector && !acceptable)
            descriptionLabel->setText(selector->GetErrorText());
    }
    if (registerLabel) {
        QPalette palette = registerLabel->palette();
        palette.setColor(QPalette::WindowText, acceptable ? QColor(0, 0, 255) : QColor(255, 0, 0));
        registerLabel->setPalette(palette);
    }
    return acceptable;
}

// ---- TComboBoxIODropDown ------------------------------------------------------------------------

TComboBoxIODropDown::TComboBoxIODropDown(QWidget* parent) : TComboBoxTemp(parent) {}

TComboBoxIODropDown* CreateIODropDown(TCellEditContext& context, IObjectInterface* row, int rowIndex, int fieldId)
{
    auto* dropDown = new TComboBoxIODropDown(context.Parent);
    PrepareComboEditor(dropDown, context, row, fieldId, 0, rowIndex);
    return dropDown;
}

namespace {

int IndexOfRegister(const TIORegisterDescriptionArray& descriptions, int address)
{
    for (int i = 0; i < descriptions.size(); ++i)
        if (descriptions.at(i).Register == address)
            return i;
    return -1;
}

} // namespace

void FillIODropDown(TComboBoxIODropDown& dropDown, const TIORegisterDescriptionArray& descriptions)
{
    // Read before the descriptions change, as the current index refers to the old list.
    dropDown.Address = GetIODropDownAddress(dropDown);
    dropDown.Descriptions = descriptions;
    const QSignalBlocker blocker(&dropDown);
    dropDown.clear();
    for (const TIORegisterDescription& description : descriptions)
        dropDown.addItem(description.Name);
    dropDown.setCurrentIndex(IndexOfRegister(descriptions, dropDown.Address));
}

// Signals are not blocked here, unlike in FillIODropDown, so listeners hear of a changed index.
// The number of an unlisted register shows only in an editable box.
void SetIODropDownAddress(TComboBoxIODropDown& dropDown, int address)
{
    dropDown.Address = address;
    const int index = IndexOfRegister(dropDown.Descriptions, address);
    dropDown.setCurrentIndex(index);
    if (index < 0 && dropDown.isEditable())
        dropDown.setEditText(QString::number(address));
}

int GetIODropDownAddress(const TComboBoxIODropDown& dropDown)
{
    const int index = dropDown.currentIndex();
    if (index >= 0 && index < dropDown.Descriptions.size())
        return dropDown.Descriptions.at(index).Register;
    return dropDown.Address;
}

QString IODropDownText(const TComboBoxIODropDown& dropDown)
{
    const int index = dropDown.currentIndex();
    if (index < 0 || index >= dropDown.Descriptions.size())
        return QString();
    const TIORegisterDescription& description = dropDown.Descriptions.at(index);
    // A description without an owner fails the cast and falls through to the "#" form; a negative
    // register gives empty text.
    if (const auto* point = dynamic_cast<const TInputOutput*>(description.Owner))
        return point->GetIOName();
    return description.Register < 0 ? QString() : AddressToHashRef(description.Register);
}

void SelectIODropDownByText(TComboBoxIODropDown& dropDown, const QString& text)
{
    int index = -1;
    if (text.startsWith(QLatin1Char('#'))) {
        int number = -1;
        if (ReadRegisterNumber(text.mid(1), number))
            index = IndexOfRegister(dropDown.Descriptions, number);
    } else if (text.size() >= 2) {
        for (int i = 0; i < dropDown.Descriptions.size() && index < 0; ++i) {
            const auto* point = dynamic_cast<const TInputOutput*>(dropDown.Descriptions.at(i).Owner);
            if (point && point->GetIOName() == text)
                index = i;
        }
    }
    // With no match the selection is cleared but Address stays, so GetIODropDownAddress then
    // returns the earlier Address.
    dropDown.setCurrentIndex(index);
}

// ---- Register cells ------------------------------------------------------------------------------

TIORegisterCell IORegisterCell(TObjectBasic* object, int address, bool showDisabled)
{
    // With `showDisabled` off, address 0 goes on to the lookup like any other number.
    if (showDisabled && address < 1)
        return {AppStrings().Disabled, false};
    const QString number = QStringLiteral("#") + QString::number(address);
    const TUnitBase* unit = UnitOfObject(object);
    // Without a unit the number cannot be checked, so it is not marked as an error.
    if (!unit)
        return {number, false};
    const TIORegisterDescription description = unit->GetIORegisterDescription(address);
    if (description.IOType == IOTypeNone)
        return {number, true};
    return {description.Name.isEmpty() ? number : description.Name, false};
}
