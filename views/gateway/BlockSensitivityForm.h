// The block sensitivity dialog ("IO Register Block Sensitivity"): one block
// of a 240-G gateway's sensitivity and scaling image, or (borrowed) one Comli
// entry. The image fills the dialog's state (TSensitivityDialog) and checks it
// on Apply; the dialog shows that state, keeps it in step with the controls
// and holds only the scaling presets and the wiring of its controls.
#pragma once

#include "gateways/images/GatewayForms.h"
#include "views/FormBase.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TTheBlockSensitivity_Form : public TForm_Base
{
    Q_OBJECT
public:
    explicit TTheBlockSensitivity_Form(QWidget* owner = nullptr);
    ~TTheBlockSensitivity_Form() override;

    // Shown modally: mrOk when the user applied values the image accepted.
    int ShowSensitivityDialog(TSensitivityDialog& dialog);
    // The steps of showing before the dialog goes on screen (the tests
    // drive the dialog from here).
    void Prepare(TSensitivityDialog& dialog);
    // Apply: true when the image accepts the values.
    bool Apply();

    // The controls, named as in the form.
    QLineEdit* IOReg() const { return FIOReg; }
    QPushButton* IORegPicker() const { return FIORegPicker; }
    QSpinBox* IOCount() const { return FIOCount; }
    QLabel* IOCountLabel() const { return FIOCountLabel; }
    QSpinBox* Sensitivity() const { return FSensitivity; }
    QCheckBox* DisableSens() const { return FDisableSens; }
    QComboBox* Scaling() const { return FScaling; }
    QSpinBox* RadioMin() const { return FRadioMin; }
    QSpinBox* RadioMax() const { return FRadioMax; }
    QSpinBox* FieldbusMin() const { return FFieldbusMin; }
    QSpinBox* FieldbusMax() const { return FFieldbusMax; }
    QGroupBox* FieldbusGroup() const { return FFieldbusGroup; }
    QLabel* RadioPicture() const { return FRadioPicture; }
    QPushButton* OKButton() const { return FOK; }

private:
    // The state into the controls (while Busy, so that no change handler
    // takes it for the user's) and back.
    void ShowState();
    void ShowControls();
    void ReadState();
    // A handler's frame: the controls into the state, the step, the state
    // back into the controls.
    template <class Step> void Handle(Step step);
    void ScalingChanged();
    void PickRegister();

    TSensitivityDialog* FDialog = nullptr;

    QLineEdit* FIOReg = nullptr;
    QPushButton* FIORegPicker = nullptr;
    QSpinBox* FIOCount = nullptr;
    QLabel* FIOCountLabel = nullptr;
    QSpinBox* FSensitivity = nullptr;
    QLabel* FSensitivityLabel = nullptr;
    QCheckBox* FDisableSens = nullptr;
    QComboBox* FScaling = nullptr;
    QSpinBox* FRadioMin = nullptr;
    QSpinBox* FRadioMax = nullptr;
    QSpinBox* FFieldbusMin = nullptr;
    QSpinBox* FFieldbusMax = nullptr;
    QLabel* FRadioPicture = nullptr;
    QGroupBox* FFieldbusGroup = nullptr;
    QLabel* FWriteArrow = nullptr;
    QLabel* FMiddleArrow = nullptr;
    QLabel* FReadArrow = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
};
