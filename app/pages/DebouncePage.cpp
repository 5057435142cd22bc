/*
 * Builds the two debounce rows and carries their times between the edits and the unit shown.
 * ShowUnit fills and enables the rows the unit supports. Typing then reports a pending entry to
 * the host, a tick goes through ApplyDebounce, and a cross reads the unit's stored time again.
 * FFilling, shared by the two change handlers and SetEditQuietly, separates typing from the page's
 * own writes. FUnit can become empty while the page exists, so the button handlers fetch the unit
 * afresh and check it.
 */
#include "app/pages/DebouncePage.h"

#include "app/shell/MainWindow.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitObject.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The caption is a single symbol, so the tooltip carries the wording. With auto-default off, Enter
// in an edit cannot press the button by way of a dialog's default handling.
QPushButton* NewSpeedButton(QWidget* parent, const QString& caption, const char* name, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setToolTip(hint);
    button->setFixedWidth(28);
    return button;
}

} // namespace

TDebouncePage::TDebouncePage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_Debounce"), QStringLiteral("Debounce_ScrollBox"), parent)
{
    Debounce_ScrollBox = ScrollBox();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* group = new QGroupBox(QStringLiteral("Debounce"), content);
    group->setObjectName(QStringLiteral("Debounce_GroupBox"));
    auto* grid = new QGridLayout(group);

    const auto edit = [group](const char* name) {
        auto* line = new QLineEdit(group);
        line->setObjectName(QLatin1String(name));
        line->setMaximumWidth(120);
        return line;
    };
    grid->addWidget(new QLabel(QStringLiteral("Digital Debounce"), group), 0, 0);
    DebounceDigital_Edit = edit("DebounceDigital_Edit");
    grid->addWidget(DebounceDigital_Edit, 0, 1);
    DinDebOK_SpeedButton =
        NewSpeedButton(group, QString(QChar(0x2714)), "DinDebOK_SpeedButton", QStringLiteral("Apply"));
    DinDebCan_SpeedButton =
        NewSpeedButton(group, QString(QChar(0x2718)), "DinDebCan_SpeedButton", QStringLiteral("Cancel"));
    grid->addWidget(DinDebOK_SpeedButton, 0, 2);
    grid->addWidget(DinDebCan_SpeedButton, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("secs"), group), 0, 4);

    grid->addWidget(new QLabel(QStringLiteral("Analogue Debounce"), group), 1, 0);
    DebounceAnalogue_Edit = edit("DebounceAnalogue_Edit");
    grid->addWidget(DebounceAnalogue_Edit, 1, 1);
    DebAinOK_SpeedButton =
        NewSpeedButton(group, QString(QChar(0x2714)), "DebAinOK_SpeedButton", QStringLiteral("Apply"));
    DebAinCan_SpeedButton =
        NewSpeedButton(group, QString(QChar(0x2718)), "DebAinCan_SpeedButton", QStringLiteral("Cancel"));
    grid->addWidget(DebAinOK_SpeedButton, 1, 2);
    grid->addWidget(DebAinCan_SpeedButton, 1, 3);
    auto* units = new QHBoxLayout;
    units->addWidget(new QLabel(QStringLiteral("secs"), group));
    Label_PulseDebounceTime = new QLabel(QStringLiteral("/Pulse Debounce"), group);
    Label_PulseDebounceTime->setObjectName(QStringLiteral("Label_PulseDebounceTime"));
    // Hidden until ShowUnit meets a unit whose command set asks for the wider caption.
    Label_PulseDebounceTime->setVisible(false);
    units->addWidget(Label_PulseDebounceTime);
    units->addStretch(1);
    grid->addLayout(units, 1, 4);
    grid->setColumnStretch(5, 1);
    column->addWidget(group);
    column->addStretch(1);
    content->setMaximumWidth(560);
    SetContent(content);

    // textChanged also fires for setText, unlike textEdited, so these two handlers depend on
    // FFilling to ignore the page's own writes.
    connect(DebounceDigital_Edit, &QLineEdit::textChanged, this, [this] { DebounceDigital_EditChange(); });
    connect(DebounceAnalogue_Edit, &QLineEdit::textChanged, this, [this] { DebounceAnalogue_EditChange(); });
    connect(DinDebOK_SpeedButton, &QPushButton::clicked, this, [this] { DinDebOK_SpeedButtonClick(); });
    connect(DinDebCan_SpeedButton, &QPushButton::clicked, this, [this] { DinDebCan_SpeedButtonClick(); });
    connect(DebAinOK_SpeedButton, &QPushButton::clicked, this, [this] { DebAinOK_SpeedButtonClick(); });
    connect(DebAinCan_SpeedButton, &QPushButton::clicked, this, [this] { DebAinCan_SpeedButtonClick(); });
}

TDebouncePage::~TDebouncePage() = default;

// The node serves only as a null test here; the unit comes from the window's current selection, so
// the selection must already be in place when this is called.
void TDebouncePage::ShowForNode(TTreeNode* node)
{
    ShowOwnScrollBox();
    ShowUnit(node ? Window().SelectedParentUnit() : nullptr);
}

// The unit is dropped before the base class releases the node, so a later click finds Unit() null
// and stores nothing.
void TDebouncePage::ReleaseNode()
{
    FUnit = nullptr;
    TPage::ReleaseNode();
}

TUnit* TDebouncePage::Unit() const
{
    return FUnit.Get();
}

// All six controls are disabled first, then each row is enabled by its own capability. A unit with
// DinDebounce but not AinDebounce therefore gets a live digital row beside a disabled analogue
// one. Without a unit the method stops after the disabling.
void TDebouncePage::ShowUnit(TUnit* unit)
{
    FUnit = unit;
    for (QWidget* control : {static_cast<QWidget*>(DebounceDigital_Edit), static_cast<QWidget*>(DinDebOK_SpeedButton),
                             static_cast<QWidget*>(DinDebCan_SpeedButton), static_cast<QWidget*>(DebounceAnalogue_Edit),
                             static_cast<QWidget*>(DebAinOK_SpeedButton), static_cast<QWidget*>(DebAinCan_SpeedButton)})
        control->setEnabled(false);
    if (!unit)
        return;
    const TUnitTypeCapabilities& capabilities = unit->Capabilities();
    if (capabilities.DinDebounce) {
        SetEditQuietly(DebounceDigital_Edit, unit->GetDinDebounce());
        for (QWidget* control :
             {static_cast<QWidget*>(DebounceDigital_Edit), static_cast<QWidget*>(DinDebOK_SpeedButton),
              static_cast<QWidget*>(DinDebCan_SpeedButton)})
            control->setEnabled(true);
    }
    if (capabilities.AinDebounce) {
        SetEditQuietly(DebounceAnalogue_Edit, unit->GetAinDebounce());
        for (QWidget* control :
             {static_cast<QWidget*>(DebounceAnalogue_Edit), static_cast<QWidget*>(DebAinOK_SpeedButton),
              static_cast<QWidget*>(DebAinCan_SpeedButton)})
            control->setEnabled(true);
    }
    Label_PulseDebounceTime->setVisible(unit->Commands().PulseDebounceLabel);
    Settle();
}

// The guard clears FFilling on every way out. It sets false rather than the earlier value, so this
// must not be called inside another filling that still needs the flag.
void TDebouncePage::SetEditQuietly(QLineEdit* edit, const QString& text)
{
    FFilling = true;
    const auto quiet = qScopeGuard([this] { FFilling = false; });
    edit->setText(text);
}

void TDebouncePage::Settle()
{
    Host().EntrySettled();
}

// Runs on each change of text, so the host may be told of the same pending entry many times before
// it is settled.
void TDebouncePage::DebounceDigital_EditChange()
{
    if (!FFilling)
        Host().EntryPending(QStringLiteral("Digital Debounce"));
}

void TDebouncePage::DebounceAnalogue_EditChange()
{
    if (!FFilling)
        Host().EntryPending(QStringLiteral("Analogue Debounce"));
}

// The steps run from cheapest to most lasting: check the text, let the driver convert it, tell the
// user of any adjustment, store, settle. Each early return leaves out the settling, so a rejected
// text stays in the edit to be corrected.
void TDebouncePage::ApplyDebounce(bool digital)
{
    QLineEdit* edit = digital ? DebounceDigital_Edit : DebounceAnalogue_Edit;
    if (!CheckFloatEntry(edit->text()))
        return;
    TUnit* unit = Unit();
    if (!unit)
        return;
    // A copy goes to the driver, which may rewrite it, while the edit keeps what was typed for the
    // comparison below.
    QString value = edit->text();
    QString maximum;
    QString minimum;
    // A time the driver could not convert (its failure is shown) is not
    // stored: the unit could not hold it as typed.
    const bool converted = digital ? unit->GetDinDebounceValue(value, maximum, minimum)
                                   : unit->GetAinDebounceValue(value, maximum, minimum);
    if (!converted)
        return;
    // The comparison is of text, not of numbers: if 0.12 comes back as 0.1 the user is told, and
    // so too if 1.0 comes back as 1.
    if (value != edit->text()) {
        const QString what = digital ? QStringLiteral("digital") : QStringLiteral("analogue");
        MessageDlg(QStringLiteral("The ") + what + QStringLiteral(" debounce has been rescaled/adjusted (Max = ") +
                       maximum + QStringLiteral(" Min = ") + minimum + u')',
                   TMsgDlgType::mtInformation, mbOK);
        // Written quietly, since the adjusted text is about to be stored and is no new entry by
        // the user.
        SetEditQuietly(edit, value);
    }
    // A time the files could not all take is not kept: the project is put
    // back and read again, and the page shows what they hold.
    if (!RunProjectChange(unit->GetProject(), [&] {
            if (digital)
                unit->SetDinDebounce(value);
            else
                unit->SetAinDebounce(value);
            return true;
        }))
        return;
    Settle();
}

void TDebouncePage::DinDebOK_SpeedButtonClick()
{
    ApplyDebounce(true);
}

void TDebouncePage::DebAinOK_SpeedButtonClick()
{
    ApplyDebounce(false);
}

// Nothing is written to the unit. The entry is settled even when the unit has gone, since there is
// then nothing left to apply it to.
void TDebouncePage::DinDebCan_SpeedButtonClick()
{
    if (TUnit* unit = Unit())
        SetEditQuietly(DebounceDigital_Edit, unit->GetDinDebounce());
    Settle();
}

void TDebouncePage::DebAinCan_SpeedButtonClick()
{
    if (TUnit* unit = Unit())
        SetEditQuietly(DebounceAnalogue_Edit, unit->GetAinDebounce());
    Settle();
}
