// The gateway entry editor: the one modal dialog in which the user adds or
// edits an entry of a gateway image (a Modbus master command, a DF1 command,
// a fieldbus mapping or a block mapping). The image fills the editor's state
// (TEntryEditor) and picks the panel; the dialog shows that state, keeps it
// in step with the controls and asks the image to check it on Apply.
#pragma once

#include "gateways/images/GatewayForms.h"
#include "views/FormBase.h"
#include "views/gateway/EntryEditorLogic.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;

class TUserCfgAdd_Form : public TForm_Base, public IGatewayDialogs
{
    Q_OBJECT
public:
    explicit TUserCfgAdd_Form(QWidget* owner = nullptr);
    ~TUserCfgAdd_Form() override;

    // IGatewayDialogs.
    int ShowEntryEditor(TEntryEditor& editor) override;
    // The block sensitivity dialog is not this form's: it is cancelled.
    int ShowSensitivityDialog(TSensitivityDialog& dialog) override;

    // The steps of showing before the dialog goes on screen (the tests
    // drive the dialog from here).
    void Prepare(TEntryEditor& editor);
    // Apply: closes with mrOk when the image accepts the values.
    bool Apply();

    // The controls, named as in the form.
    QComboBox* MMCommand() const { return FMMCommand; }
    QRadioButton* MMDataKind(int index) const { return FMMKind[std::size_t(index)]; }
    QSpinBox* MMSlaveLcn() const { return FMMSlaveLcn; }
    QSpinBox* MMIOCount() const { return FMMIOCount; }
    QLabel* MMHint(int index) const { return FMMHints[std::size_t(index)]; }
    QComboBox* BMCommand() const { return FBMCommand; }
    QCheckBox* Invert() const { return FInvert; }
    QLabel* COSLabel() const { return FCOSLabel; }
    QCheckBox* DisableCOS() const { return FDisableCOS; }
    QSpinBox* Delay() const { return FDelay; }
    QComboBox* Period() const { return FPeriod; }
    QLineEdit* DestIO() const { return FBMDestIO; }
    QLineEdit* SourceIO() const { return FBMSourceIO; }
    QListWidget* Destinations() const { return FBMDestinations; }
    QSpinBox* BMIOCount() const { return FBMIOCount; }
    QSpinBox* ABIOCount() const { return FABIOCount; }
    QComboBox* ABCommand() const { return FABCommand; }
    QLineEdit* ABLocation() const { return FABLocation; }
    QCheckBox* DisableIP() const { return FDisableIP; }
    QSpinBox* ABInstance() const { return FABInstance; }
    QWidget* CurrentPanel() const;
    // Counts the picker openings (tests watch the keys that open them).
    int PickerOpenings() const { return FPickerOpenings; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildModbusMaster(QWidget* panel);
    void BuildDf1(QWidget* panel);
    void BuildFieldbus(QWidget* panel);
    void BuildBlockMapping(QWidget* panel);
    // The state into the controls (while Busy, so that no change handler
    // takes it for the user's) and back.
    void ShowState();
    void ShowControls();
    void ReadState();
    // A handler's frame: the controls into the state, the step, the state
    // back into the controls.
    template <class Step> void Handle(Step step);
    void CommandChanged();
    void ShowHints(const TSlaveLocationHints& hints);
    void ShowCosCaptions();
    void PickRegister(QString TModbusMasterPanel::*field);
    void PickInto(QLineEdit* edit, QString& field);
    void PickDestination();
    void PickFieldbusLocation();

    TEntryEditor* FEditor = nullptr;
    // The application settings ask for the generic module picture
    // everywhere (read when the form is made).
    bool FGenericPictures = true;
    int FAcceptedIOCount = 1;
    int FPickerOpenings = 0;

    QStackedWidget* FPanels = nullptr;
    QWidget* FMMPanel = nullptr;
    QWidget* FDF1Panel = nullptr;
    QWidget* FABPanel = nullptr;
    QWidget* FBMPanel = nullptr;

    // Modbus master.
    QLabel* FMMUnitName = nullptr;
    QComboBox* FMMCommand = nullptr;
    std::array<QRadioButton*, 2> FMMKind{};
    QLineEdit* FMMIOReg = nullptr;
    QSpinBox* FMMIOCount = nullptr;
    QLineEdit* FMMCF = nullptr;
    QSpinBox* FMMSlaveAdd = nullptr;
    QSpinBox* FMMSlaveLcn = nullptr;
    QSpinBox* FMMMaxRetry = nullptr;
    QSpinBox* FMMRetryDelay = nullptr;
    std::array<QLabel*, 5> FMMHints{};
    QLabel* FMMReadArrow = nullptr;
    QLabel* FMMWriteArrow = nullptr;

    // DF1.
    QLabel* FDF1UnitName = nullptr;
    QComboBox* FDF1Command = nullptr;
    QGroupBox* FDF1FileType = nullptr;
    std::array<QRadioButton*, 3> FDF1FileTypes{};
    QLineEdit* FDF1IOReg = nullptr;
    QSpinBox* FDF1IOCount = nullptr;
    QSpinBox* FDF1SlaveAdd = nullptr;
    QSpinBox* FDF1FileNo = nullptr;
    QLabel* FDF1FileNoLabel = nullptr;
    QSpinBox* FDF1Offset = nullptr;
    QLabel* FDF1OffsetLabel = nullptr;
    QLabel* FDF1ReadArrow = nullptr;
    QLabel* FDF1WriteArrow = nullptr;

    // Fieldbus.
    QLabel* FABType = nullptr;
    QLabel* FABUnitName = nullptr;
    QComboBox* FABCommand = nullptr;
    std::array<QRadioButton*, 3> FABModes{};
    QLineEdit* FABIOReg = nullptr;
    QSpinBox* FABIOCount = nullptr;
    QLineEdit* FABLocation = nullptr;
    QLabel* FABModeLabel = nullptr;
    QSpinBox* FABOffset = nullptr;
    QLabel* FABOffsetLabel = nullptr;
    QCheckBox* FMSBitFirst = nullptr;
    QCheckBox* FBigEndian = nullptr;
    QSpinBox* FABInstance = nullptr;
    QLabel* FABInstanceLabel = nullptr;
    QCheckBox* FDisableIP = nullptr;
    QLabel* FABReadArrow = nullptr;
    QLabel* FABWriteArrow = nullptr;

    // Block mapping.
    QLabel* FBMSourceUnit = nullptr;
    QComboBox* FBMCommand = nullptr;
    QLineEdit* FBMSourceIO = nullptr;
    QPushButton* FBMSourceIOButton = nullptr;
    QSpinBox* FBMIOCount = nullptr;
    QCheckBox* FInvert = nullptr;
    QListWidget* FBMDestinations = nullptr;
    QLineEdit* FBMDestUnit = nullptr;
    QLabel* FBMDestName = nullptr;
    QLineEdit* FBMDestIO = nullptr;
    QPushButton* FBMDestIOButton = nullptr;
    std::array<QComboBox*, 5> FRepeaters{};
    QCheckBox* FAcknowledge = nullptr;
    QComboBox* FPeriod = nullptr;
    QSpinBox* FOffset = nullptr;
    QSpinBox* FDelay = nullptr;
    QLabel* FCOSLabel = nullptr;
    QCheckBox* FDisableCOS = nullptr;
    QLabel* FBMReadArrow = nullptr;
    QLabel* FBMWriteArrow = nullptr;

    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
};
