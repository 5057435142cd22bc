// Pictures of the legacy mapping dialogs for the screenshot walker: each
// dialog on a new mapping of the legacy fixture's ordinary radio unit ("Well
// Pump") and of its 240-C gateway ("Control Room").
#pragma once

#include "FixtureProjects.h"

#include "app/AppServices.h"
#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/LegacyMappingDialogs.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/legacy/PollMappingConfigForm.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Maps.h"
#include "project/folder/ProjectObject.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

namespace tarvix::test {

// Renders one legacy mapping dialog to an image. GrabLegacyMappingDialog registers the program
// services, opens a temporary copy of the fixture, adds a mapping to the chosen unit and hands it
// to a form built on the stack. The form is shown, grabbed and closed while the project behind it
// is still alive. A failed setup step is reported to the test framework and yields a null image.
enum class TLegacyMappingShot
{
    IOMapping,
    // The ordinary unit's inputs to the gateway's registers.
    IOMappingToGateway,
    CommsFail,
    Poll,
};

// The dialog on a new mapping of the ordinary unit, or of the gateway.
inline QImage GrabLegacyMappingDialog(TLegacyMappingShot which, bool gateway)
{
    // Declared first so that it is destroyed last: the project and the temporary copy go before
    // the services do.
    TServiceScope services;
    RegisterProgramServices(services);
    services.Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
    QTemporaryDir copy;
    const QString folder = copy.filePath(QStringLiteral("legacy"));
    if (!CopyFixtureProject(QStringLiteral("legacy"), folder)) {
        ADD_FAILURE() << "the legacy fixture could not be copied";
        return {};
    }
    std::unique_ptr<TProject> project =
        OpenProjectFolder(QDir(folder).filePath(QStringLiteral("Project.ini")), {}).Project;
    TUnits* units = project ? TUnits::AsUnits(project->GetUnits()) : nullptr;
    auto* unit = units ? dynamic_cast<TUnit*>(
                             units->FindByName(gateway ? QStringLiteral("Control Room") : QStringLiteral("Well Pump")))
                       : nullptr;
    TMapping* mapping = nullptr;
    if (TMaps* maps = MapsOf(unit)) {
        mapping = maps->AddNewMapping(maps->Count(), unit->GetUnitID());
    } else if (TMaps240c* image = TMaps240c::Of(unit)) {
        TMaps240cRecord record;
        record.TYPE = QStringLiteral("OP");
        std::unique_ptr<TMap240c> made = TMap240c::Create(true, *image->Placeholder(), record);
        // The plain pointer is taken before the move below empties the owner; the placeholder
        // holds the mapping from then on.
        mapping = made.get();
        image->AddToPlaceholder(std::move(made));
    }
    if (!mapping) {
        ADD_FAILURE() << "no mapping for the legacy fixture's unit";
        return {};
    }
    const auto grab = [](QWidget& form) {
        form.show();
        // Pending show and layout events are handled here, so that the grab sees the finished
        // window.
        QCoreApplication::processEvents();
        const QImage image = form.grab().toImage();
        form.close();
        return image;
    };
    QImage image;
    switch (which) {
    case TLegacyMappingShot::IOMapping:
    case TLegacyMappingShot::IOMappingToGateway: {
        TMappingConfig_Form form;
        form.Prepare(mapping);
        // Two inputs are selected together, and the gateway is looked up by name as their
        // destination.
        if (which == TLegacyMappingShot::IOMappingToGateway) {
            form.OrigIO_ListView->AddToSelection(0);
            form.OrigIO_ListView->AddToSelection(1);
            form.DestUnit_ListView->SelectRow(
                form.DestUnit_ListView->RowOfUnit(units->FindByName(QStringLiteral("Control Room"))));
        } else if (!gateway) {
            form.OrigIO_ListView->SelectOnly(0);
            // Prefers the row after the first one, and falls back to row 0 when the list holds a
            // single row.
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->count() > 1 ? 1 : 0);
        }
        image = grab(form);
        break;
    }
    case TLegacyMappingShot::CommsFail: {
        TTheCommsMappingConfig_Form form;
        form.Prepare(mapping);
        image = grab(form);
        break;
    }
    case TLegacyMappingShot::Poll: {
        TThePollMappingConfig_Form form;
        form.Prepare(mapping);
        image = grab(form);
        break;
    }
    }
    // Runs while the project and the services still exist, as both are destroyed only on return.
    FreeLegacyMappingDialogs();
    return image;
}

} // namespace tarvix::test
