// The debounce page of a legacy unit: the digital and analogue debounce
// times, each an edit with a tick (apply) and a cross (restore). An applied
// time goes through the unit's driver, which rounds it to what the unit
// holds; a rounded time is told with the driver's range and stored as
// rounded. Typing leaves the entry pending until it is applied or restored.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TUnit;

class TDebouncePage : public QWidget
{
    Q_OBJECT
public:
    struct THost
    {
        // A typed entry waits to be applied: its name for the question asked
        // when the selection leaves.
        std::function<void(const QString&)> EntryPending;
        // No typed entry waits.
        std::function<void()> EntriesSettled;
    };

    explicit TDebouncePage(QWidget* parent = nullptr);
    ~TDebouncePage() override;

    THost Host;

    // ShowDebouncePage for the node's unit (nil: both edits stay disabled).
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
    QScrollArea* Debounce_ScrollBox = nullptr;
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

    TUnit* FUnit = nullptr;
    bool FFilling = false;
};
