// The built-in report forms and the three generators that fill them: the
// unit summary (`TStaticRep`), the mapping summary of a legacy unit
// (`TMappingRep`) and the block-mapping report of a 720R-MT
// (`TMappingBlockRep`). Each prepares its form, appends the caller's texts to
// the named data fields and opens the print preview on the pages.
#pragma once

#include "app/reports/ReportEngine.h"

#include <array>
#include <memory>

class TForm_Preview;
class TServiceScope;

// The built-in report forms.
std::unique_ptr<TAlReportForm> NewReportViewStaticForm();
std::unique_ptr<TAlReportForm> NewMappingReportViewerForm();
std::unique_ptr<TAlReportForm> NewMappingBlockReportForm(bool withoutRepeaters);

// What the three generators share: the prepared form and its report.
class TReportGenerator
{
public:
    explicit TReportGenerator(const QString& templateName = QString()) : FTemplateName(templateName) {}
    virtual ~TReportGenerator();
    TAlReport* Report = nullptr;
    TAlReportForm* ReportForm() const { return FForm.get(); }
    // True when a report form with a report component is ready.
    bool PrepareReport();
    void SetHeader(const QString& project, const QString& unit);
    // Hands the form to a new preview window; the generator is then empty.
    virtual TForm_Preview* Preview();

protected:
    virtual std::unique_ptr<TAlReportForm> NewBuiltInForm() const = 0;
    // The preview of the prepared form, `width` wide when above 0.
    TForm_Preview* ShowPreview(int width);
    void Set(const QString& field, const QString& text) const;
    QString FTemplateName;
    std::unique_ptr<TAlReportForm> FForm;
};

class TStaticRep : public TReportGenerator
{
public:
    using TReportGenerator::TReportGenerator;
    void SetTitle(const QString& text);
    void SetDetailRow(const QString& name, const QString& value);
    void SetAinRow(const QString& name, const QString& update, const QString& sensitivity);
    void SetAotRow(const QString& name, const QString& resetTime);
    void SetDinRow(const QString& name, const QString& update);
    void SetDotRow(const QString& name, const QString& resetTime);
    void SetDioRow(const QString& name, const QString& update, const QString& resetTime);
    void SetPinCountRow(const QString& name, const QString& update, const QString& divider, const QString& fastPin,
                        const QString& shaftEncoder, const QString& sensitivity);
    void SetPinRateRow(const QString& name, const QString& update, const QString& sensitivity);
    void SetPotRow(const QString& name, const QString& enabled);
    void SetSetpointPercentRow(const QString& name, const QString& update, const QString& high, const QString& low);
    void SetSetpointRow(const QString& name, const QString& update, const QString& high, const QString& low,
                        const QString& units);

protected:
    std::unique_ptr<TAlReportForm> NewBuiltInForm() const override { return NewReportViewStaticForm(); }
};

class TMappingRep : public TReportGenerator
{
public:
    using TReportGenerator::TReportGenerator;
    void SetHeading(const QString& text);
    void SetRowFields(const QString& type, const QString& input, const QString& inverse, const QString& unit,
                      const QString& output, const std::array<QString, 5>& repeaters);

protected:
    std::unique_ptr<TAlReportForm> NewBuiltInForm() const override { return NewMappingReportViewerForm(); }
};

class TMappingBlockRep : public TReportGenerator
{
public:
    explicit TMappingBlockRep(bool withoutRepeaters, const QString& templateName = QString())
        : TReportGenerator(templateName), WithoutRepeaters(withoutRepeaters)
    {}
    const bool WithoutRepeaters;
    void SetHeading(const QString& text);
    void SetHeadingIO(const QString& text);
    void SetHeadingMapping(const QString& text);
    void SetMappingRow(const QString& number, const QString& name, const QString& unit, const QString& delay,
                       const QString& update, const QString& paralysis, const QString& txCount, const QString& input,
                       const QString& invert, const QString& output);
    void SetRepeaterRow(const QString& number, const QString& name, const QString& unit, const QString& ioCount,
                        const std::array<QString, 5>& repeaters);
    void SetMappingRowNoRepeaters(const QString& name, const QString& unit, const QString& ioCount,
                                  const QString& delay, const QString& update, const QString& paralysis,
                                  const QString& txCount, const QString& input, const QString& invert,
                                  const QString& output);
    // The width of the page header band of a built-in form, else -1.
    int ReportWidth() const;
    TForm_Preview* Preview() override;

protected:
    std::unique_ptr<TAlReportForm> NewBuiltInForm() const override
    {
        return NewMappingBlockReportForm(WithoutRepeaters);
    }
};

// Installs the generators in the units' report seams; the 720R-MT report
// lists repeaters as `withRepeaters` answers (the main window's setting).
void RegisterReportServices(TServiceScope& services);
