// "Address Picker": the unit address of a legacy unit picked from the map of
// addresses 1..127 (96..127 for a serial unit's virtual addresses) when the
// unit is created with a manually chosen address or its address changes.
// Each row shows whether the address is free, used or in conflict; a row
// the unit may not take is refused with the reason in the message area, and
// OK stays disabled.
//
// Modes: 0 every address with the unit that holds it, 1 the radio units'
// address map, 2 the virtual addresses of the picked unit's host.
#pragma once

#include "project/unitlist/UnitAddressList.h"
#include "views/FormBase.h"

class QAction;
class QPlainTextEdit;
class QPushButton;
class TRowListView;
class TUnit;
class TUnits;

class TAddressPicker_Form : public TForm_Base
{
    Q_OBJECT
public:
    // The row pictures.
    static constexpr int FreeImage = 1;
    static constexpr int ErrorImage = 2;
    static constexpr int RadioImage = 3;
    static constexpr int VirtualImage = 4;

    explicit TAddressPicker_Form(QWidget* owner = nullptr);
    ~TAddressPicker_Form() override;

    TRowListView* Address_ListView = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;
    QPlainTextEdit* Memo_Error = nullptr;
    QAction* Context_AddressMapDetails = nullptr;

    // Leaving mode 1 or 2 frees the unit lists of the rows first.
    void SetMode(int mode);
    int GetMode() const { return FMode; }
    // Set by the caller before the dialog shows.
    TUnit* Unit = nullptr;
    int AddressCount = 1;
    bool NewUnit = false;
    // The picked address after OK; -1 none.
    int Address = -1;

    // The rows as the map filled them (caption, picture, unit names, the
    // units of each row in modes 1 and 2).
    const TAddressMapRows& Rows() const { return FRows; }
    // The reason the selected row is refused, as the message area shows it;
    // empty for a valid address.
    const QString& GetMessage() const { return FMessage; }
    // Selects the row of the address (nothing for -1) as a click would.
    void SelectAddress(int address);

    void FormShow();
    void FormDblClick();
    void OK_BitBtnClick();
    void Address_ListViewSelectItem();
    void Address_ListViewDblClick();
    void Context_AddressMapDetailsClick();

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TUnits* Units() const;
    int SelectedRow() const;
    void FillRows();
    // Checks the selected row: the chosen address, or -1 with the reason in
    // the message area.
    bool CheckSelection();
    bool CheckSingleAddress(int row);
    bool CheckSeveralAddresses(int row);
    bool IsShareable(int row) const;
    bool IsFreeOrOwn(int row) const;
    void ShowMessage(const QString& text, bool blue = false);
    // The message area as high as its wrapped lines at its width.
    void FitMessageArea();
    void UpdateOKState();
    void DefaultLayout();

    int FMode = 0;
    TAddressMapRows FRows;
    QString FMessage;
};
