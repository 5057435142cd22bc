// The main window's 720R-M windows as the units open them: the rotary
// set-point dialog and the block-mapping report of the 720R-MT, the output
// selection dialog ("Block mapping output selection") of the 720R-MR. Empty members stand for
// a program without them (nothing opens; the callers see Cancel).
#pragma once

#include "devices/r720/BlockMaps720RMT.h"
#include "foundation/services/Seam.h"

#include <functional>
#include <memory>

class TInputOutput;
class TUnit720RMR;
class TUnit720RMT;

// The 720R-MT's block-mapping report ("Mapping Summary") of the main
// window's report engine.
class I720RMTMappingReport : public IMappingBlockReport
{
public:
    // False when the report's template is missing.
    virtual bool Prepare() = 0;
    virtual void SetProjectAndUnit(const QString& projectName, const QString& unitName) = 0;
    // The main window's setting: the rows list the repeaters.
    virtual bool WithRepeaters() const = 0;
    // Shows the report (preview) and answers when it is closed.
    virtual void Show() = 0;
};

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
    std::function<std::unique_ptr<I720RMTMappingReport>()> CreateMappingReport;
};
TSeam<T720RMForms>& R720FormsSeam();
