// The frames bound to a unit's own objects: the generic base, and the
// thermocouple settings shown on the unit's I/O page.
#pragma once

#include "views/frames/FrameView.h"

class QLabel;
class QPushButton;
class TThermoCoupleDevice;
class TUnitBase;

class TFrame_ViewUnitGeneric : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewUnitGeneric(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                           const QString& componentName);
    virtual void BindUnit();
    TUnitBase* GetUnit() const { return FUnit; }

protected:
    TUnitBase* FUnit = nullptr;
};

class TFrame_ViewUnitThermocouple : public TFrame_ViewUnitGeneric
{
    Q_OBJECT
public:
    // Bound to the thermocouple settings, or to a unit (its settings are used).
    TFrame_ViewUnitThermocouple(QWidget* parent, TObjectBasic* object);
    TFrame_ViewUnitThermocouple(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    QLabel* Label_Type = nullptr;
    QLabel* Label_Polarity = nullptr;
    QLabel* Label_ErrorValueCaption = nullptr;
    QLabel* Label_ErrorValue = nullptr;
    QPushButton* Button_Edit = nullptr;

    void BindUnit() override;
    void AttachToModel() override;
    void LoadView() override;
    void RefreshView() override;
    void Notify(TObjectMessage message) override;
    void EditClick();
    TThermoCoupleDevice* GetThermocouple() const { return FThermocouple; }

private:
    TThermoCoupleDevice* FThermocouple = nullptr;
};
