// Unit details: list rows, report lines and the edit form.
#include "devices/units/UnitDetails.h"

#include "foundation/services/Prompt.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A detail holding one number from 0 to 9. The limits passed to the base are texts for the form's
// range labels; the refusal itself is done in CheckEntry. With a counter given, construction and
// destruction move it up and down, which lets a test see who frees the object.
class TTextDetail : public TUnitDetail
{
public:
    TTextDetail(const QString& name, const QString& units, int* alive = nullptr)
        : TUnitDetail(19, name, units, QString(), QStringLiteral("0"), QStringLiteral("9")), FAlive(alive)
    {
        if (FAlive)
            ++*FAlive;
    }
    ~TTextDetail() override
    {
        if (FAlive)
            --*FAlive;
    }
    // The real value. The text the base class shows is a copy that RefreshValue makes from it.
    int Stored = 3;
    void RefreshValue() override { SetValue(QString::number(Stored)); }
    bool CheckEntry(IUnitDetailForm& form) override
    {
        bool ok = false;
        // toInt returns 0 for text that is no number, so ok has to be tested too; otherwise "x"
        // would pass as a valid 0.
        const int value = form.GetValueText().toInt(&ok);
        return ok && value >= 0 && value <= 9;
    }
    // Converts without checking, so it relies on CheckEntry having passed the same form text
    // first.
    void ApplyEntry(IUnitDetailForm& form) override { Stored = form.GetValueText().toInt(); }

private:
    int* FAlive;
};

class TFlagDetail : public TUnitDetailBoolean
{
public:
    // The style picks the words shown for the two states, and the value is set at once so that the
    // detail has a state before it is listed.
    TFlagDetail(quint8 style, bool value) : TUnitDetailBoolean(27, QStringLiteral("Reset On Buffer Empty"), style)
    {
        SetBooleanValue(value);
    }
    void ApplyEntry(IUnitDetailForm& form) override { SetBooleanValue(CheckedInForm(form)); }
};

struct TRow
{
    QString Caption;
    int Image;
    QStringList SubItems;
    // Borrowed from the list that was added; the row must not be used after that list is gone.
    TUnitDetail* Detail;
};

class TFakeListView : public IUnitDetailListView
{
public:
    std::vector<TRow> Rows;
    void AddRow(const QString& caption, int image, const QStringList& subItems, TUnitDetail* detail) override
    {
        Rows.push_back({caption, image, subItems, detail});
    }
};

class TFakeReport : public IUnitDetailReport
{
public:
    QStringList Lines;
    void AddLine(const QString& name, const QString& value) override { Lines.append(name + QLatin1Char('=') + value); }
};

// A form that takes scripted entries: each OK press runs the detail's
// check; a failed check keeps the form open for the next entry.
class TFakeForm : public IUnitDetailForm
{
public:
    // "toggle" flips the check box, and other texts are put in the value field as if typed.
    QStringList Entries; // "cancel" presses Cancel
    QString Layout;
    QString Value;
    QString Range;
    QString Param;
    bool Checked = false;
    // ShowModal calls through this pointer, so SetCurrentDetail has to come before it.
    TUnitDetail* Detail = nullptr;

    void SetTextLayout() override { Layout = QStringLiteral("text"); }
    void SetCheckBoxLayout() override { Layout = QStringLiteral("check"); }
    void SetPeriodLayout() override { Layout = QStringLiteral("period"); }
    void SetUnitLabel(const QString&) override {}
    void SetParamLabel(const QString& text) override { Param = text; }
    void SetValueText(const QString& text) override { Value = text; }
    QString GetValueText() const override { return Value; }
    void SetRangeLabels(const QString& minimum, const QString& maximum) override { Range = minimum + ".." + maximum; }
    void SetUnitsLabel(const QString&) override {}
    void SetCheckBox(bool checked, const QString&) override { Checked = checked; }
    bool GetCheckBox() const override { return Checked; }
    void SetPeriod(quint32, bool) override {}
    // Writes nothing, so the caller's variables keep what they held.
    void GetPeriod(int&, int&, int&, double&, bool&) const override {}
    void SetCurrentDetail(TUnitDetail* detail, TUnit*) override { Detail = detail; }
    // Plays the entries in order until one is accepted or cancelled. With "12", "x", "7" on a 0 to
    // 9 detail the first two are turned down and the third returns mrOk.
    int ShowModal() override
    {
        for (const QString& entry : Entries) {
            if (entry == QLatin1String("cancel"))
                return mrCancel;
            if (entry == QLatin1String("toggle"))
                Checked = !Checked;
            else
                Value = entry;
            // The detail does the checking and storing through this form, so the entry must
            // already be in Value or Checked.
            if (Detail->AcceptForm(*this))
                return mrOk;
        }
        // Running out of entries counts as Cancel, so a script of nothing but bad entries ends
        // instead of looping.
        return mrCancel;
    }
};

TEST(UnitDetails, ListRowsAndReportLines)
{
    TUnitDetails details;
    details.Add(std::make_unique<TTextDetail>(QStringLiteral("Retries"), QStringLiteral("sec")));
    // Units made of blanks count as none: the report line below is "Count=3" without brackets.
    details.Add(std::make_unique<TTextDetail>(QStringLiteral("Count"), QStringLiteral("  ")));
    details.Add(std::make_unique<TFlagDetail>(2, false));

    TFakeListView view;
    details.AddToList(view);
    ASSERT_EQ(view.Rows.size(), 3u);
    EXPECT_EQ(view.Rows[0].Caption, QStringLiteral("Retries"));
    EXPECT_EQ(view.Rows[0].Image, 19);
    // The constructor passes no 3 to the base, so this text shows that RefreshValue ran before the
    // row was read.
    EXPECT_EQ(view.Rows[0].SubItems, (QStringList{QStringLiteral("3"), QStringLiteral("sec")}));
    // The row must point at the very object in the list, since that is how a row leads back to its
    // detail.
    EXPECT_EQ(view.Rows[0].Detail, details.Items(0));
    // Style 2 shows "Off" in the list; the report says "No".
    EXPECT_EQ(view.Rows[2].SubItems.first(), QStringLiteral("Off"));
    EXPECT_EQ(view.Rows[2].Image, 27);

    TFakeReport report;
    details.AddToReport(report);
    EXPECT_EQ(report.Lines, (QStringList{QStringLiteral("Retries=3 (sec)"), QStringLiteral("Count=3"),
                                         QStringLiteral("Reset On Buffer Empty=No")}));
}

TEST(UnitDetails, TheListFreesItsDetails)
{
    // Declared outside the inner block because the destructors still write to it when the list
    // goes out of scope.
    int alive = 0;
    {
        TUnitDetails details;
        for (int i = 0; i < 3; ++i)
            details.Add(std::make_unique<TTextDetail>(QStringLiteral("d"), QString(), &alive));
        EXPECT_EQ(alive, 3);
    }
    EXPECT_EQ(alive, 0);
}

TEST(UnitDetails, EditKeepsTheFormOpenUntilTheEntryPasses)
{
    TFakeForm form;
    TTextDetail detail(QStringLiteral("Retries"), QString());
    // Held in an optional so that the form can be taken out again before the test ends.
    std::optional<TScopedInstall<IUnitDetailForm*>> install(std::in_place, UnitDetailFormSeam(), &form);
    form.Entries = {QStringLiteral("12"), QStringLiteral("x"), QStringLiteral("7")};
    EXPECT_TRUE(detail.Edit());
    EXPECT_EQ(detail.Stored, 7);
    EXPECT_EQ(form.Layout, QStringLiteral("text"));
    EXPECT_EQ(form.Range, QStringLiteral("0..9"));
    EXPECT_EQ(form.Param, QStringLiteral("Retries"));

    // A refused entry followed by Cancel must leave the stored 7 alone, even though the form's
    // value field still holds "12".
    form.Entries = {QStringLiteral("12"), QStringLiteral("cancel")};
    EXPECT_FALSE(detail.Edit());
    EXPECT_EQ(detail.Stored, 7);

    TFlagDetail flag(0, false);
    form.Entries = {QStringLiteral("toggle")};
    EXPECT_TRUE(flag.Edit());
    EXPECT_EQ(form.Layout, QStringLiteral("check"));
    EXPECT_TRUE(flag.GetBooleanValue());
    // The form still carried "Retries" from the edits above, so an empty label shows that the
    // check box edit cleared it.
    EXPECT_EQ(form.Param, QString());
    install.reset();

    // No form installed: nothing to edit in.
    EXPECT_FALSE(detail.Edit());
}

} // namespace
