// "Block mapping output selection": the first output of a 720R-MR unit for a
// run of outputs that a block mapping fills, and the run it gives. The
// 720R-MR unit opens it (R720FormsSeam().SelectOutputs) for the 720R-MT's
// block mapping dialog and for the gateway entry dialog.
//
// One instance lives for the program (TheUnitIOMultiSelect_Form).
#pragma once

#include "views/FormView.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class TInputOutput;
class TRowListView;
class TUnit;

class TForm_UnitIOMultiSelect : public TForm_View
{
    Q_OBJECT
public:
    explicit TForm_UnitIOMultiSelect(QWidget* owner = nullptr);
    ~TForm_UnitIOMultiSelect() override;

    // The unit, the run's length and its first output (its address the
    // first address); then the lists are filled. Without an output the first
    // address is -1.
    void InitWithFirstOutput(TUnit* unit, TInputOutput* output, int count);
    void InitWithoutFirstOutput(TUnit* unit, int count);

    TUnit* Unit = nullptr;
    int OutputCount = 0;
    // Read by the caller after OK: the chosen output (may be nil) and the
    // address the run starts at.
    TInputOutput* FirstOutput = nullptr;
    int FirstAddress = -1;

    QGroupBox* GroupBox_FirstIO = nullptr;
    TRowListView* ListView_DestIO = nullptr;
    QLineEdit* Edit_FirstIO = nullptr;
    QGroupBox* GroupBox_MappedIOs = nullptr;
    TRowListView* ListView_DestinationIOs = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    void FillOutputs();
    void SelectFirstOutput();
    void ListMappedRun();

    void Edit_FirstIOChange();
    void ListView_DestIOSelect();
    void OK_BitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lays the two groups side by side.
    void PlaceGroups();
    void SelectNoRow();

    bool FUpdating = false;
};
