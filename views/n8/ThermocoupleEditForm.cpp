/*
 * Shows a thermocouple's type and polarity in two lists and writes both back when Apply is
 * pressed. Each constructor builds the widgets and then loads them; loading finds the thermocouple
 * first and fills the lists from it. The link between the parts is FThermocouple: while it is null
 * the lists show no choice, Apply is disabled and ApplyClick does nothing.
 */
#include "views/n8/ThermocoupleEditForm.h"

#include "views/tables/ErrorHandler.h"

#include "foundation/services/Prompt.h"
#include "n8model/io/ThermoCouple.h"
#include "n8model/units/UnitN8Base.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm_ViewUnitThermocoupleEdit::TForm_ViewUnitThermocoupleEdit(QWidget* owner, TObjectBasic* object)
    : TForm_ViewUnitBase(owner, object)
{
    // The widgets must exist before LoadView runs, because it ends by setting both lists and the
    // Apply button.
    Build();
    LoadView();
}

TForm_ViewUnitThermocoupleEdit::TForm_ViewUnitThermocoupleEdit(QWidget* owner, TObjectListBase* list,
                                                               TObjectBasic* item)
    : TForm_ViewUnitBase(owner, list, item)
{
    Build();
    LoadView();
}

void TForm_ViewUnitThermocoupleEdit::Build()
{
    setWindowTitle(QStringLiteral("Thermocouple Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBox_Type = new QComboBox(this);
    ComboBox_Type->setObjectName(QStringLiteral("ComboBox_Type"));
    // The order of the items is the stored value, so an item may only be added at the end: None is
    // 0, Type T 1, Type K 2 and Type J 3.
    ComboBox_Type->addItems(
        {QStringLiteral("None"), QStringLiteral("Type T"), QStringLiteral("Type K"), QStringLiteral("Type J")});
    ComboBox_Polarity = new QComboBox(this);
    ComboBox_Polarity->setObjectName(QStringLiteral("ComboBox_Polarity"));
    ComboBox_Polarity->addItems({QStringLiteral("Normal"), QStringLiteral("Reverse")});
    ComboBox_Polarity->setCurrentIndex(1);
    form->addRow(QStringLiteral("Type"), ComboBox_Type);
    form->addRow(QStringLiteral("Polarity"), ComboBox_Polarity);
    Label_ErrorValue = new QLabel(QStringLiteral("Error Value"), this);
    Label_ErrorValue->hide();
    form->addRow(Label_ErrorValue);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button_Apply = new QPushButton(QStringLiteral("Apply"), this);
    Button_Apply->setObjectName(QStringLiteral("Button_Apply"));
    Button_Apply->setDefault(true);
    Button_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    buttons->addWidget(Button_Apply);
    buttons->addWidget(Button_Cancel);
    layout->addLayout(buttons);
    // The signals are connected last, so the index changes made while building cannot reach
    // ApplyRule before Button_Apply exists.
    connect(Button_Apply, &QPushButton::clicked, this, [this] { ApplyClick(); });
    connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ComboBox_Type, &QComboBox::currentIndexChanged, this, [this] { ApplyRule(); });
    connect(ComboBox_Polarity, &QComboBox::currentIndexChanged, this, [this] { ApplyRule(); });
}

void TForm_ViewUnitThermocoupleEdit::LoadView()
{
    TForm_ViewUnitBase::LoadView();
    FThermocouple = dynamic_cast<TThermoCoupleDevice*>(BoundObject);
    // The dialog can be opened on the thermocouple itself, whose owner then gives the unit, or on
    // a unit, which then gives the thermocouple. Either way FThermocouple may end up null.
    if (FThermocouple) {
        UnitBase = dynamic_cast<TUnitBase*>(FThermocouple->GetOwner());
        Unit = UnitBase ? UnitBase->AsProjectUnit() : nullptr;
    } else {
        BindUnit();
        auto* n8 = TUnitN8Base::AsUnitN8Base(UnitBase);
        FThermocouple = n8 ? n8->GetThermocouple() : nullptr;
    }
    LoadLists();
}

void TForm_ViewUnitThermocoupleEdit::RefreshView()
{
    LoadLists();
}

// An index of -1 leaves a list without a selection, which is how a missing thermocouple shows. A
// refresh comes through here too and replaces choices not yet applied.
void TForm_ViewUnitThermocoupleEdit::LoadLists()
{
    ComboBox_Type->setCurrentIndex(FThermocouple ? FThermocouple->GetType() : -1);
    ComboBox_Polarity->setCurrentIndex(FThermocouple ? FThermocouple->GetPolarity() : -1);
    ApplyRule();
}

void TForm_ViewUnitThermocoupleEdit::ApplyRule()
{
    Button_Apply->setEnabled(FThermocouple != nullptr);
}

void TForm_ViewUnitThermocoupleEdit::ApplyClick()
{
    if (!FThermocouple)
        return;
    // A write that failed ends the dialog: its command puts the project
    // back and says so once.
    if (RunHandledInCommand(*this, [this] {
            // Both indexes go over in one call; Type K with Reverse, for example, is passed as 2
            // and 1.
            FThermocouple->SetTypeAndPolarity(static_cast<IObjectObserver*>(this), ComboBox_Type->currentIndex(),
                                              ComboBox_Polarity->currentIndex());
        }))
        done(mrOk);
}
