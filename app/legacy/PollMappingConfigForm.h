// The start-up poll mapping dialog: on start-up the source unit polls
// another unit through a repeater path. For a 240-C gateway the poll is the
// POLLSTART flag of the route to that unit.
#pragma once

#include "views/FormBase.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMapping;
class TRepeaterComboBox;
class TUnit;
class TUnitRowsList;

class TThePollMappingConfig_Form : public TForm_Base
{
    Q_OBJECT
public:
    explicit TThePollMappingConfig_Form(QWidget* owner = nullptr);
    ~TThePollMappingConfig_Form() override;

    // The mapping edited (the edited row's), then the show step.
    void Prepare(TMapping* mapping);
    // Shows the prepared mapping modally: mrOk when it was stored.
    int ShowModal() override;

    void FormShow();
    void PollUnit_ListViewClick();
    void OK_BitBtnClick();

    TMapping* GetMapping() const { return FMapping; }
    TUnit* GetPollUnit() const { return FPollUnit; }

    QLabel* SrcUnitName_Label = nullptr;
    QGroupBox* PollUnit_GroupBox = nullptr;
    TUnitRowsList* PollUnit_ListView = nullptr;
    QLineEdit* PollUnit_Edit = nullptr;
    std::array<TRepeaterComboBox*, 5> SandF_ComboBox{};
    std::array<QLabel*, 5> Label_SandF{};
    QLineEdit* MappingName_Edit = nullptr;
    QCheckBox* AutoName_CheckBox = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

private:
    void ShowFifthBox(bool show);
    bool SourceIsGateway() const;
    // The poll unit's reference Apply stores, read from the controls before
    // anything changes; the message that refuses it, as shown, when they
    // name none.
    QString ReadPollUnit(QString& reference) const;

    TMapping* FMapping = nullptr;
    TUnit* FSourceUnit = nullptr;
    TUnit* FPollUnit = nullptr;
    bool FLoading = false;
    int FPreviousRow = -1;
    int FResult = 0;
};

// Made on first use, kept until FreeLegacyMappingDialogs.
TThePollMappingConfig_Form* ThePollMappingConfig_Form();
