// The main window's 720R-M windows as the units open them: the rotary
// set-point dialog of the 720R-MT and the output selection dialog
// ("Block mapping output selection") of the 720R-MR. Empty members stand for
// a program without them (nothing opens; the callers see Cancel).
#pragma once

#include "foundation/services/Seam.h"

#include <functional>

class TInputOutput;
class TUnit720RMR;
class TUnit720RMT;

struct T720RMForms
{
    // The rotary switch tables of the analogue set point (tables 0 and 1)
    // or of the thermocouple one (2 and 3), edited in the unit's
    // block-mapping image; the modal result.
    std::function<int(TUnit720RMT& unit, bool analogue)> EditRotaryTables;
    // The first of `count` outputs of the unit that a block mapping fills,
    // preset with `first` (nil: none); on OK `first` holds the chosen
    // output (may be nil) and `number` the dialog's number. The modal
    // result.
    std::function<int(TUnit720RMR& unit, int count, TInputOutput*& first, int& number)> SelectOutputs;
};
TSeam<T720RMForms>& R720FormsSeam();
