#include "views/ViewsServices.h"

#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "views/QtHourglass.h"
#include "views/QtPrompt.h"
#include "views/profibus/ProfibusNetworkForm.h"

#include <QApplication>

#include <memory>

namespace {

// The network editor, made when it is first shown and kept until the
// program ends.
class TProfibusEditorHost
{
public:
    bool Show(TProfibusMstrConfig& config)
    {
        if (!FForm)
            FForm = std::make_unique<TTheProfiMstr_Form>(QApplication::activeWindow());
        return FForm->ShowModalFor(config);
    }

private:
    std::unique_ptr<TTheProfiMstr_Form> FForm;
};

} // namespace

void RegisterViewsServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("views"));
    services.Install(PromptSeam(), &services.Make<TQtPrompt>());
    services.Install(HourglassSeam(), QtHourglassDisplay());
    auto& editor = services.Make<TProfibusEditorHost>();
    services.Install(ProfibusNetworkEditorSeam(),
                     TProfibusNetworkEditor([&editor](TProfibusMstrConfig& config) { return editor.Show(config); }));
}
