/*
 * Edits one 16-bit register value as text in a chosen display format. FValue holds the number and
 * FFormat says how the box's text is to be read; ReadBox goes from text to number and ShowValue
 * from number to text. A format change runs both, switching FFormat in between, while OK runs
 * ReadBox alone and closes when it succeeds. EditImageRegister wraps the exchange in one modal
 * call.
 */
#include "app/legacy/ImageEditForm.h"

#include "app/dialogs/DialogControls.h"
#include "foundation/services/Prompt.h"
#include "views/gateway/RegisterCells.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TImageEdit_Form::TImageEdit_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("ImageEdit_Form"));
    setWindowTitle(QStringLiteral("Modify I/O Register"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Register_Label = NewNamedControl<QLabel>("Register_Label", this);
    RegisterValue_Edit = NewNamedControl<QLineEdit>("RegisterValue_Edit", this);
    SetActiveControl(RegisterValue_Edit);
    row->addWidget(Register_Label);
    row->addWidget(RegisterValue_Edit, 1);
    column->addLayout(row);
    auto* display = new QGroupBox(QStringLiteral("Display"), this);
    display->setObjectName(QStringLiteral("ImageDisplay_rg"));
    auto* buttons = new QHBoxLayout(display);
    Hex_RadioButton = NewNamedControl<QRadioButton>("Hex_RadioButton", display, QStringLiteral("Hex"));
    Decimal_RadioButton = NewNamedControl<QRadioButton>("Decimal_RadioButton", display, QStringLiteral("Decimal"));
    Discrete_RadioButton = NewNamedControl<QRadioButton>("Discrete_RadioButton", display, QStringLiteral("Discrete"));
    auto* group = new QButtonGroup(this);
    // The button ids are the TFormat values, so idClicked hands the handler the format itself.
    group->addButton(Hex_RadioButton, Hex);
    group->addButton(Decimal_RadioButton, Decimal);
    group->addButton(Discrete_RadioButton, Discrete);
    for (QRadioButton* button : {Hex_RadioButton, Decimal_RadioButton, Discrete_RadioButton})
        buttons->addWidget(button);
    Hex_RadioButton->setChecked(true);
    column->addWidget(display);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(group, &QButtonGroup::idClicked, this, [this](int format) { ImageDisplay_rgClick(format); });
}

TImageEdit_Form::~TImageEdit_Form() = default;

QRadioButton* TImageEdit_Form::FormatButton(int format) const
{
    return format == Decimal ? Decimal_RadioButton : format == Discrete ? Discrete_RadioButton : Hex_RadioButton;
}

void TImageEdit_Form::SetValue(quint16 value, int format)
{
    FValue = value;
    // A format other than Decimal or Discrete falls back to Hex, as in FormatButton and
    // FormatName: 7 opens as Hex with the Hex button checked.
    FFormat = format == Decimal || format == Discrete ? format : Hex;
    // setChecked does not emit clicked, so ImageDisplay_rgClick does not run here and read the old
    // text.
    FormatButton(FFormat)->setChecked(true);
    ShowValue();
}

void TImageEdit_Form::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    RegisterValue_Edit->setFocus();
}

QString TImageEdit_Form::FormatName(int format)
{
    return format == Decimal    ? QStringLiteral("Decimal")
           : format == Discrete ? QStringLiteral("Discrete")
                                : QStringLiteral("Hex");
}

std::optional<quint16> TImageEdit_Form::ReadValue(const QString& text, int format)
{
    return EntryTextToValue(text, format);
}

QString TImageEdit_Form::FormatValue(quint16 value, int format)
{
    return ValueToEntryText(value, format);
}

bool TImageEdit_Form::ReadBox()
{
    const QString text = RegisterValue_Edit->text();
    // Reading untouched text back could lose bits: 0x9000 shows as "1" in Discrete, and "1" reads
    // as 0xFFFF.
    if (text == FShownText)
        return true;
    const std::optional<quint16> value = ReadValue(text, FFormat);
    if (!value) {
        MessageDlg(QStringLiteral("Invalid or out of range ") + FormatName(FFormat) + QStringLiteral(" value."),
                   TMsgDlgType::mtError, mbOK);
        return false;
    }
    FValue = *value;
    return true;
}

void TImageEdit_Form::ShowValue()
{
    // The remembered text has to change together with the box, or ReadBox would take the dialog's
    // own text for typed input.
    FShownText = FormatValue(FValue, FFormat);
    RegisterValue_Edit->setText(FShownText);
}

void TImageEdit_Form::ImageDisplay_rgClick(int format)
{
    // Clicking the format already chosen leaves a half-typed text alone.
    if (format == FFormat)
        return;
    // The value as typed in the format it was typed in; a text that cannot
    // be read keeps the value read last.
    ReadBox();
    // Must follow ReadBox: "10" typed in Hex is 16, but read as Decimal it would become 10.
    FFormat = format;
    ShowValue();
}

void TImageEdit_Form::OK_BitBtnClick()
{
    // A value that cannot be read is told and the dialog stays open.
    if (ReadBox())
        done(mrOk);
}

std::optional<quint16> EditImageRegister(QWidget* owner, quint16 value, int format, int location)
{
    TImageEdit_Form form(owner);
    form.Register_Label->setText(QString::number(location));
    form.SetValue(value, format);
    // An empty result lets the caller tell a cancelled dialog from a value confirmed unchanged.
    if (form.ShowModal() != mrOk)
        return std::nullopt;
    return form.Value();
}
