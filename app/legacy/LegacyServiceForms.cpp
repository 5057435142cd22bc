/*
 * Owns the kept service dialogs in one map keyed by class, and installs the functions that open
 * them on a unit. LegacyServiceForm looks a class up here and hands over a new form when none is
 * found. RegisterLegacyServiceForms fills copies of the current function sets and installs them
 * through the given scope.
 */
#include "app/legacy/LegacyServiceForms.h"

#include "app/legacy/AinCalibrationForms.h"
#include "app/legacy/RadioForms.h"
#include "app/legacy/ReadInputsForms.h"
#include "foundation/services/Seam.h"
#include "project/units/UnitInterfaces.h"
#include "project/units/UnitObject.h"

#include <map>

namespace {

std::map<std::type_index, std::unique_ptr<QWidget>>& KeptForms()
{
    static std::map<std::type_index, std::unique_ptr<QWidget>> forms;
    return forms;
}

} // namespace

QWidget* FindLegacyServiceForm(std::type_index type)
{
    const auto it = KeptForms().find(type);
    return it == KeptForms().end() ? nullptr : it->second.get();
}

void KeepLegacyServiceForm(std::type_index type, std::unique_ptr<QWidget> form)
{
    // The map takes ownership; keeping a second form under the same type destroys the first.
    KeptForms()[type] = std::move(form);
}

void FreeLegacyServiceForms()
{
    // Freed one at a time: a form may look up another while it goes.
    while (!KeptForms().empty()) {
        // The entry leaves the map before its form is destroyed, so a lookup made meanwhile finds
        // nothing instead of a half-destroyed form. Starting from begin() each time also picks up
        // forms added during the loop.
        std::unique_ptr<QWidget> form = std::move(KeptForms().begin()->second);
        KeptForms().erase(KeptForms().begin());
        form.reset();
    }
}

void RegisterLegacyServiceForms(TServiceScope& services)
{
    TUnitRadioForms radio = UnitRadioFormsSeam().Get();
    radio.TxFrequency = [](TUnit& unit) {
        TTheTxFrequency_Form* form = TheTxFrequency_Form();
        form->TargetUnit = &unit;
        form->ShowModal();
    };
    radio.TxPower = [](TUnit& unit) {
        TTxPower_Form* form = TheTxPower_Form();
        form->TargetUnit = &unit;
        form->ShowModal();
    };
    radio.AinCalibration = [](TUnit& unit) {
        TTheAinCalibration_Form* form = TheAinCalibration_Form();
        form->TargetUnit = &unit;
        form->ShowModal();
    };
    services.Install(UnitRadioFormsSeam(), radio);
    // Starting from the installed set keeps its other members when only ShowReadInputs is
    // replaced.
    TUnitForms unitForms = UnitFormsSeam().Get();
    unitForms.ShowReadInputs = [](TUnit& unit) { ShowUnitReadInputs(unit); };
    services.Install(UnitFormsSeam(), unitForms);
}

TSeam<TUnitRadioForms>& UnitRadioFormsSeam()
{
    static TSeam<TUnitRadioForms> seam;
    return seam;
}

const TUnitRadioForms& UnitRadioForms()
{
    return UnitRadioFormsSeam().Get();
}
