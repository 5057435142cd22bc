// A project's N8 unit read from and written to a connected unit end to end:
// the real N8 model behind the transfer thread, the scripted N8 shell and a
// real FTP server playing the unit's file system, through the unit's own
// load (replace the unit by the one read) and program flows.
#include "N8UnitTestSupport.h"

#include "comms/N8TestSupport.h"
#include "comms/n8/CommsThreadN8.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/io/IOList.h"
#include "n8model/io/IOPoints.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/units/N8Transfer.h"
#include "peers/FtpPeer.h"
#include "peers/N8TelnetPeer.h"

#include <QRegularExpression>

namespace {

using namespace tarvix::test;
using tarvix::peers::TFtpPeer;
using tarvix::peers::TN8PeerScript;
using tarvix::peers::TN8TelnetPeer;

// The test stores the unit's file under this path and the dialog hands the same path to the
// transfer thread, so the two must stay equal.
const std::string ConfigPath = "/mnt/fat/config.conf";
// A written document carries a stamp taken from the clock. With the clock held still, documents
// written at different steps can be compared as whole texts.
const QDateTime FixedMoment(QDate(2024, 6, 1), QTime(8, 30, 0));

// The load or program dialog as the views make it: it runs the transfer
// thread for the unit it was made for and ends with OK when the transfer
// finished.
class TTransferForm : public IUnitLoadForm
{
public:
    // The login parameters come as a function that is called when the dialog runs, not when it is
    // made. The form owns neither the unit nor the status list, so both must outlive it.
    TTransferForm(TUnitN8Base* unit, bool write, std::function<TLoginParams()> params, QStringList* statuses)
        : FUnit(unit), FWrite(write), FParams(std::move(params)), FStatuses(statuses)
    {}
    // A unit that is no N8 becomes null here, and the read then runs without a unit to compare
    // with.
    void SetConnectedUnit(TUnitBase* unit) override { FCompare = dynamic_cast<TUnitN8Base*>(unit); }
    void LoadView() override {}
    int ShowModal() override
    {
        // The thread gets the address of this buffer, so it is declared first and destroyed after
        // the thread.
        QByteArray stream;
        const QString remote = QString::fromStdString(ConfigPath);
        // Only a read uses the unit to compare with; a write takes its data from the unit the form
        // was made for.
        std::unique_ptr<TCommsThreadN8> thread =
            FWrite ? TCommsThreadN8::CreateWrite(nullptr, FUnit->GetTransferUnit(), &stream, remote, FParams())
                   : TCommsThreadN8::CreateRead(nullptr, FUnit->GetTransferUnit(),
                                                FCompare ? FCompare->GetTransferUnit() : nullptr, &stream, remote,
                                                FParams());
        // The callback holds the form and must be set before the run, or the first status texts
        // would be missing from the list that the tests print on failure.
        thread->SetOnStatusChange([this](TThreadBase* self) { FStatuses->append(self->GetStatusText()); });
        if (!RunToEnd(*thread))
            return mrCancel;
        // A run that came to its end may still have failed, so OK also needs the finished state.
        return thread->GetState() == tsFinished ? mrOk : mrCancel;
    }

private:
    TUnitN8Base* FUnit;
    TUnitN8Base* FCompare = nullptr;
    bool FWrite;
    std::function<TLoginParams()> FParams;
    QStringList* FStatuses;
};

// The model asks this class for a dialog through the N8 view classes. Each call makes a new form
// with copies of the parameters, so one instance serves several transfers in a test.
class TTransferFormClass : public TFormViewClass
{
public:
    TTransferFormClass(bool write, std::function<TLoginParams()> params, QStringList* statuses)
        : FWrite(write), FParams(std::move(params)), FStatuses(statuses)
    {}
    std::unique_ptr<IViewForm> CreateForObject(QObject*, TObjectBasic* object) const override
    {
        return std::make_unique<TTransferForm>(TUnitN8Base::AsUnitN8Base(object), FWrite, FParams, FStatuses);
    }
    std::unique_ptr<IViewForm> CreateForListItem(QObject*, TObjectBase*, TObjectListBase*) const override
    {
        // The transfer dialogs are made for a unit and not for a list entry, so there is no form
        // to give here.
        return nullptr;
    }

private:
    bool FWrite;
    std::function<TLoginParams()> FParams;
    QStringList* FStatuses;
};

class TN8TransferTest : public TN8ProjectTest
{
protected:
    // The base set-up comes first because it provides the project used below. The form classes
    // found here are kept, since the view classes are shared by the whole process and the next
    // test expects them unchanged.
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        FClock.emplace(N8ClockSeam(), [] { return FixedMoment; });
        FSavedLoad = N8ViewClasses().UnitLoadForm;
        FSavedProgram = N8ViewClasses().UnitProgramForm;
        N8ViewClasses().UnitLoadForm = &LoadForm;
        N8ViewClasses().UnitProgramForm = &ProgramForm;
        Project->SetSystemAddress(12);
    }
    // The view classes point at members of this fixture, so they are put back before those members
    // are destroyed. The steps run in the reverse order of the set-up, with the base last.
    void TearDown() override
    {
        N8ViewClasses().UnitLoadForm = FSavedLoad;
        N8ViewClasses().UnitProgramForm = FSavedProgram;
        FClock.reset();
        TN8ProjectTest::TearDown();
    }
    // The ports are asked for at each call, so the parameters fit the peers that are running when
    // a dialog is shown.
    TLoginParams Params() { return PeerLoginParams(Telnet->Port(), Ftp.Port(), &Logins); }
    void ReportAs(const QString& name)
    {
        // This changes only what the shell reports. The file on the FTP server is separate, so a
        // test has to keep the two in step itself. The unit address is fixed at 12, the address of
        // the unit the test loads into. The name is captured by value because the script change
        // may not rely on the caller's string.
        Telnet->UpdateScript([name](TN8PeerScript& script) {
            script.Config["N8Config.identification.DeviceName"] = name.toStdString();
            script.Config["N8Config.Configuration.Version_minor"] = "1";
            script.Config["N8Config.KAVROProtocol.UnitAddress"] = "12";
        });
    }
    // The unit of the project at the address (the load replaces the object).
    TUnitN8* UnitAt(const QString& id) const { return TUnitN8::AsUnitN8(Units->FindByID(id)); }

    TFtpPeer Ftp;
    std::unique_ptr<TN8TelnetPeer> Telnet = std::make_unique<TN8TelnetPeer>();
    TLoginList Logins;
    // Both form classes append to this one list, so a test clears it between transfers to see only
    // the texts of the latest one.
    QStringList Statuses;
    // The flag picks the direction: false reads from the unit, true writes to it. The lambdas
    // reach the peers through the fixture, which is why these members come after them.
    TTransferFormClass LoadForm{false, [this] { return Params(); }, &Statuses};
    TTransferFormClass ProgramForm{true, [this] { return Params(); }, &Statuses};

private:
    // Being optional, the clock can be installed in SetUp and removed in TearDown, before the base
    // fixture is taken down.
    std::optional<TScopedInstall<std::function<QDateTime()>>> FClock;
    const TFormViewClass* FSavedLoad = nullptr;
    const TFormViewClass* FSavedProgram = nullptr;
};

// What the unit's file holds besides the model's groups: a locale and a
// group of the unit's web pages.
QByteArray DeviceFile()
{
    QFile golden(FixturePath(QStringLiteral("n8model/CompleteN8.xml")));
    // An unreadable fixture gives an empty file, which the test checks for before it uses the
    // content.
    if (!golden.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray file = golden.readAll();
    // The search text includes the four spaces of indentation, so it matches only while the golden
    // file keeps its layout. The added item takes the same layout, which lets the test cut it out
    // again with an expression.
    file.replace("    <item name=\"ProductName\">",
                 "    <item name=\"Locale\">\n      <val>AU</val>\n    </item>\n    <item name=\"ProductName\">");
    // The last closing tag is that of the root, so the new group becomes the root's last child.
    const qsizetype end = file.lastIndexOf("</group>");
    file.insert(end, "  <group name=\"webpage\">\n    <item name=\"MODEL_NAME\">\n      <val>N8-Radio</val>\n"
                     "    </item>\n  </group>\n");
    return file;
}

// One unit goes through three transfers: a read that replaces it, a write of changed values and a
// second read. Each step starts from what the one before left on the FTP server, so the order
// cannot be changed.
TEST_F(TN8TransferTest, AUnitReadChangedWrittenAndReadAgainIsTheSame)
{
    // The project: the unit at 12 and the two units its mappings name.
    TUnitN8* unit = AddN8(12);
    unit->SetUnitName(QStringLiteral("Old"));
    AddN8(20);
    AddN8(30);
    // A load puts a new object in the unit's place but keeps the ID, so the ID is what finds the
    // unit again afterwards.
    const QString id = unit->GetUnitID();
    const QByteArray deviceFile = DeviceFile();
    ASSERT_FALSE(deviceFile.isEmpty());
    Ftp.WriteFile(ConfigPath, deviceFile.toStdString());
    ReportAs(QStringLiteral("Station & <North>"));

    // Read: the replacement is agreed, the unit's name changes.
    TestPrompt().Clear();
    // Answers are used in the order they are queued: Yes to the replacement, then OK to the list
    // of changed values.
    TestPrompt().Answer(mrYes);
    TestPrompt().Answer(mrOk);
    ASSERT_TRUE(unit->LoadFromConnectedUnit(nullptr, false)) << Statuses.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Statuses.last(), QStringLiteral("Finished"));
    ASSERT_GE(TestPrompt().Records().size(), 2u);
    // The label is padded to 20 characters before the value, so the 8 characters of the name label
    // are followed by 12 spaces and then the old name with its own leading space.
    EXPECT_TRUE(TestPrompt().Records().at(1).Text.contains(QStringLiteral("  Name: ").leftJustified(20) +
                                                           QStringLiteral(" Old")));
    // The old pointer belongs to the replaced object and must not be used from here on.
    unit = UnitAt(id);
    ASSERT_NE(unit, nullptr);
    // The ampersand and angle brackets are markup in XML, so this name shows that they survive the
    // way through the document.
    EXPECT_EQ(unit->GetUnitName(), QStringLiteral("Station & <North>"));
    EXPECT_EQ(unit->FieldOf(QStringLiteral("Owner"))->GetValue(), QStringLiteral("Water Board"));
    EXPECT_EQ(unit->GetIOs()->FindByAddress(30001)->GetUserName(), QStringLiteral("Level"));
    ASSERT_EQ(unit->GetMappings()->GetBlockWrite()->GetCount(), 1);
    // Read back as it was read, the unit writes the golden document again.
    EXPECT_EQ(QString::fromUtf8(SavedDocument(*unit)),
              QString::fromUtf8(deviceFile)
                  .remove(QRegularExpression(
                      QStringLiteral("    <item name=\"Locale\">\n      <val>AU</val>\n    </item>\n|  <group "
                                     "name=\"webpage\">(.|\n)*</group>\n(?=</group>)"))));

    // Changed and programmed: the update lists the new name, the reset is
    // agreed.
    unit->SetUnitName(QStringLiteral("Station South"));
    unit->FieldOf(QStringLiteral("Location"))->SetValue(QStringLiteral("Pump house 3"));
    // The change reaches into the I/O list as well, so the write is checked below the top level of
    // the document.
    unit->GetIOs()->FindByAddress(30001)->SetUserName(QStringLiteral("Depth"));
    TestPrompt().Clear();
    Statuses.clear();
    // The order differs from the read: the list of changes is confirmed first and the reset is
    // asked about after it.
    TestPrompt().Answer(mrOk);
    TestPrompt().Answer(mrYes);
    ASSERT_EQ(unit->ShowProgramForm(nullptr), mrOk) << Statuses.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(TestPrompt().Records().size(), 2u);
    EXPECT_TRUE(TestPrompt().Records().at(0).Text.startsWith(
        QStringLiteral("This device configuration update will change the following configuration value(s).")));
    EXPECT_TRUE(TestPrompt().Records().at(1).Text.contains(QStringLiteral("Do you want to Reset the Device now?")));
    // The agreed reset reaches the unit as exactly one command on the shell.
    EXPECT_EQ(Telnet->CountOf("reset"), 1);
    const QString written = QString::fromStdString(Ftp.ReadFile(ConfigPath));
    EXPECT_TRUE(written.contains(QStringLiteral("<val>Station South</val>")));
    EXPECT_TRUE(written.contains(QStringLiteral("<val>Depth</val>")));
    // The tags stand without line breaks here, unlike in the golden file, so text copied from that
    // file would not match.
    EXPECT_TRUE(written.contains(QStringLiteral("<item name=\"Locale\"><val>AU</val></item>")))
        << "the unit's own items stay";
    EXPECT_TRUE(written.contains(QStringLiteral("<group name=\"webpage\">"))) << "what the model does not know stays";
    // A second group would mean that the write had appended its own instead of updating the one
    // already in the file.
    EXPECT_EQ(written.count(QStringLiteral("<group name=\"identification\">")), 1);
    // The document is kept as text because the next load replaces the unit object.
    const QByteArray programmed = SavedDocument(*unit);

    // Read again: the same unit, nothing to confirm.
    ReportAs(QStringLiteral("Station South"));
    TestPrompt().Clear();
    Statuses.clear();
    // The shell and the file now both carry the programmed name, so no change is left to confirm
    // and one answer is enough.
    TestPrompt().Answer(mrYes);
    ASSERT_TRUE(unit->LoadFromConnectedUnit(nullptr, false)) << Statuses.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(TestPrompt().Records().size(), 1u) << "only the replacement question";
    TUnitN8* again = UnitAt(id);
    ASSERT_NE(again, nullptr);
    // Equal documents show that nothing the model writes is lost or altered on the way to the unit
    // and back.
    EXPECT_EQ(QString::fromUtf8(SavedDocument(*again)), QString::fromUtf8(programmed));
    EXPECT_EQ(again->GetUnitName(), QStringLiteral("Station South"));
    EXPECT_EQ(again->GetIOs()->FindByAddress(30001)->GetUserName(), QStringLiteral("Depth"));
}

} // namespace
