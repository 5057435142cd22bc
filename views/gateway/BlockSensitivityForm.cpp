/*
 * Shows a TSensitivityDialog in a modal dialog and carries the user's changes back into it. That
 * state is the go-between: ShowState fills the controls from it, ReadState copies them back, and
 * the image behind its Config checks it. Prepare must set FDialog first; until then the handlers
 * do nothing and Apply returns false. The check box and the scaling choice go through Handle,
 * which reads the controls, runs one step on the state and shows the outcome, while Busy keeps
 * that showing from being taken for another user change.
 */
#include "views/gateway/BlockSensitivityForm.h"

#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "gateways/images/SensConfig.h"
#include "views/ModulePictures.h"
#include "views/gateway/DialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Compared with the text of the scaling choice, so it is also the text put into the combo box.
const QString Disable = QStringLiteral("Disable");

// The presets of the scaling choice: radio minimum and maximum, fieldbus
// minimum and maximum.
struct TScalingPreset
{
    // Must equal the combo box text exactly, since ScalingChanged finds the preset by comparing
    // the two.
    const char* Name;
    int RadioMin;
    int RadioMax;
    int FieldbusMin;
    int FieldbusMax;
};
// Choosing "12bit" sets the radio side to 16384..49152 and the fieldbus side to 0..4095; "Integer"
// differs only in its fieldbus maximum, 32767.
constexpr TScalingPreset Presets[] = {{"Integer", 16384, 49152, 0, 32767}, {"12bit", 16384, 49152, 0, 4095}};

QLabel* RedArrow(QWidget* parent, const QString& text, const QString& name)
{
    QLabel* label = Arrow(parent, text);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: red"));
    return label;
}

} // namespace

TTheBlockSensitivity_Form::TTheBlockSensitivity_Form(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("TheBlockSensitivity_Form"));
    setWindowTitle(QStringLiteral("IO Register Block Sensitivity"));
    auto* layout = new QVBoxLayout(this);
    // A fixed dialog: it widens to the fieldbus side and shrinks back with it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* groups = new QHBoxLayout;

    auto* radio = new QGroupBox(QStringLiteral("Radio Interface"), this);
    radio->setObjectName(QStringLiteral("Radio_GroupBox"));
    auto* radioLayout = new QHBoxLayout(radio);
    FRadioPicture = new QLabel(radio);
    FRadioPicture->setObjectName(QStringLiteral("Image_RadioInterface"));
    radioLayout->addWidget(FRadioPicture, 0, Qt::AlignTop);
    auto* fields = new QFormLayout;
    FIOReg = new QLineEdit(QStringLiteral("0"), radio);
    SetActiveControl(FIOReg);
    FIOReg->setObjectName(QStringLiteral("AB_IOReg"));
    FIORegPicker = new QPushButton(QStringLiteral("..."), radio);
    FIORegPicker->setObjectName(QStringLiteral("AB_IOReg_SB"));
    FIORegPicker->setFixedWidth(28);
    auto* registerRow = new QHBoxLayout;
    registerRow->addWidget(FIOReg);
    registerRow->addWidget(FIORegPicker);
    fields->addRow(QStringLiteral("I/O Register"), registerRow);
    // A spin box clamps what it is given: a count of 0 in the state is shown as 1, and the next
    // ReadState writes that 1 back.
    FIOCount = SpinEdit(radio, 1, 5000, QStringLiteral("AB_IOCount"));
    FIOCountLabel = new QLabel(QStringLiteral("I/O Count"), radio);
    FIOCountLabel->setObjectName(QStringLiteral("AB_IOCount_Label"));
    fields->addRow(FIOCountLabel, FIOCount);
    FSensitivity = SpinEdit(radio, 1, 65535, QStringLiteral("AB_Sens_Edit"));
    FSensitivityLabel = new QLabel(QStringLiteral("COS Sensitivity"), radio);
    FSensitivityLabel->setObjectName(QStringLiteral("AB_Sens_Label"));
    FDisableSens = new QCheckBox(QStringLiteral("Disable Sens"), radio);
    FDisableSens->setObjectName(QStringLiteral("DisableSens_CheckBox"));
    auto* sensitivityRow = new QHBoxLayout;
    sensitivityRow->addWidget(FSensitivity);
    sensitivityRow->addWidget(FDisableSens);
    fields->addRow(FSensitivityLabel, sensitivityRow);
    FScaling = new QComboBox(radio);
    FScaling->setObjectName(QStringLiteral("ComboBox_ScalingSelection"));
    // "Disable" stays first because ShowControls falls back to index 0 for a text it does not
    // find. "Custom" has no preset, so choosing it keeps the four limits as they are.
    FScaling->addItems({Disable, QStringLiteral("Custom"), QStringLiteral("Integer"), QStringLiteral("12bit")});
    fields->addRow(QStringLiteral("Scaling"), FScaling);
    FRadioMin = SpinEdit(radio, 0, 65535, QStringLiteral("RadioMin_SpinEdit"));
    FRadioMax = SpinEdit(radio, 0, 65535, QStringLiteral("RadioMax_SpinEdit"));
    fields->addRow(QStringLiteral("Scale Min"), FRadioMin);
    fields->addRow(QStringLiteral("Scale Max"), FRadioMax);
    radioLayout->addLayout(fields);
    groups->addWidget(radio);

    auto* arrows = new QVBoxLayout;
    FWriteArrow = RedArrow(this, QStringLiteral(">"), QStringLiteral("Write_Arrow"));
    FMiddleArrow = RedArrow(this, QStringLiteral("--"), QStringLiteral("Arrow_Middle"));
    FReadArrow = RedArrow(this, QStringLiteral("<"), QStringLiteral("Read_Arrow"));
    arrows->addStretch();
    arrows->addWidget(FWriteArrow);
    arrows->addWidget(FMiddleArrow);
    arrows->addWidget(FReadArrow);
    arrows->addStretch();
    groups->addLayout(arrows);

    FFieldbusGroup = new QGroupBox(QStringLiteral("Fieldbus Interface"), this);
    FFieldbusGroup->setObjectName(QStringLiteral("Fieldbus_GroupBox"));
    auto* fieldbus = new QFormLayout(FFieldbusGroup);
    FFieldbusMin = SpinEdit(FFieldbusGroup, 0, 65535, QStringLiteral("FieldbusMin_SpinEdit"));
    FFieldbusMax = SpinEdit(FFieldbusGroup, 0, 65535, QStringLiteral("FieldbusMax_SpinEdit"));
    fieldbus->addRow(QStringLiteral("Scale Min"), FFieldbusMin);
    fieldbus->addRow(QStringLiteral("Scale Max"), FFieldbusMax);
    groups->addWidget(FFieldbusGroup);
    layout->addLayout(groups);

    layout->addLayout(OkCancelRow(this, QStringLiteral("Apply"), FOK, FCancel));
    // The dialog closes only when the image accepts the values; otherwise it stays open with the
    // entries as typed.
    connect(FOK, &QPushButton::clicked, this, [this] {
        if (Apply())
            done(mrOk);
    });
    connect(FCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(FIORegPicker, &QPushButton::clicked, this, [this] { PickRegister(); });
    // The clicked signal comes from the user alone, not from the setChecked in ShowControls. The
    // step works on the state only, and Handle then shows what it changed.
    connect(FDisableSens, &QCheckBox::clicked, this, [this](bool checked) {
        Handle([this, checked] {
            if (dynamic_cast<TSensConfig*>(FDialog->Config))
                TSensConfig::ApplySensitivityDisabled(*FDialog, checked);
        });
    });
    // Unlike clicked, this signal also fires when ShowControls sets the index, so it depends on
    // the Busy test in Handle. Without that test, showing a state would load a preset over its
    // stored limits.
    connect(FScaling, &QComboBox::currentIndexChanged, this, [this] { Handle([this] { ScalingChanged(); }); });
}

TTheBlockSensitivity_Form::~TTheBlockSensitivity_Form() = default;

// Keeps a pointer to the caller's state, so `dialog` must stay alive as long as the form's
// controls can be used. The size is adjusted last because ShowState decides which controls are
// visible.
void TTheBlockSensitivity_Form::Prepare(TSensitivityDialog& dialog)
{
    FDialog = &dialog;
    setWindowTitle(dialog.Caption);
    FRadioPicture->setPixmap(ModulePicture(TModulePicture::RadioInterface, IsCommsModuleGeneric()));
    ShowState();
    adjustSize();
}

int TTheBlockSensitivity_Form::ShowSensitivityDialog(TSensitivityDialog& dialog)
{
    Prepare(dialog);
    const int result = ShowModal();
    // Runs whatever the result, so after a cancel too the state holds what the controls last
    // showed; the caller has to go by the return value.
    ReadState();
    // Every result other than mrOk is reported as mrCancel.
    return result == mrOk ? mrOk : mrCancel;
}

// Copies the controls first, because the image checks the state and not the controls. Without a
// state or a Config the answer is false, and the dialog stays open.
bool TTheBlockSensitivity_Form::Apply()
{
    ReadState();
    return FDialog && FDialog->Config && FDialog->Config->ValidateEntryForm();
}

// Reading comes before the step so that text typed in other controls survives the ShowState at the
// end. While Busy the change comes from ShowControls itself and is dropped. The template is
// defined here because only this file's lambdas instantiate it.
template <class Step> void TTheBlockSensitivity_Form::Handle(Step step)
{
    if (Busy || !FDialog)
        return;
    ReadState();
    step();
    ShowState();
}

void TTheBlockSensitivity_Form::ScalingChanged()
{
    // For another kind of image the choice itself is still kept, as Handle has already read it
    // into the state, but the limits stay untouched.
    if (!dynamic_cast<TSensConfig*>(FDialog->Config))
        return;
    for (const TScalingPreset& preset : Presets)
        if (FDialog->Scaling == QLatin1String(preset.Name)) {
            FDialog->RadioMin = preset.RadioMin;
            FDialog->RadioMax = preset.RadioMax;
            FDialog->FieldbusMin = preset.FieldbusMin;
            FDialog->FieldbusMax = preset.FieldbusMax;
        }
    // Runs for every choice, so moving from "Disable" to "Custom" passes false here although no
    // preset matched.
    TSensConfig::ApplyScalingDisabled(*FDialog, FDialog->Scaling == Disable);
}

// Does the reading and showing itself instead of going through Handle. The image works on a copy
// of the register text, which reaches the state only when the pick succeeds, so an abandoned pick
// keeps the old register.
void TTheBlockSensitivity_Form::PickRegister()
{
    if (!FDialog)
        return;
    ReadState();
    QString text = FDialog->IOReg;
    if (FDialog->Config && FDialog->Config->PickImageLocation(text))
        FDialog->IOReg = text;
    ShowState();
}

void TTheBlockSensitivity_Form::ShowState()
{
    if (!FDialog)
        return;
    // Busy: the controls' change handlers leave what is shown alone (their
    // signals stay on, so every control repaints what it is given).
    RunBusy([this] { ShowControls(); });
}

// Called through ShowState, which has checked FDialog and set Busy. The order of the controls is
// free, since none of their handlers acts meanwhile.
void TTheBlockSensitivity_Form::ShowControls()
{
    const TSensitivityDialog& dialog = *FDialog;
    FIOReg->setText(dialog.IOReg);
    FIOCount->setValue(dialog.IOCount);
    FIOCountLabel->setText(dialog.CountLabel);
    bool ok = false;
    const int sensitivity = dialog.Sensitivity.trimmed().toInt(&ok);
    // The state keeps the sensitivity as text: " 25 " is shown as 25, while an empty or
    // non-numeric text is shown as the minimum, 1.
    FSensitivity->setValue(ok ? sensitivity : FSensitivity->minimum());
    FSensitivity->setEnabled(dialog.SensitivityEnabled);
    FSensitivity->setVisible(dialog.SensitivityVisible);
    FSensitivityLabel->setVisible(dialog.SensitivityVisible);
    FDisableSens->setChecked(dialog.DisableSens);
    // Hidden together with the sensitivity it belongs to, even when the state asks for the box
    // alone.
    FDisableSens->setVisible(dialog.DisableSensVisible && dialog.SensitivityVisible);
    // findText gives -1 for an unknown text, which becomes index 0, "Disable".
    FScaling->setCurrentIndex(std::max(0, FScaling->findText(dialog.Scaling)));
    FRadioMin->setValue(dialog.RadioMin);
    FRadioMax->setValue(dialog.RadioMax);
    FFieldbusMin->setValue(dialog.FieldbusMin);
    FFieldbusMax->setValue(dialog.FieldbusMax);
    // The limits are only greyed when scaling is off; their values stay in the controls and are
    // still read back.
    for (QSpinBox* spin : {FRadioMin, FRadioMax, FFieldbusMin, FFieldbusMax})
        spin->setEnabled(dialog.ScalingEnabled);
    for (QLabel* arrow : {FWriteArrow, FMiddleArrow, FReadArrow})
        arrow->setVisible(dialog.ArrowsVisible);
    // Widened to the fieldbus side for scaled blocks, else cut to the radio
    // side.
    FFieldbusGroup->setVisible(dialog.Widened);
}

void TTheBlockSensitivity_Form::ReadState()
{
    // While Busy the controls are only partly filled, and reading them would overwrite state
    // values not yet shown.
    if (!FDialog || Busy)
        return;
    TSensitivityDialog& dialog = *FDialog;
    dialog.IOReg = FIOReg->text();
    dialog.IOCount = FIOCount->value();
    // Written back as plain digits, so a text that could not be read as a number has become "1"
    // after one showing and reading.
    dialog.Sensitivity = QString::number(FSensitivity->value());
    dialog.DisableSens = FDisableSens->isChecked();
    dialog.Scaling = FScaling->currentText();
    dialog.RadioMin = FRadioMin->value();
    dialog.RadioMax = FRadioMax->value();
    dialog.FieldbusMin = FFieldbusMin->value();
    dialog.FieldbusMax = FFieldbusMax->value();
}
