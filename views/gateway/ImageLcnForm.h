// "I/O Register Selection": a gateway's register image (or a fieldbus area)
// as pages of 10 x 10 cells, on which the user chooses a location. Cells show
// location numbers and are painted with the colours of the location's usage,
// so the user sees which registers the radio, block and bus mappings already
// read or write.
//
// The dialog holds no image data: everything it shows comes from the image
// it was opened on (IRegisterSelection). One instance serves the program.
#pragma once

#include "legacy/image240c/RegisterSelection.h"
#include "views/FormBase.h"

#include <array>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTreeWidget;

class TImageLcn_Form : public TForm_Base, public IRegisterSelectionDialog
{
    Q_OBJECT
public:
    explicit TImageLcn_Form(QWidget* owner = nullptr);
    ~TImageLcn_Form() override;

    // Shows the dialog modally on the display from the initial location (-1
    // none) for a selection of `count` locations of the usage kind; mrOk,
    // mrCancel, or 0 when it could not be prepared (the error was shown).
    int ShowModal(IRegisterSelection& display, int initialLocation, bool debug, int usageKind, int count);
    // The steps before the dialog goes on screen; false (after the error
    // box) when the display failed.
    bool Prepare(IRegisterSelection& display, int initialLocation, bool debug, int usageKind, int count);

    // IRegisterSelectionDialog: the image pickers' way in.
    bool Choose(IRegisterSelection& image, int start, int usageMode, int runLength, int& location, int& bit) override;

    // The selected cell's location on the shown page; -1 with none.
    int GetSelectedLocation() const;
    int GetSelectedBit() const { return FSelectedBit; }
    int CurrentPage() const;
    int PageCount() const;
    // Selects the location's cell and its page, then commits the selection.
    void GoToLocation(int location);
    void ShowLocation(int location);
    // The page as the user selects it: the selection is dropped.
    void SelectPageByUser(int page);
    // A click on a cell.
    void ClickCell(int row, int column);

    QString CellText(int row, int column) const;
    QString PageCaption(int page) const;
    QString DescriptionText() const;
    QString SelectionCaption() const;
    bool UsageLabelBlack(int bit) const;
    QTableWidget* Grid() const { return FGrid; }
    QPushButton* OKButton() const { return FOK; }

    // The colours of a cell on the shown page (empty: drawn plainly).
    TColourMask CellMask(int row, int column) const;

private:
    void BuildControls();
    void SetDebugLayout(bool on);
    void ApplyLayout(const TRegisterDialogLayout& layout);
    void RebuildPages();
    void SelectPage(int page);
    void PageChanged(bool byUser);
    void CommitSelection();
    void ShowDetails(const TSelectionDetails& details);
    TRegisterDialogState State(int selection) const;
    void StopDebug();

    IRegisterSelection* FDisplay = nullptr;
    bool FDebug = false;
    int FUsageKind = 0;
    int FSelectionCount = 0;
    int FSelectedBit = -1;
    int FLastCommitted = -1;
    bool FPageBusy = false;

    QListWidget* FPages = nullptr;
    QLabel* FPagesLabel = nullptr;
    QLabel* FIORegLabel = nullptr;
    QTableWidget* FGrid = nullptr;
    std::array<QLabel*, 10> FRowLabels{};
    QGroupBox* FLegend = nullptr;
    QGroupBox* FSelection = nullptr;
    QLabel* FPicture = nullptr;
    std::array<QLabel*, 6> FUsageLabels{};
    QGroupBox* FBitUsage = nullptr;
    QLabel* FBitOrder = nullptr;
    QTreeWidget* FBitList = nullptr;
    QLabel* FDescription = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
};
