// The "Thermocouple Properties" dialog: a unit's thermocouple type and
// polarity, stored as the lists' item indexes.
#pragma once

#include "views/n8connect/UnitLoadForm.h"

class QComboBox;
class QLabel;
class QPushButton;
class TThermoCoupleDevice;

class TForm_ViewUnitThermocoupleEdit : public TForm_ViewUnitBase
{
    Q_OBJECT
public:
    TForm_ViewUnitThermocoupleEdit(QWidget* owner, TObjectBasic* object);
    TForm_ViewUnitThermocoupleEdit(QWidget* owner, TObjectListBase* list, TObjectBasic* item);

    QComboBox* ComboBox_Type = nullptr;
    QComboBox* ComboBox_Polarity = nullptr;
    QLabel* Label_ErrorValue = nullptr;
    QPushButton* Button_Apply = nullptr;
    QPushButton* Button_Cancel = nullptr;

    void LoadView() override;
    void RefreshView() override;
    // Apply is enabled exactly when the unit has thermocouple settings.
    void ApplyRule();
    void ApplyClick();
    TThermoCoupleDevice* GetThermocouple() const { return FThermocouple; }

private:
    void Build();
    void LoadLists();
    TThermoCoupleDevice* FThermocouple = nullptr;
};
