/*
 * Shows a unit's thermocouple type and polarity as read-only text, with a button that opens the
 * settings for editing. The page can be bound to the settings object or to the unit that has it,
 * and binding works out the other one from whichever is given. Construction builds the widgets,
 * binds, then attaches to the settings, in that order, because attaching uses the pointer that
 * binding sets. From then on loading and model notifications both end in the same refresh, which
 * reads the texts from the model again.
 */
#include "views/n8/UnitThermocoupleFrame.h"

#include "views/tables/ErrorHandler.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "n8model/io/ThermoCouple.h"
#include "n8model/units/UnitN8Base.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrame_ViewUnitGeneric::TFrame_ViewUnitGeneric(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                               const QString& componentName)
    : TFrame_View(parent, object, objects, componentName)
{
    // Virtual calls do not reach a derived override during base construction, so a subclass with
    // its own BindUnit has to call it again from its own constructor.
    TFrame_ViewUnitGeneric::BindUnit();
}

void TFrame_ViewUnitGeneric::BindUnit()
{
    // FUnit becomes null when the bound object is not a unit.
    FUnit = dynamic_cast<TUnitBase*>(BoundObject);
}

TFrame_ViewUnitThermocouple::TFrame_ViewUnitThermocouple(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewUnitThermocouple(parent, object, TObjectArray())
{}

TFrame_ViewUnitThermocouple::TFrame_ViewUnitThermocouple(QWidget* parent, TObjectBasic* object,
                                                         const TObjectArray& objects)
    : TFrame_ViewUnitGeneric(parent, object, objects, QStringLiteral("Frame_ViewUnitThermocouple"))
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Thermocouple"), this);
    box->setObjectName(QStringLiteral("GroupBox_Thermocouple"));
    auto* form = new QFormLayout(box);
    auto value = [box](const QString& name) {
        auto* label = new QLabel(box);
        label->setObjectName(name);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Without the fill, Qt would not paint the background role set next.
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Button);
        label->setMinimumWidth(120);
        return label;
    };
    Label_Type = value(QStringLiteral("Label_Type"));
    Label_Polarity = value(QStringLiteral("Label_Polarity"));
    Label_ErrorValue = value(QStringLiteral("Label_ErrorValue"));
    form->addRow(QStringLiteral("Type"), Label_Type);
    form->addRow(QStringLiteral("Polarity"), Label_Polarity);
    Label_ErrorValueCaption = new QLabel(QStringLiteral("Error Value"), box);
    form->addRow(Label_ErrorValueCaption, Label_ErrorValue);
    Label_ErrorValueCaption->hide();
    Label_ErrorValue->hide();
    Button_Edit = new QPushButton(QStringLiteral("Edit"), box);
    Button_Edit->setObjectName(QStringLiteral("Button_Edit"));
    form->addRow(Button_Edit);
    layout->addWidget(box);
    layout->addStretch(1);
    connect(Button_Edit, &QPushButton::clicked, this, [this] { EditClick(); });
    // Repeats the binding done by the base constructor, this time with the override that also
    // finds the thermocouple.
    BindUnit();
    AttachToModel();
}

void TFrame_ViewUnitThermocouple::BindUnit()
{
    // Bound to the settings, the unit is their owner; bound to a unit, the settings come from it,
    // and stay null if it is not an N8 unit.
    FThermocouple = dynamic_cast<TThermoCoupleDevice*>(BoundObject);
    if (FThermocouple)
        FUnit = dynamic_cast<TUnitBase*>(FThermocouple->GetOwner());
    else {
        TFrame_ViewUnitGeneric::BindUnit();
        auto* n8 = TUnitN8Base::AsUnitN8Base(FUnit);
        FThermocouple = n8 ? n8->GetThermocouple() : nullptr;
    }
}

void TFrame_ViewUnitThermocouple::AttachToModel()
{
    Observation().Attach(FThermocouple);
}

void TFrame_ViewUnitThermocouple::LoadView()
{
    RefreshView();
}

void TFrame_ViewUnitThermocouple::RefreshView()
{
    // Both pointers are needed, so settings whose owner is not a unit leave the texts blank.
    const bool shown = FUnit && FThermocouple;
    Label_Type->setText(shown ? FThermocouple->GetTypeText() : QString());
    Label_Polarity->setText(shown ? FThermocouple->GetPolarityText() : QString());
    Label_ErrorValue->clear();
}

// The message is not examined; whatever changed, both texts are read again.
void TFrame_ViewUnitThermocouple::Notify(TObjectMessage)
{
    RefreshView();
}

void TFrame_ViewUnitThermocouple::EditClick()
{
    if (!FThermocouple)
        return;
    // One command: a write that fails puts the project back and reads it
    // again (this page with it) before its one message.
    TThermoCoupleDevice* thermocouple = FThermocouple;
    // The command works on the local copy, so its target stays the same even if the page is bound
    // again while it runs.
    RunHandledCommand(thermocouple, [this, thermocouple] { thermocouple->EditModal(this); });
}
