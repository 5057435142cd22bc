// The unit base's I/O (TUnitBase): the restrictions and descriptions of its
// I/O registers, and the I/O selector that picks registers.
#include "project/units/UnitBaseObject.h"

#include "foundation/services/Prompt.h"
#include "project/unitlist/UnitsObject.h"

#include <memory>

namespace {

// Answers questions about the unit's I/O registers and lets the user pick one in a selector form.
// The register queries pass the question to the object from GetN8IORegisters and give an empty or
// failing answer when there is none. SelectIO reaches the form through ShowIOSelector and
// CreateIOSelector, while SelectIOInRange goes through SelectRegisterInRanges; both paths get it
// from NewIOSelectorForm. The chosen register is handed back only when the form ends with mrOk.
const QString IOSelectorFormClassName = QStringLiteral("TForm_ViewUnitIOSelector");

} // namespace

// ---- I/O registers -------------------------------------------------------------------------

TIORestrictionBuilder TUnitBase::GetIOGridRestrictions() const
{
    // Returns the function itself, not its ranges; nothing is built until the caller invokes it.
    return &BuildGeneralIORange;
}

TIORestrictionBuilder TUnitBase::GetWriteRestrictions() const
{
    return &BuildModbusRegisterRanges;
}

TIORestrictionBuilder TUnitBase::GetReadRestrictions() const
{
    return &BuildModbusRegisterRanges;
}

TIORestrictionBuilder TUnitBase::GetSensitivityBlockRestrictions() const
{
    return &BuildGeneralIORange;
}

TIORestrictionBuilder TUnitBase::GetUpdateFailureRestrictions() const
{
    return &BuildGeneralIORange;
}

TIORestrictionBuilder TUnitBase::GetAuxRestrictions() const
{
    return &BuildGeneralIORange;
}

// Narrows the full register list to bit data types in the output direction.
// GetIOAddressRestrictionsAll differs only in accepting any direction.
TIOAddressRestrictionRangeArray TUnitBase::GetIOAddressRestrictions() const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    if (!registers)
        return {};
    return FilterIORestrictionRanges(registers->GetAddressRanges(IORegisterListFull), BitDataTypes(),
                                     ioDirectionOutput);
}

TIOAddressRestrictionRangeArray TUnitBase::GetIOAddressRestrictionsAll() const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    if (!registers)
        return {};
    return FilterIORestrictionRanges(registers->GetAddressRanges(IORegisterListFull), BitDataTypes(), ioDirectionAny);
}

// The form of the reference selects the lookup: a hash reference goes by address, an ID reference
// by name. Text of neither form gives an empty description.
TIORegisterDescription TUnitBase::GetIORegisterByRef(const QString& reference) const
{
    if (IsHashRef(reference)) {
        const int reg = HashRefToAddress(reference);
        // A negative address means that the reference held no usable number, so it is stopped
        // before the register lookup.
        return reg >= 0 ? GetIORegisterDescription(reg) : TIORegisterDescription();
    }
    if (IsIDRef(reference))
        return GetIORegisterByName(reference);
    return {};
}

// Finds no name here, so with this version an ID reference passed to GetIORegisterByRef gives an
// empty description.
TIORegisterDescription TUnitBase::GetIORegisterByName(const QString&) const
{
    return {};
}

TIORegisterDescription TUnitBase::GetIORegisterDescription(int reg) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers ? registers->GetRegisterDescription(reg) : TIORegisterDescription();
}

TIORegisterDescriptionArray TUnitBase::GetIORegisterDescriptions(int subUnit, const TIOTypeBroadArray& kinds) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers ? registers->GetSubUnitRegisterDescriptions(subUnit, kinds) : TIORegisterDescriptionArray();
}

QString TUnitBase::GetIORegisterName(int address) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers ? registers->GetRegisterName(address) : QString();
}

QString TUnitBase::GetIODefaultRegisterName(int address) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers ? registers->GetDefaultRegisterName(address) : QString();
}

int TUnitBase::GetIORegisterCount(int address) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    // The -1 stands for "no register object", which a caller can tell from a count of 0.
    return registers ? registers->GetRegisterCount(address) : -1;
}

bool TUnitBase::GetIORegisterRange(int reg, TIOAddressRestrictionRange& range) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    // Without a register object the range is left as the caller passed it, so it may be used only
    // after a true result.
    return registers && registers->FindAddressRange(reg, range);
}

// ---- I/O selector ----------------------------------------------------------------------------

std::unique_ptr<IUnitIOSelectorForm> TUnitBase::NewIOSelectorForm(QObject* owner)
{
    // The form class is looked up by name at run time, so a null result is an ordinary case that
    // callers have to handle.
    const auto* formClass = FindViewClass<TFormViewClass>(IOSelectorFormClassName);
    if (!formClass)
        return nullptr;
    std::unique_ptr<IViewForm> form = formClass->CreateForObject(owner, this);
    auto* selector = dynamic_cast<IUnitIOSelectorForm*>(form.get());
    if (!selector)
        return nullptr;
    // Ownership moves to the selector pointer only after the cast has succeeded. On a failed cast
    // the first pointer still owns the form and destroys it; without the release, two pointers
    // would delete the same form.
    form.release();
    return std::unique_ptr<IUnitIOSelectorForm>(selector);
}

// Prepares the form but does not show it. The caller owns the result, which is null when no form
// could be made.
std::unique_ptr<IUnitIOSelectorForm> TUnitBase::CreateIOSelector(QObject* owner, int currentRegister,
                                                                 const TDataTypeArray& dataTypes, int direction,
                                                                 int list, int count)
{
    std::unique_ptr<IUnitIOSelectorForm> form = NewIOSelectorForm(owner);
    if (!form)
        return nullptr;
    // True for every list except IORegisterListSecond; SelectRegisterInRanges passes false
    // throughout.
    form->SetIgnoreUsedRegisters(list != IORegisterListSecond);
    form->SetAllowUsedRegisters(true);
    // The pages are added before the address and count are selected, so the selection is made on a
    // form that already has its ranges.
    form->AddPagesForUnitRanges(dataTypes, direction, list);
    form->SetCurrentAddress(currentRegister);
    form->SelectAddressAndCount(currentRegister, count);
    return form;
}

std::unique_ptr<IUnitIOSelectorForm> TUnitBase::ShowIOSelector(QObject* owner, int currentRegister,
                                                               const TDataTypeArray& dataTypes, int direction, int list,
                                                               int count)
{
    return CreateIOSelector(owner, currentRegister, dataTypes, direction, list, count);
}

int TUnitBase::SelectIO(QObject* owner, int currentRegister, int direction, const TDataTypeArray& dataTypes, int list,
                        int& reg, int count)
{
    std::unique_ptr<IUnitIOSelectorForm> form =
        ShowIOSelector(owner, currentRegister, dataTypes, direction, list, count);
    // A missing form looks like a cancel to the caller, and reg is untouched.
    if (!form)
        return mrCancel;
    const int result = form->ShowModal();
    // Read while the form still exists, as it is destroyed on return. Any result other than mrOk
    // leaves reg alone.
    if (result == mrOk)
        reg = form->SelectedAddress();
    return result;
}

int TUnitBase::SelectIOInRange(QObject* owner, int currentRegister, const TIOAddressRestrictionRange& range, int& reg,
                               int count)
{
    return SelectRegisterInRanges(owner, currentRegister, {range}, reg, count);
}

int TUnitBase::SelectRegisterInRanges(QObject* owner, int currentRegister,
                                      const TIOAddressRestrictionRangeArray& ranges, int& reg, int count)
{
    std::unique_ptr<IUnitIOSelectorForm> form = NewIOSelectorForm(owner);
    // Gives 0 here, where SelectIO gives mrCancel, so callers of both should test for mrOk rather
    // than for a cancel.
    if (!form)
        return 0;
    form->SetIgnoreUsedRegisters(false);
    form->SetAllowUsedRegisters(true);
    form->AddPagesForRanges(ranges);
    form->SetCurrentAddress(currentRegister);
    form->SelectAddressAndCount(currentRegister, count);
    const int result = form->ShowModal();
    if (result == mrOk)
        reg = form->SelectedAddress();
    return result;
}
