// "Modify I/O Register": one 16-bit register value of a gateway's I/O image,
// typed in the display format chosen (Hex, Decimal or Discrete).
//
// Choosing another format keeps the value and shows it again in the new
// format: a value typed in Hex as "10" shows "16" in Decimal. A text that
// cannot be read in the format it was typed in is reported and the last
// value read is shown instead; on OK it is reported and the dialog stays
// open.
#pragma once

#include "views/FormView.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TImageEdit_Form : public TForm_View
{
    Q_OBJECT
public:
    enum TFormat : int
    {
        Hex = 0,
        Decimal = 1,
        Discrete = 2,
    };

    explicit TImageEdit_Form(QWidget* owner = nullptr);
    ~TImageEdit_Form() override;

    // The value and its format shown on opening.
    void SetValue(quint16 value, int format);
    int DisplayFormat() const { return FFormat; }
    // The value read from the box after OK.
    quint16 Value() const { return FValue; }

    // The text read in the format: Hex 0..FFFF, Decimal 0..65535, Discrete
    // 0 (0x0000) or 1 (0xFFFF); none when it fails.
    static std::optional<quint16> ReadValue(const QString& text, int format);
    // The value as the box shows it in the format (Hex four upper-case
    // digits, Discrete "1" when bit 15 is set).
    static QString FormatValue(quint16 value, int format);
    static QString FormatName(int format);

    void OK_BitBtnClick();
    // A format button chosen.
    void ImageDisplay_rgClick(int format);

    QLabel* Register_Label = nullptr;
    QLineEdit* RegisterValue_Edit = nullptr;
    QRadioButton* Hex_RadioButton = nullptr;
    QRadioButton* Decimal_RadioButton = nullptr;
    QRadioButton* Discrete_RadioButton = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The box's text read in the current format (the message on failure).
    bool ReadBox();
    void ShowValue();
    QRadioButton* FormatButton(int format) const;

    quint16 FValue = 0;
    int FFormat = Hex;
    // The text the dialog last put in the box: unchanged, it stands for
    // FValue (a Discrete "0" for 5 must not turn the value into 0).
    QString FShownText;
};

// The dialog for a register of the image form: the register's value shown
// in the grid's format; the 16-bit value entered, none when cancelled.
std::optional<quint16> EditImageRegister(QWidget* owner, quint16 value, int format, int location);
