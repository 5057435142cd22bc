// The 720R-MR output unit: program, load and diagnostics against a
// simulated unit.
#include "R720TestSupport.h"

#include "devices/r720/Codes720RM.h"
#include "devices/r720/R720Forms.h"
#include "platform/wirelane/Wirelane.h"
#include "project/unitlist/UnitsObject.h"

using namespace tarvix::test;

namespace {

class Unit720RMR : public TR720SessionTest
{
protected:
    // Each test here starts with this call. The simulated unit has to report the MR model and hold
    // address 30 like the project's unit, because a unit of another model is refused when it is
    // written to.
    TUnit720RMR* NewUnit()
    {
        Unit.SetModel("T720R-MR");
        auto* unit = AddUnit<TUnit720RMR>(QStringLiteral("720R-MR"), 30);
        // The ASSERT macros only work in functions that return void, so a failed add is recorded
        // here and the null pointer still reaches the caller.
        EXPECT_NE(unit, nullptr);
        PlaceAddresses(4321, 30);
        return unit;
    }
};

TEST_F(Unit720RMR, ProgramWritesResetTimesAndDefaults)
{
    TUnit720RMR* unit = NewUnit();
    unit->GetAnalogueOutput()->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:10:00"));
    unit->GetDigitalOutput(2)->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:02:00"));
    // Words 18 and 20 are the factory calibration. Nothing has marked the configuration valid, so
    // programming copies them to words 80 and 82.
    Unit.SetWord(18, 0x0123);
    Unit.SetWord(20, 0x0F00);
    TTestProgress progress;
    EXPECT_TRUE(unit->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    // Ten minutes would be 60000 hundredths, too large for the bits below 0x4000, so the time is
    // kept in seconds: 0x4000 + 600 = 0x4258. The two minutes in word 100 still fit as hundredths.
    EXPECT_EQ(Unit.Word(96), 0x4258);
    EXPECT_EQ(Unit.Word(98), 0);
    EXPECT_EQ(Unit.Word(100), 12000); // 120 s, kept in hundredths
    EXPECT_EQ(Unit.Byte(78), 217);
    EXPECT_EQ(Unit.Byte(79), 229);
    EXPECT_EQ(Unit.Byte(84), 15);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Unit.Word(144 + 2 * i), i) << i;
    // The configuration was not valid: the user calibration is the factory's.
    EXPECT_EQ(Unit.Word(80), 0x0123);
    EXPECT_EQ(Unit.Word(82), 0x0F00);
    EXPECT_EQ(Unit.Byte(160), 15);
    // The value 62 marks a valid configuration. The tests below set it by hand to present a unit
    // that has already been programmed.
    EXPECT_EQ(Unit.Byte(64), 62);
    EXPECT_EQ(Unit.Resets(), 1);
    // The list compares order as well as length, so a pause that is added, dropped or moved during
    // programming fails here.
    EXPECT_EQ(Pauses, (QList<int>{300, 800, 800, 200}));
    EXPECT_EQ(progress.StepCount(), 11 + 3 + 6);
}

TEST_F(Unit720RMR, AValidUnitWithoutCalibrationIsAskedAbout)
{
    TUnit720RMR* unit = NewUnit();
    // With the configuration marked valid, programming may not simply overwrite the user
    // calibration. The values 0 and 4096 in words 80 and 82 then lead to the question.
    Unit.SetByte(64, 62);
    Unit.SetWord(80, 0);
    Unit.SetWord(82, 4096);
    Unit.SetWord(18, 0x0123);
    // Each of the three answers has its own result: Ignore programs and keeps the calibration,
    // Cancel makes ProgramUnit return false, and OK programs with the factory words.
    TestPrompt().Answer(mrIgnore);
    EXPECT_TRUE(unit->ProgramUnit());
    EXPECT_EQ(TestPrompt().Texts().first(), QStringLiteral("The analogue calibration does not appear to be set!\r\n"
                                                           "Set to factory calibration values?"));
    EXPECT_EQ(Unit.Word(80), 0); // kept
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(unit->ProgramUnit());
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    EXPECT_TRUE(unit->ProgramUnit());
    EXPECT_EQ(Unit.Word(80), 0x0123);
}

TEST_F(Unit720RMR, LoadReadsTheResetTimes)
{
    TUnit720RMR* unit = NewUnit();
    Unit.SetByte(64, 62);
    // The top bits of a time word select its unit: 0x8002 is 2 minutes and 0x4258 is 600 seconds.
    // Words 96 to 102 belong to the analogue output and digital outputs 1 to 3 in turn. Word 98 is
    // not set here, so output 1 loads as zero.
    Unit.SetWord(96, 0x8002);
    Unit.SetWord(102, 0x4258);
    EXPECT_TRUE(unit->LoadFromUnit(false)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(unit->GetAnalogueOutput()->GetUpdateTime()->GetUpdateTime(), QStringLiteral("00:00:02:00"));
    EXPECT_EQ(unit->GetDigitalOutput(3)->GetUpdateTime()->GetUpdateTime(), QStringLiteral("00:00:10:00"));
    EXPECT_EQ(unit->GetDigitalOutput(1)->GetUpdateTime()->GetUpdateTime(), QStringLiteral("00:00:00:00"));
    EXPECT_EQ(Unit.Resets(), 1); // the load resets the unit afterwards

    // State "O" is unrecoverable on the output unit.
    Unit.SetByte(64, 0);
    // The 720R-MT loads normally in this same state, so the two kinds of unit cannot share one
    // rule for it.
    Unit.SetMemoryStates({"O"});
    TestPrompt().Clear();
    EXPECT_FALSE(unit->LoadFromUnit(false));
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("This unit has an unrecoverable EEPROM error\r\n\r\n"
                                                               "Please consult your supplier for repairs")});
}

TEST_F(Unit720RMR, DiagnosticsReadTheOutputs)
{
    TUnit720RMR* unit = NewUnit();
    // The first word is the analogue value, 0x03E8 = 1000. The next three are the digital outputs,
    // FFFF for on and 0000 for off, giving 1, 0, 1.
    Unit.SetOutputsReply("03E8 FFFF 0000 FFFF 0000 0000");
    Unit.SetRssi("-87");
    T720RMRDiagnostics record;
    int steps = 0;
    EXPECT_TRUE(unit->ReadOutputs(record, [&steps] { ++steps; }));
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(record.Rssi, -87);
    EXPECT_EQ(record.Analogue, 1000);
    EXPECT_EQ(record.Digital, (std::array<int, 3>{1, 0, 1}));
    EXPECT_EQ(record.Status, (QStringList{QStringLiteral("0000"), QStringLiteral("0000"), QStringLiteral("0000")}));

    // Five words instead of six count as a broken transmission: the call returns false and
    // prompts, but does not throw.
    Unit.SetOutputsReply("03E8 FFFF 0000 FFFF 0000");
    EXPECT_FALSE(unit->ReadOutputs(record));
    EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("Serial communications interupted!"));
    EXPECT_EQ(record.Rssi, -87);
    // The 1000 from the successful read must not survive in the reused record. Zero could be a
    // real reading, so -1 stands for not read.
    EXPECT_EQ(record.Analogue, -1);
    // Outputs not read are not shown as off.
    EXPECT_EQ(record.Digital, (std::array<int, 3>{-1, -1, -1}));

    struct
    {
        // Replies of full length with a bad value throw instead of returning false. G is not a hex
        // digit, and a digital word other than FFFF or 0000 is refused, even 0001. Messages are
        // compared exactly, including their spelling and the space before the RSSI text.
        const char* Outputs;
        const char* Rssi;
        const char* Message;
    } const malformed[] = {
        {"03G8 FFFF 0000 FFFF 0000 0000", "-87", "Read Ouputs: Invalid analogue value '03G8'"},
        {"03E8 FFFF 0001 FFFF 0000 0000", "-87", "Read Output: Invalid digital. 'Dot2='0001'"},
        {"03E8 FFFF 0000 FFFF 0000 0000", "strong", "Read RSSI: Invalid RSSI ' strong'"},
    };
    for (const auto& m : malformed) {
        Unit.SetOutputsReply(m.Outputs);
        Unit.SetRssi(m.Rssi);
        try {
            unit->ReadOutputs(record);
            // Without this line, a call that accepted the bad reply would pass unnoticed.
            ADD_FAILURE() << m.Message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QLatin1String(m.Message));
        }
        // ReadOutputs has to close the port on the way out of an exception too, not just on a
        // normal return.
        EXPECT_EQ(::LoggOn(), 0); // the port is closed
    }
}

TEST_F(Unit720RMR, WritesOutputsOnTheSerialComponent)
{
    TUnit720RMR* unit = NewUnit();
    EXPECT_TRUE(unit->WriteAnalogueOutput(1, 1000));
    EXPECT_EQ(Unit.AnalogueOutput(1), 1000);
    // The request is WA, the output number and the value as four hex digits: output 1 and 1000
    // give WA1 followed by 03E8. A digital write ends in a single 1 or 0 instead.
    EXPECT_EQ(Unit.Requests().back(), "WA103E8");
    EXPECT_TRUE(unit->WriteDigitalOutput(2, true));
    EXPECT_EQ(Unit.DigitalOutput(2), 1);
    EXPECT_EQ(Unit.Requests().back(), "WD21");
    EXPECT_TRUE(unit->WriteDigitalOutput(2, false));
    EXPECT_EQ(Unit.DigitalOutput(2), 0);
    // The wrong model attached.
    Unit.SetModel("T720R-MT");
    EXPECT_FALSE(unit->WriteDigitalOutput(1, true));
    EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("Incorrect hardware attached"));
    // No such port.
    CommPort = 250;
    // A port that cannot be opened must give false; an exception would end the test.
    EXPECT_FALSE(unit->WriteDigitalOutput(1, true));
}

TEST_F(Unit720RMR, MappingDestinationsAndRanges)
{
    TUnit720RMR* unit = NewUnit();
    // Three registers from DOT1 end exactly at output 3, and a fourth runs past it. DOT9 fails
    // earlier, as an unknown output with its own message.
    EXPECT_TRUE(unit->CheckMappingDestinations(QStringLiteral("DOT1"), 3));
    EXPECT_FALSE(unit->CheckMappingDestinations(QStringLiteral("DOT1"), 4));
    EXPECT_FALSE(unit->CheckMappingDestinations(QStringLiteral("DOT9"), 1));
    EXPECT_EQ(TestPrompt().Texts(),
              (QStringList{QStringLiteral("One or more of the input registers maps to unkown destination output "
                                          "register(s)"),
                           QStringLiteral("Invalid destination IO")}));
    TIOAddressRestrictionRange range;
    EXPECT_TRUE(unit->GetIORegisterRange(2, range));
    EXPECT_EQ(range.Last, 3);
    EXPECT_EQ(range.Name, QStringLiteral("Outputs"));
    EXPECT_EQ(unit->GetCaptureKind(), 4);
    EXPECT_TRUE(unit->IsReceiveOnly());
    EXPECT_FALSE(unit->HasMappingOnRoute(QStringLiteral("#20"), QStringLiteral("#1"), false, {}));

    // A block mapping's run of registers must end at output 3; a single
    // register is not the block check's.
    const struct
    {
        // The last register is Start + Count - 1: 1 and 3 end at 3 and pass, while 2 and 4 end at
        // 5 and fail. Register 900 passes only because Block is false.
        int Start;
        int Count;
        bool Block;
        bool Valid;
    } runs[] = {
        {0, 4, true, true}, {1, 3, true, true},  {1, 4, true, false}, {2, 4, true, false},
        {3, 1, true, true}, {4, 1, true, false}, {3, 2, true, false}, {900, 1, false, true},
    };
    for (const auto& run : runs) {
        // The old text shows that a successful check empties the message and does not just leave
        // it alone.
        QString message = QStringLiteral("stale");
        EXPECT_EQ(unit->IsValidMappingRegister(run.Start, run.Count, run.Block, message), run.Valid)
            << run.Start << " " << run.Count;
        EXPECT_EQ(message, run.Valid ? QString()
                                     : QStringLiteral("One or more of the input registers maps to unkown destination "
                                                      "output register(s)"));
    }
}

// The destination field of the block-mapping dialog or the gateway entry
// dialog.
struct TFakeDestinationField : IDestinationField
{
    // The text and the chosen output are stored separately, so a test can tell whether SetText,
    // ChooseOutput or both were called.
    QString Shown;
    QString Output;
    int Start = -1;
    QString Text() const override { return Shown; }
    void SetText(const QString& text) override { Shown = text; }
    QString ChosenOutput() const override { return Output; }
    int StartNumber() const override { return Start; }
    void ChooseOutput(const QString& ioName, int number) override
    {
        Output = ioName;
        Start = number;
    }
};

TEST_F(Unit720RMR, TheOutputSelectionDialogPicksTheFirstOutputOfARun)
{
    TUnit720RMR* unit = NewUnit();
    TFakeDestinationField field;
    field.Output = QStringLiteral("DOT1");
    // Without the dialog nothing is chosen.
    EXPECT_EQ(unit->FillMappingForm(nullptr, field, 0, 2), mrCancel);
    EXPECT_EQ(field.Output, QStringLiteral("DOT1"));

    // Holds copies of what the dialog was opened with, because the dialog overwrites the same
    // variables with its result.
    struct TSeen
    {
        int Count;
        QString First;
        int Number;
    };
    QList<TSeen> seen;
    QString pick = QStringLiteral("DOT2");
    int pickNumber = 2;
    int answer = mrOk;
    TScopedInstall<T720RMForms> forms(
        R720FormsSeam(), {{}, [&](TUnit720RMR& owner, int count, TInputOutput*& first, int& number) {
                              seen.append({count, first ? first->GetIOName() : QString(), number});
                              first = pick.isEmpty() ? nullptr : InputOutputsOf(&owner)->FindIOByName(pick);
                              number = pickNumber;
                              return answer;
                          }});
    // The block-mapping dialog: preset with its destination output; after
    // OK it holds the chosen one.
    EXPECT_EQ(unit->FillMappingForm(nullptr, field, 0, 2), mrOk);
    EXPECT_EQ(field.Output, QStringLiteral("DOT2"));
    EXPECT_EQ(field.Start, 2);
    // The gateway entry dialog: preset with its start number when it holds
    // no output; the field shows the chosen output's caption, or the number
    // without one.
    field = TFakeDestinationField();
    // The start number goes both ways: the dialog is preset with 3, and after OK the variable
    // holds the chosen 1.
    int start = 3;
    pick.clear();
    pickNumber = 1;
    EXPECT_EQ(unit->ShowUserConfigEntryForm(nullptr, start, field, 0, 3), mrOk);
    EXPECT_EQ(field.Shown, QStringLiteral("1"));
    EXPECT_TRUE(field.Output.isEmpty());
    EXPECT_EQ(start, 1);
    pick = QStringLiteral("DOT3");
    pickNumber = 3;
    EXPECT_EQ(unit->ShowUserConfigEntryForm(nullptr, start, field, 0, 1), mrOk);
    EXPECT_EQ(field.Shown, QStringLiteral("Digital Output 3"));
    EXPECT_EQ(field.Output, QStringLiteral("DOT3"));
    EXPECT_EQ(start, 3);
    // Cancel leaves the field as it was.
    answer = mrCancel;
    pick = QStringLiteral("AOT1");
    EXPECT_EQ(unit->ShowUserConfigEntryForm(nullptr, start, field, 0, 1), mrCancel);
    EXPECT_EQ(field.Output, QStringLiteral("DOT3"));
    // A plain field of the gateway entry dialog shows the caption.
    struct TPlainField : IPickerEdit
    {
        // This field can only hold text, with nowhere to keep an output or number, so the caption
        // is all it receives.
        QString Shown;
        QString Text() const override { return Shown; }
        void SetText(const QString& text) override { Shown = text; }
    } plain;
    answer = mrOk;
    pick = QStringLiteral("DOT1");
    pickNumber = 1;
    EXPECT_EQ(unit->ShowUserConfigEntryForm(nullptr, start, plain, 0, 2), mrOk);
    EXPECT_EQ(plain.Shown, QStringLiteral("Digital Output 1"));
    // The calls below would read past the end of a shorter list, so the test stops here if the
    // count is wrong. The first FillMappingForm call ran before the dialog was installed and is
    // not among the five.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.at(0).Count, 2);
    EXPECT_EQ(seen.at(0).First, QStringLiteral("DOT1"));
    EXPECT_EQ(seen.at(1).First, QString());
    EXPECT_EQ(seen.at(1).Number, 3);
    EXPECT_EQ(seen.at(1).Count, 3);
    // The fourth call, the cancelled one, was preset with DOT3, the output the field had kept from
    // the call before.
    EXPECT_EQ(seen.at(3).First, QStringLiteral("DOT3"));
}

} // namespace
