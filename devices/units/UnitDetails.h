// Unit details: the named settings of a unit that are neither an I/O nor a
// mapping (a gateway's transmission retries, a 720R-MT's debounce times),
// listed in the unit's "Unit Details" list, edited in the unit-detail form
// and printed in the unit's report.
//
// `TUnitDetail` is the abstract detail: a concrete detail binds itself to a
// value stored elsewhere in its unit, reads it in RefreshValue and writes it
// in ApplyEntry. `TUnitDetailBoolean` is the yes/no detail; `TUnitDetails`
// is the list a unit owns.
//
// The form, the list view and the report belong to the main window; the
// details reach them through the interfaces below.
#pragma once

#include "foundation/services/Seam.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IUnitReport;
class TUnit;
class TUnitDetail;

// The unit-detail form. Its OK button calls the current detail's AcceptForm
// and closes with OK only when that answers true; Cancel closes at once.
class IUnitDetailForm
{
public:
    virtual ~IUnitDetailForm();
    // Value edit box with the range group.
    virtual void SetTextLayout() = 0;
    // A check box, no range group.
    virtual void SetCheckBoxLayout() = 0;
    // Period fields (days, hours, minutes, seconds) and the Disable box.
    virtual void SetPeriodLayout() = 0;
    virtual void SetUnitLabel(const QString& text) = 0;
    virtual void SetParamLabel(const QString& text) = 0;
    virtual void SetValueText(const QString& text) = 0;
    virtual QString GetValueText() const = 0;
    virtual void SetRangeLabels(const QString& minimum, const QString& maximum) = 0;
    virtual void SetUnitsLabel(const QString& text) = 0;
    virtual void SetCheckBox(bool checked, const QString& caption) = 0;
    virtual bool GetCheckBox() const = 0;
    // Fills the period fields from hundredths of a second; the Disable box
    // is offered only when disabling is allowed (checked for a zero period).
    virtual void SetPeriod(quint32 hundredths, bool disableAllowed) = 0;
    // The period fields as entered (the seconds may have decimals) and the
    // Disable box.
    virtual void GetPeriod(int& days, int& hours, int& minutes, double& seconds, bool& disabled) const = 0;
    virtual void SetCurrentDetail(TUnitDetail* detail, TUnit* unit) = 0;
    // The modal result; 1 (OK) or 2 (Cancel).
    virtual int ShowModal() = 0;
};

// Where the main window installs its unit-detail form (it keeps it);
// nullptr, the default, leaves details without a form to edit in.
TSeam<IUnitDetailForm*>& UnitDetailFormSeam();
IUnitDetailForm* UnitDetailForm();

// The "Unit Details" list view of the unit page.
class IUnitDetailListView
{
public:
    virtual ~IUnitDetailListView();
    // A row: caption, image, sub-items; its data is the detail.
    virtual void AddRow(const QString& caption, int imageIndex, const QStringList& subItems, TUnitDetail* detail) = 0;
};

// A report that takes name and value lines.
class IUnitDetailReport
{
public:
    virtual ~IUnitDetailReport();
    virtual void AddLine(const QString& name, const QString& value) = 0;
};

class TUnitDetail
{
public:
    TUnitDetail(int imageIndex, const QString& name, const QString& units, const QString& value, const QString& minimum,
                const QString& maximum, const QString& extra = QString());
    virtual ~TUnitDetail();
    TUnitDetail(const TUnitDetail&) = delete;
    TUnitDetail& operator=(const TUnitDetail&) = delete;

    // The form's layout, its preparation and a modal run; true when it
    // closed with OK. False when no form is installed.
    virtual bool Edit();
    virtual void SetFormLayout(IUnitDetailForm& form);
    virtual void RefreshValue() = 0;
    virtual void PrepareForm(IUnitDetailForm& form);
    // Reads and checks the form's entry; false keeps the form open (the
    // detail shows its own message).
    virtual bool CheckEntry(IUnitDetailForm& form) = 0;
    virtual void ApplyEntry(IUnitDetailForm& form) = 0;
    virtual void AddToList(IUnitDetailListView& view);
    // What the form's OK button runs: CheckEntry, and ApplyEntry when it
    // passed.
    bool AcceptForm(IUnitDetailForm& form);

    TUnit* GetUnit() const { return FUnit; }
    void SetUnit(TUnit* unit) { FUnit = unit; }
    int GetImageIndex() const { return FImageIndex; }
    const QString& GetName() const { return FName; }
    const QString& GetUnits() const { return FUnits; }
    const QString& GetValue() const { return FValue; }
    const QString& GetMinimum() const { return FMinimum; }
    const QString& GetMaximum() const { return FMaximum; }
    const QString& GetExtra() const { return FExtra; }

protected:
    void SetValue(const QString& value) { FValue = value; }
    void SetRange(const QString& minimum, const QString& maximum)
    {
        FMinimum = minimum;
        FMaximum = maximum;
    }

private:
    TUnit* FUnit = nullptr;
    int FImageIndex;
    QString FName;
    QString FUnits;
    QString FValue;
    QString FMinimum;
    QString FMaximum;
    QString FExtra;
};

class TUnitDetailBoolean : public TUnitDetail
{
public:
    // Text styles: 0 "Yes"/"No", 1 "True"/"False", 2 "On"/"Off".
    TUnitDetailBoolean(int imageIndex, const QString& name, quint8 textStyle);

    void RefreshValue() override;
    void PrepareForm(IUnitDetailForm& form) override;
    bool CheckEntry(IUnitDetailForm& form) override;
    void AddToList(IUnitDetailListView& view) override;

    QString BooleanText(bool value) const;
    static bool CheckedInForm(const IUnitDetailForm& form);
    bool GetBooleanValue() const { return FBooleanValue; }
    quint8 GetTextStyle() const { return FTextStyle; }

protected:
    void SetBooleanValue(bool value) { FBooleanValue = value; }

private:
    bool FBooleanValue = false;
    quint8 FTextStyle;
};

// A unit's details in the order it added them; the list owns them.
class TUnitDetails
{
public:
    TUnitDetails();
    ~TUnitDetails();
    TUnitDetails(const TUnitDetails&) = delete;
    TUnitDetails& operator=(const TUnitDetails&) = delete;

    // Adds and answers the detail.
    template <class T> T* Add(std::unique_ptr<T> detail)
    {
        T* added = detail.get();
        FItems.push_back(std::move(detail));
        return added;
    }
    int Count() const { return int(FItems.size()); }
    TUnitDetail* Items(int index) const { return FItems.at(std::size_t(index)).get(); }
    void Clear();
    // Every detail's RefreshValue, then its name and value (with " (" unit
    // word ")" when it has one).
    void AddToReport(IUnitDetailReport& report) const;
    // The same lines as detail rows of the unit's configuration report.
    void AddToUnitReport(IUnitReport& report) const;
    void AddToList(IUnitDetailListView& view) const;

private:
    std::vector<std::unique_ptr<TUnitDetail>> FItems;
};
