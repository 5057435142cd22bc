/*
 * Keeps the legacy dialogs in one static structure, from which the getters hand out plain
 * pointers. FreeLegacyForms deletes the dialogs and so ends the life of those pointers; a later
 * request builds a new dialog.
 */
#include "app/legacy/LegacyForms.h"

#include "app/legacy/AddressPickerForm.h"
#include "app/legacy/CompileForm.h"
#include "app/legacy/LinkMappingForm.h"
#include "app/legacy/UnitDetailForm.h"

#include <memory>

namespace {

struct TLegacyForms
{
    std::unique_ptr<TTheCompile_Form> Compile;
    std::unique_ptr<TAddressPicker_Form> AddressPicker;
    std::unique_ptr<TForm_UnitDetail> UnitDetail;
    std::unique_ptr<TLinkMapping_Form> LinkMapping;
};

TLegacyForms& Forms()
{
    static TLegacyForms forms;
    return forms;
}

// The dialog is made without an owner widget, so the unique_ptr alone is responsible for deleting
// it.
template <class T> T* MadeOnFirstUse(std::unique_ptr<T>& form)
{
    if (!form)
        form = std::make_unique<T>();
    return form.get();
}

} // namespace

TTheCompile_Form* TheCompile_Form()
{
    return MadeOnFirstUse(Forms().Compile);
}

TTheCompile_Form* ExistingCompile_Form()
{
    return Forms().Compile.get();
}

TAddressPicker_Form* TheAddressPicker_Form()
{
    return MadeOnFirstUse(Forms().AddressPicker);
}

TForm_UnitDetail* TheUnitDetail_Form()
{
    return MadeOnFirstUse(Forms().UnitDetail);
}

TLinkMapping_Form* TheLinkMapping_Form()
{
    return MadeOnFirstUse(Forms().LinkMapping);
}

// Resetting leaves the pointers null, so a second call does nothing.
void FreeLegacyForms()
{
    TLegacyForms& forms = Forms();
    forms.Compile.reset();
    forms.AddressPicker.reset();
    forms.UnitDetail.reset();
    forms.LinkMapping.reset();
}
