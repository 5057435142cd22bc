/*
 * Lets a code be entered twice, or generated into both edits, and closes with mrOk once the two
 * agree and each character fits one byte. The constructor builds the widgets, connects the signals
 * and only then loads the project's code, so loading runs through the same change handlers as
 * typing. A change in either edit leads to CheckApply, which alone switches the Apply button. The
 * byte test waits for the click on Apply, where a refusal keeps the dialog open.
 */
#include "views/dialogs/FormViewVexconProjectKavroSecurityKey.h"

#include "foundation/services/Prompt.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The code edits echo every character as '#'.
class THashEchoStyle : public QProxyStyle
{
public:
    // Qt asks the style which mask character to draw, so answering this one hint changes the echo,
    // while the proxied style still answers every other hint.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return u'#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLineEdit* NewCodeEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    auto* style = new THashEchoStyle;
    // QWidget::setStyle takes no ownership; as a child of the edit the style is deleted together
    // with it.
    style->setParent(edit);
    edit->setStyle(style);
    return edit;
}

QLabel* NewLabel(const char* name, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton* NewButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // the one that has the focus. With this off, Enter goes to the button marked as default, which
    // is Apply.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TForm_ViewVexconProjectKavroSecurityKey::TForm_ViewVexconProjectKavroSecurityKey(QWidget* owner, TObjectBasic* project)
    : TForm_View(owner, project)
{
    setObjectName(QStringLiteral("Form_ViewVexconProjectKavroSecurityKey"));
    setWindowTitle(QStringLiteral("Edit Security Code"));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Label_SecurityCode = NewLabel("Label_SecurityCode", QStringLiteral("Security Code"), this);
    MaskEdit_SecurityCode = NewCodeEdit("MaskEdit_SecurityCode", this);
    Label_SecurityConfirm = NewLabel("Label_SecurityConfirm", QStringLiteral("Confirm Security Code"), this);
    MaskEdit_SecurityConfirm = NewCodeEdit("MaskEdit_SecurityConfirm", this);
    BitBtn_AutoGenerate = NewButton("BitBtn_AutoGenerate", QStringLiteral("Auto"), this);
    BitBtn_AutoGenerate->setToolTip(QStringLiteral("Automatically Generate a Security Code"));
    grid->addWidget(Label_SecurityCode, 0, 0);
    grid->addWidget(MaskEdit_SecurityCode, 0, 1);
    grid->addWidget(BitBtn_AutoGenerate, 0, 2);
    grid->addWidget(Label_SecurityConfirm, 1, 0);
    grid->addWidget(MaskEdit_SecurityConfirm, 1, 1);
    Label_HexHint = NewLabel("Label_HexHint", QStringLiteral("(Hexidecimal - 0..9, A..F)"), this);
    grid->addWidget(Label_HexHint, 2, 1);
    Label_PasswordDisplayFormat = NewLabel("Label_PasswordDisplayFormat", QStringLiteral("Display as"), this);
    ComboBox_PasswordDisplayFormat = new QComboBox(this);
    ComboBox_PasswordDisplayFormat->setObjectName(QStringLiteral("ComboBox_PasswordDisplayFormat"));
    ComboBox_PasswordDisplayFormat->addItems({QStringLiteral("Text"), QStringLiteral("Hex")});
    grid->addWidget(Label_PasswordDisplayFormat, 3, 0);
    grid->addWidget(ComboBox_PasswordDisplayFormat, 3, 1);
    column->addLayout(grid);
    CheckBox_ShowText = new QCheckBox(QStringLiteral("Show Security Code"), this);
    CheckBox_ShowText->setObjectName(QStringLiteral("CheckBox_ShowText"));
    CheckBox_ShowSecurityCodeAsHex = new QCheckBox(QStringLiteral("Show Security Code in Hexadecimal"), this);
    CheckBox_ShowSecurityCodeAsHex->setObjectName(QStringLiteral("CheckBox_ShowSecurityCodeAsHex"));
    Label_SecurityCodeAsHex = NewLabel("Label_SecurityCodeAsHex", QString(), this);
    Label_SecurityCodeAsHex->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(CheckBox_ShowText);
    column->addWidget(CheckBox_ShowSecurityCodeAsHex);
    column->addWidget(Label_SecurityCodeAsHex);
    column->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn_OK = NewButton("BitBtn_OK", QStringLiteral("Apply"), this);
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = NewButton("BitBtn_Cancel", QStringLiteral("Cancel"), this);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    column->addLayout(buttons);

    // The hex line waits for its check box. The display format pair is hidden and disabled for
    // good: no method of this class shows it again.
    Label_SecurityCodeAsHex->setVisible(false);
    Label_PasswordDisplayFormat->setVisible(false);
    Label_PasswordDisplayFormat->setEnabled(false);
    ComboBox_PasswordDisplayFormat->setVisible(false);
    ComboBox_PasswordDisplayFormat->setEnabled(false);

    // Connected before LoadView runs, so that the loaded text fills the hex label and sets the
    // Apply button through these handlers.
    connect(MaskEdit_SecurityCode, &QLineEdit::textChanged, this, [this] { MaskEdit_SecurityCodeChange(); });
    connect(MaskEdit_SecurityConfirm, &QLineEdit::textChanged, this, [this] { MaskEdit_SecurityConfirmChange(); });
    connect(CheckBox_ShowText, &QCheckBox::toggled, this, [this] { CheckBox_ShowTextClick(); });
    connect(CheckBox_ShowSecurityCodeAsHex, &QCheckBox::toggled, this,
            [this] { CheckBox_ShowSecurityCodeAsHexClick(); });
    connect(BitBtn_AutoGenerate, &QPushButton::clicked, this, [this] { BitBtn_AutoGenerateClick(); });
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    SelectTextFormat();
    // A virtual call inside a constructor runs this class's own LoadView, even when a derived form
    // is being built.
    LoadView();
}

TForm_ViewVexconProjectKavroSecurityKey::~TForm_ViewVexconProjectKavroSecurityKey() = default;

void TForm_ViewVexconProjectKavroSecurityKey::SelectTextFormat()
{
    // The dialog works in text form only: the hexadecimal entry is never
    // offered.
    ComboBox_PasswordDisplayFormat->setCurrentIndex(0);
    // The limit also cuts text that is set or pasted: a stored code of ten characters would show
    // its first eight, so it has to be in place before LoadView. It counts UTF-16 units, and a
    // character beyond U+FFFF uses up two of the eight.
    MaskEdit_SecurityCode->setMaxLength(CodeLength);
    MaskEdit_SecurityConfirm->setMaxLength(CodeLength);
    Label_HexHint->setVisible(false);
}

void TForm_ViewVexconProjectKavroSecurityKey::LoadView()
{
    FProject = BoundObjectOfClass<TProject>();
    if (!FProject)
        return;
    // A project without a code record loads as an empty text, which keeps Apply disabled until a
    // code is entered.
    const TEncryptConfig* code = FProject->GetEncryptConfig();
    const QString text = code ? code->GetValue() : QString();
    // Between these two calls the edits can differ, and Apply goes off; the second change compares
    // them again and turns it on if the code is not empty.
    MaskEdit_SecurityCode->setText(text);
    MaskEdit_SecurityConfirm->setText(text);
}

void TForm_ViewVexconProjectKavroSecurityKey::GetEnteredCode(QString& code) const
{
    code = MaskEdit_SecurityCode->text();
}

void TForm_ViewVexconProjectKavroSecurityKey::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show requested by the program counts as opening the dialog.
    if (!event->spontaneous())
        FormShow();
    TForm_View::showEvent(event);
}

// setText emits no change when the text stays the same, so an empty code loads without running a
// handler. This check is what disables Apply in that case.
void TForm_ViewVexconProjectKavroSecurityKey::FormShow()
{
    CheckApply();
}

// Two is the minimum width, padded with a zero: "Az1" gives 417A31 and a line feed gives 0A. A
// character past U+00FF takes more digits, as U+20AC gives 20AC.
QString TForm_ViewVexconProjectKavroSecurityKey::CodeAsHex(const QString& code)
{
    QString hex;
    for (const QChar c : code)
        hex += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    return hex;
}

void TForm_ViewVexconProjectKavroSecurityKey::MaskEdit_SecurityCodeChange()
{
    // The label is refreshed even while it is hidden, so it is current whenever the check box
    // shows it.
    Label_SecurityCodeAsHex->setText(CodeAsHex(MaskEdit_SecurityCode->text()));
    CheckApply();
}

void TForm_ViewVexconProjectKavroSecurityKey::MaskEdit_SecurityConfirmChange()
{
    CheckApply();
}

// Two empty edits are equal as well, so emptiness is tested separately. The comparison is
// case-sensitive: "abc" and "ABC" keep Apply disabled.
void TForm_ViewVexconProjectKavroSecurityKey::CheckApply()
{
    const QString code = MaskEdit_SecurityCode->text();
    BitBtn_OK->setEnabled(!code.isEmpty() && code == MaskEdit_SecurityConfirm->text());
}

// Collects the refused characters and names them in one message. In "A€ÿ" the A (0x41) and ÿ
// (0xFF) pass, while € (0x20AC) is collected and reported.
QString TForm_ViewVexconProjectKavroSecurityKey::CodeFault(const QString& code)
{
    // Each character of the code is one byte of the record and of the
    // modules: a character past U+00FF has no byte and is refused rather
    // than stored as something else.
    QString outside;
    for (qsizetype i = 0; i < code.size(); ++i) {
        // A high surrogate is taken together with the unit after it, so that the message shows the
        // whole character and not half of it. A lone one at the end has size 1 and is still
        // refused, since its value is above 0xFF.
        const qsizetype size = code.at(i).isHighSurrogate() && i + 1 < code.size() ? 2 : 1;
        const QStringView character = QStringView(code).sliced(i, size);
        // The contains test lists a repeated character once: "€€" reports a single €.
        if ((size == 2 || character.at(0).unicode() > 0xFF) && !outside.contains(character))
            outside += character;
        // Together with the loop's own increment this steps over both halves of a pair.
        i += size - 1;
    }
    if (outside.isEmpty())
        return QString();
    return QStringLiteral("A security code cannot hold ") +
           (outside.size() == 1 ? QStringLiteral("the character \"") : QStringLiteral("the characters \"")) + outside +
           QStringLiteral("\": each of its characters is one byte, from character code 0 to 255 (Latin-1).");
}

void TForm_ViewVexconProjectKavroSecurityKey::BitBtn_OKClick()
{
    // Testing the first edit is enough, because Apply is enabled only while the second holds the
    // same text. After a refusal the focus returns to the code for correction.
    if (const QString fault = CodeFault(MaskEdit_SecurityCode->text()); !fault.isEmpty()) {
        ShowError(fault);
        MaskEdit_SecurityCode->setFocus();
        return;
    }
    done(mrOk);
}

void TForm_ViewVexconProjectKavroSecurityKey::BitBtn_AutoGenerateClick()
{
    if (!FProject)
        return;
    const QString code = TEncryptConfig::GenerateRandomCode();
    // Filling both edits runs their change handlers, which refresh the hex label and enable Apply.
    // The code is still only a proposal that Cancel drops.
    MaskEdit_SecurityCode->setText(code);
    MaskEdit_SecurityConfirm->setText(code);
}

void TForm_ViewVexconProjectKavroSecurityKey::CheckBox_ShowTextClick()
{
    const QLineEdit::EchoMode mode = CheckBox_ShowText->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    MaskEdit_SecurityCode->setEchoMode(mode);
    MaskEdit_SecurityConfirm->setEchoMode(mode);
}

void TForm_ViewVexconProjectKavroSecurityKey::CheckBox_ShowSecurityCodeAsHexClick()
{
    const bool shown = CheckBox_ShowSecurityCodeAsHex->isChecked();
    Label_SecurityCodeAsHex->setVisible(shown);
    if (shown)
        Label_SecurityCodeAsHex->setText(CodeAsHex(MaskEdit_SecurityCode->text()));
}
