// The analogue input's range ("AIN Range Selection") and its user
// calibration ("Analog Calibration"): two reference points read from the
// unit with the engineer's signal applied give a gain and an offset, kept in
// the unit's registers 10 and 11 (0xFFFF in both: no user calibration).
#pragma once

#include "views/FormView.h"

#include <functional>

class IUnitDriver;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class TUnit;

// ---- Calibration arithmetic -------------------------------------------------------------

// 32768 / (high - low).
double CalibrationScale(double low, double high);
// round(v x S) - round(S x low) + 16384: the range runs from 0x4000 to 0xC000.
int CalibrationTarget(double value, double low, double high);

struct TProcessPoint
{
    QString ValueText;
    int Target = 0;
    int Raw = 0;
    bool Processed = false;
};

enum class TCalibrationResult
{
    Ok,
    // Equal raw readings: no gain can be computed.
    Invalid,
    // The gain or offset does not fit its register.
    OutOfRange
};

// G := (Th - Tl) / (Rh / 256 - Rl / 256), O := Th - (Rh / 256) x G, each
// rounded. A gain outside 1..65534 (reversed readings, or one a register
// cannot hold, or one that reads back as "no calibration") and an offset
// outside -32767..32767 are out of range.
TCalibrationResult ComputeCalibration(const TProcessPoint& low, const TProcessPoint& high, int& gain, int& offset);

class TTheAinRange_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TTheAinRange_Form(QWidget* owner = nullptr);
    ~TTheAinRange_Form() override;

    double LowValue = 0;
    double HighValue = 0;
    QString UnitsText;

    QGroupBox* VoltRange_RadioGroup = nullptr;
    QList<QRadioButton*> Presets;
    QLineEdit* LoValue_Edit = nullptr;
    QLineEdit* HiValue_Edit = nullptr;
    QLineEdit* Units_Edit = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    void OK_BitBtnClick();
};

class TTheAinCalibration_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TTheAinCalibration_Form(QWidget* owner = nullptr);
    ~TTheAinCalibration_Form() override;

    TUnit* TargetUnit = nullptr;
    bool RangeSelected = false;
    TProcessPoint LowPoint;
    TProcessPoint HighPoint;
    // The wait between "o6" and "o7" while a point is processed.
    int SettleMilliseconds = 1000;
    // Showing the dialog asks for the range at once.
    bool AskRangeOnShow = true;

    QLabel* Range_Panel = nullptr;
    QPushButton* Range_SpeedButton = nullptr;
    QLineEdit* LowValue_Edit = nullptr;
    QPushButton* ProcessLo_BitBtn = nullptr;
    QLabel* LowValue_Panel = nullptr;
    QLineEdit* HiValue_Edit = nullptr;
    QPushButton* ProcessHi_BitBtn = nullptr;
    QLabel* HiValue_Panel = nullptr;
    QPushButton* Write_BitBtn = nullptr;
    QPushButton* Clear_BitBtn = nullptr;
    QPushButton* CheckCal_BitBtn = nullptr;
    QStatusBar* Calibrate_Status = nullptr;
    QLabel* Activity_Panel = nullptr;
    QLabel* Result_Panel = nullptr;
    QPushButton* Close_BitBtn = nullptr;

    double GetScale() const;
    QString GetUnits() const;
    void Status(int panel, const QString& text);
    static QString RemoveSpace(const QString& text);
    void ClearPoints();
    void ProcessPoint(TProcessPoint& point, const QString& text, bool high);
    void ProcessValue(TProcessPoint& point, bool high);
    void WriteCalibration(int gain, int offset, bool clearing);
    // True with both words read.
    bool ReadCalibration(int& gain, int& offset);

    void FormShow();
    void Range_SpeedButtonClick();
    void Write_BitBtnClick();
    void Clear_BitBtnClick();
    void CheckCal_BitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool RunOnUnit(bool logOn, const std::function<bool(IUnitDriver&)>& operation);
};

TTheAinRange_Form* TheAinRange_Form();
TTheAinCalibration_Form* TheAinCalibration_Form();
