/*
 * Shows one of three mapping dialogs modally and turns its result into a plain true or false. The
 * dialogs live in a single function-local static and are built on demand, so a form is reused from
 * one edit to the next. Prepare therefore has to load the mapping before each ShowModal.
 */
#include "app/legacy/LegacyMappingDialogs.h"

#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/PollMappingConfigForm.h"
#include "foundation/services/Prompt.h"

#include <memory>

namespace {

struct TMappingDialogs
{
    std::unique_ptr<TMappingConfig_Form> IOMapping;
    std::unique_ptr<TTheCommsMappingConfig_Form> CommsFail;
    std::unique_ptr<TThePollMappingConfig_Form> Poll;
};

TMappingDialogs& Dialogs()
{
    static TMappingDialogs dialogs;
    return dialogs;
}

template <class F> F* MappingFormOnFirstUse(std::unique_ptr<F>& form)
{
    if (!form)
        form = std::make_unique<F>();
    return form.get();
}

} // namespace

TMappingConfig_Form* TheMappingConfig_Form()
{
    return MappingFormOnFirstUse(Dialogs().IOMapping);
}

TTheCommsMappingConfig_Form* TheCommsMappingConfig_Form()
{
    return MappingFormOnFirstUse(Dialogs().CommsFail);
}

TThePollMappingConfig_Form* ThePollMappingConfig_Form()
{
    return MappingFormOnFirstUse(Dialogs().Poll);
}

void FreeLegacyMappingDialogs()
{
    // A reset slot is null again, so asking for the dialog later builds a fresh one, while
    // pointers handed out earlier dangle.
    Dialogs().IOMapping.reset();
    Dialogs().CommsFail.reset();
    Dialogs().Poll.reset();
}

bool EditIOMapping(TUnit&, TMappings&, TMapping& mapping, const QList<TMapping*>& multiEditSet)
{
    TMappingConfig_Form& form = *TheMappingConfig_Form();
    // A set of none or one counts as a single edit; two or more mappings turn the multiple-edit
    // flag on.
    form.Prepare(&mapping, multiEditSet.size() > 1, multiEditSet);
    return form.ShowModal() == mrOk;
}

bool EditCommsFailMapping(TUnit&, TMappings&, TMapping& mapping)
{
    TTheCommsMappingConfig_Form& form = *TheCommsMappingConfig_Form();
    form.Prepare(&mapping);
    return form.ShowModal() == mrOk;
}

bool EditStartupPollMapping(TUnit&, TMappings&, TMapping& mapping)
{
    TThePollMappingConfig_Form& form = *ThePollMappingConfig_Form();
    form.Prepare(&mapping);
    return form.ShowModal() == mrOk;
}
