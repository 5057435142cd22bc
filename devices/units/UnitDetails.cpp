/*
 * Shows and edits the settings of a unit as rows of name, value and units. A detail refreshes its
 * stored text from its current setting before it is listed, put in the form or reported. Edit lays
 * out and fills the one shared form, then runs it modally; AcceptForm is the step that checks an
 * entry and applies it. The collection passes its details in stored order to a list view or a
 * report, and a small adapter lets the unit configuration report take the same lines.
 */
#include "devices/units/UnitDetails.h"

#include "foundation/services/Prompt.h"
#include "project/units/UnitInterfaces.h"
#include "project/units/UnitObject.h"

namespace {

// The details' lines as detail rows of the unit configuration report.
class TUnitReportLines : public IUnitDetailReport
{
public:
    explicit TUnitReportLines(IUnitReport& report) : FReport(report) {}
    void AddLine(const QString& name, const QString& value) override { FReport.AddDetailRow(name, value); }

private:
    IUnitReport& FReport;
};

} // namespace

IUnitDetailForm::~IUnitDetailForm() = default;
IUnitDetailListView::~IUnitDetailListView() = default;
IUnitDetailReport::~IUnitDetailReport() = default;

// The static local is created on the first call, so the seam can be used from other static
// initialisers whatever their order.
TSeam<IUnitDetailForm*>& UnitDetailFormSeam()
{
    static TSeam<IUnitDetailForm*> seam;
    return seam;
}

IUnitDetailForm* UnitDetailForm()
{
    return UnitDetailFormSeam().Get();
}

// ---- TUnitDetail ----

TUnitDetail::TUnitDetail(int imageIndex, const QString& name, const QString& units, const QString& value,
                         const QString& minimum, const QString& maximum, const QString& extra)
    : FImageIndex(imageIndex), FName(name), FUnits(units), FValue(value), FMinimum(minimum), FMaximum(maximum),
      FExtra(extra)
{}

TUnitDetail::~TUnitDetail() = default;

// Returns false both when no form is installed and when the dialog closes with anything but mrOk.
// The layout is set before the fields are filled, and PrepareForm may still change it.
bool TUnitDetail::Edit()
{
    IUnitDetailForm* form = UnitDetailForm();
    if (!form)
        return false;
    SetFormLayout(*form);
    PrepareForm(*form);
    form->SetCurrentDetail(this, FUnit);
    return form->ShowModal() == mrOk;
}

void TUnitDetail::SetFormLayout(IUnitDetailForm& form)
{
    form.SetTextLayout();
}

void TUnitDetail::PrepareForm(IUnitDetailForm& form)
{
    RefreshValue();
    // A detail without a unit is allowed and gets an empty label.
    form.SetUnitLabel(FUnit ? FUnit->GetUnitName() : QString());
    form.SetParamLabel(FName);
    form.SetValueText(FValue);
    form.SetRangeLabels(FMinimum, FMaximum);
    form.SetUnitsLabel(FUnits);
}

void TUnitDetail::AddToList(IUnitDetailListView& view)
{
    RefreshValue();
    view.AddRow(FName, FImageIndex, {FValue, FUnits}, this);
}

// A refused entry returns before ApplyEntry, so the detail keeps its old setting.
bool TUnitDetail::AcceptForm(IUnitDetailForm& form)
{
    if (!CheckEntry(form))
        return false;
    ApplyEntry(form);
    return true;
}

// ---- TUnitDetailBoolean ----

TUnitDetailBoolean::TUnitDetailBoolean(int imageIndex, const QString& name, quint8 textStyle)
    : TUnitDetail(imageIndex, name, QString(), QString(), QString(), QString()), FTextStyle(textStyle)
{}

void TUnitDetailBoolean::RefreshValue()
{
    SetValue(FBooleanValue ? QStringLiteral("Yes") : QStringLiteral("No"));
}

void TUnitDetailBoolean::PrepareForm(IUnitDetailForm& form)
{
    form.SetCheckBoxLayout();
    RefreshValue();
    form.SetUnitLabel(GetUnit() ? GetUnit()->GetUnitName() : QString());
    form.SetCheckBox(FBooleanValue, GetName());
    // The name is already the check box caption, so the parameter label is blanked.
    form.SetParamLabel(QString());
}

// Either state of a check box is valid, so AcceptForm always goes on to ApplyEntry.
bool TUnitDetailBoolean::CheckEntry(IUnitDetailForm& /*form*/)
{
    return true;
}

void TUnitDetailBoolean::AddToList(IUnitDetailListView& view)
{
    RefreshValue();
    view.AddRow(GetName(), GetImageIndex(), {BooleanText(FBooleanValue), GetUnits()}, this);
}

QString TUnitDetailBoolean::BooleanText(bool value) const
{
    switch (FTextStyle) {
    case 1:
        return value ? QStringLiteral("True") : QStringLiteral("False");
    case 2:
        return value ? QStringLiteral("On") : QStringLiteral("Off");
    // Style 0 and any unknown style end here.
    default:
        return value ? QStringLiteral("Yes") : QStringLiteral("No");
    }
}

bool TUnitDetailBoolean::CheckedInForm(const IUnitDetailForm& form)
{
    return form.GetCheckBox();
}

// ---- TUnitDetails ----

TUnitDetails::TUnitDetails() = default;

TUnitDetails::~TUnitDetails()
{
    Clear();
}

void TUnitDetails::Clear()
{
    FItems.clear();
}

void TUnitDetails::AddToReport(IUnitDetailReport& report) const
{
    for (const auto& detail : FItems) {
        detail->RefreshValue();
        const QString& units = detail->GetUnits();
        // Value "5" with units "min" gives "5 (min)"; empty or all-blank units give just "5".
        const QString value = units.trimmed().isEmpty()
                                  ? detail->GetValue()
                                  : detail->GetValue() + QStringLiteral(" (") + units + QLatin1Char(')');
        report.AddLine(detail->GetName(), value);
    }
}

void TUnitDetails::AddToUnitReport(IUnitReport& report) const
{
    // The adapter holds only a reference to the report, so it lives no longer than this call.
    TUnitReportLines lines(report);
    AddToReport(lines);
}

void TUnitDetails::AddToList(IUnitDetailListView& view) const
{
    for (const auto& detail : FItems)
        detail->AddToList(view);
}
