// The debounce page of a legacy unit: the digital and analogue debounce
// times, each an edit with a tick (apply) and a cross (restore). An applied
// time goes through the unit's driver, which rounds it to what the unit
// holds; a rounded time is told with the driver's range and stored as
// rounded. Typing leaves the entry pending until it is applied or restored.
#pragma once

#include "app/pages/PageHost.h"
#include "project/unitlist/UnitGoing.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TTreeNode;
class TUnit;

class TDebouncePage : public TPage
{
    Q_OBJECT
public:
    explicit TDebouncePage(TPageHost& host, QWidget* parent = nullptr);
    ~TDebouncePage() override;

    // ShowDebouncePage for the unit of the node's parent.
    void ShowForNode(TTreeNode* node) override;
    void ReleaseNode() override;
    // The page for the unit (nil: both edits stay disabled).
    void ShowUnit(TUnit* unit);
    TUnit* Unit() const;

    // ---- Handlers ----
    void DebounceDigital_EditChange();
    void DebounceAnalogue_EditChange();
    void DinDebOK_SpeedButtonClick();
    void DinDebCan_SpeedButtonClick();
    void DebAinOK_SpeedButtonClick();
    void DebAinCan_SpeedButtonClick();

    // ---- Controls ----
    QScrollArea* Debounce_ScrollBox = nullptr; // the page's scroll box
    QLineEdit* DebounceDigital_Edit = nullptr;
    QPushButton* DinDebOK_SpeedButton = nullptr;
    QPushButton* DinDebCan_SpeedButton = nullptr;
    QLineEdit* DebounceAnalogue_Edit = nullptr;
    QPushButton* DebAinOK_SpeedButton = nullptr;
    QPushButton* DebAinCan_SpeedButton = nullptr;
    QLabel* Label_PulseDebounceTime = nullptr;

private:
    // The tick of either edit: check, rescale through the driver, tell,
    // store, settle.
    void ApplyDebounce(bool digital);
    void SetEditQuietly(QLineEdit* edit, const QString& text);
    void Settle();

    TUnitPointer<TUnit> FUnit;
    bool FFilling = false;
};
