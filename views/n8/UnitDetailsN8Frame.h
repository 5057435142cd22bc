// The "Unit Details" page of an N8 unit: the transmission counts, each in a
// spin edit limited to its field's range.
#pragma once

#include "views/frames/FrameViewFieldDynamic.h"

#include <QList>

class QGroupBox;
class QSpinBox;
class TUnit;
class TUnitBase;

// The frame that edits an integer field with a spin edit. A value inside
// the field's limits is written as it changes; one outside turns red and
// is not written; Esc and leaving the spin edit show the field again.
class TFrame_ViewFieldIntegerSpinEdit : public TFrame_ViewFieldDynamic
{
    Q_OBJECT
public:
    TFrame_ViewFieldIntegerSpinEdit(QWidget* parent, TObjectBasic* field);
    TFrame_ViewFieldIntegerSpinEdit(QWidget* parent, TObjectBasic* field, const TObjectArray& objects);

    QSpinBox* SpinEdit_Value = nullptr;
    QFrame* Panel_Info = nullptr;
    QLabel* Label_Info = nullptr;
    TFieldInteger* IntegerField = nullptr;

    void BindField() override;
    void LoadView() override;
    void ShowValue() override;
    void RevertEdit() override;
    bool ApplyEdit() override;
    void LoadLimits();
    void ShowSpinValue();
    bool SpinEditValueInRange() const;
    void SpinEditChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetValueColour(bool inRange);
};

class TFrame_ViewUnt : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewUnt(QWidget* parent, TObjectBasic* object, const TObjectArray& objects, const QString& componentName);
    void BindUnit();

protected:
    TUnitBase* FUnitBase = nullptr;
    TUnit* FUnit = nullptr;
};

class TFrame_ViewUntDetails : public TFrame_ViewUnt
{
    Q_OBJECT
public:
    TFrame_ViewUntDetails(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                          const QString& componentName);
    QGroupBox* GroupBox_UnitDetails = nullptr;
};

class TFrame_ViewUntDetailsN8 : public TFrame_ViewUntDetails
{
    Q_OBJECT
public:
    TFrame_ViewUntDetailsN8(QWidget* parent, TObjectBasic* object);
    TFrame_ViewUntDetailsN8(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    ~TFrame_ViewUntDetailsN8() override;

    // The spin-edit frames (owned).
    QList<TFrame_ViewFieldIntegerSpinEdit*> FieldEditors;

    void LoadView() override;
    void FreeFieldEditors();
};
