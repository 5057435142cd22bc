/*
 * Makes the view class objects of the N8 port pages and enters them by name in ViewClasses() and,
 * for those with a field there, in the N8ViewClasses() struct. The service scope creates the
 * objects and takes the name entries. The three port pages use a class that loads the page as it
 * creates it.
 */
#include "views/n8/ports/PortViewClasses.h"

#include "foundation/services/Seam.h"
#include "n8model/N8ViewClasses.h"
#include "views/FormView.h"
#include "views/n8/ports/ModbusTCPFrames.h"
#include "views/n8/ports/ModbusTCPMappingForm.h"
#include "views/n8/ports/SerialFrames.h"
#include "views/tables/RowClassRegistration.h"

namespace {

// A page made by its class is loaded at once.
template <class TFrame> class TLoadedPortFrameClass : public TFrameViewClassOf<TFrame>
{
public:
    // LoadView waits until the constructor has returned, because a virtual call from a base
    // constructor would not reach the page's own overrides.
    QWidget* CreateForObject(QWidget* parent, TObjectBasic* object) const override
    {
        auto* frame = new TFrame(parent, object);
        frame->LoadView();
        return frame;
    }
};

} // namespace

void RegisterN8PortViewClasses(TServiceScope& services)
{
    TN8ViewClasses& classes = N8ViewClasses();
    // RegisterN8ViewClasses puts the whole struct back when the scope ends.
    const auto frame = [&services](const QString& name, const TFrameViewClass* made) {
        // One object serves both lookups: the name table holds it as its TViewClass base, and the
        // caller gets it back for the struct field.
        services.Register(ViewClasses(), name, static_cast<const TViewClass*>(made));
        return made;
    };
    classes.ModbusTCPFrame =
        frame(QStringLiteral("TFrame_ViewModbusTCP"), &services.Make<TLoadedPortFrameClass<TFrame_ViewModbusTCP>>());
    classes.RS232Frame =
        frame(QStringLiteral("TFrame_ViewRS232"), &services.Make<TLoadedPortFrameClass<TFrame_ViewRS232>>());
    classes.RS485Frame =
        frame(QStringLiteral("TFrame_ViewRS485"), &services.Make<TLoadedPortFrameClass<TFrame_ViewRS485>>());
    // The result is dropped, since the mapping table fills no field of the struct here.
    frame(QStringLiteral("TFrame_ViewModbusTCPMappings"),
          &services.Make<TFrameViewClassOf<TFrame_ViewModbusTCPMappings>>());
    auto* form = &services.Make<TFormViewClassOf<TForm_ViewModbusTCPMapping>>();
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewModbusTCPMapping"),
                      static_cast<const TViewClass*>(form));
    classes.ModbusTCPMappingForm = form;
    classes.PresetModbusTCPMappingLocalPort = &PresetModbusTCPMappingLocalPort;
    RegisterRowClass<TListViewModbusMapping>(services, QStringLiteral("TListViewModbusMapping"));
    RegisterRowClass<TListViewModbusMappingData>(services, QStringLiteral("TListViewModbusMappingData"),
                                                 &TN8ViewClasses::ModbusMappingRow);
}
