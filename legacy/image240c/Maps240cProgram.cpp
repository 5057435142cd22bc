// Writing a 240-C kind gateway into its module as S1 records over the serial
// link, and reading it back.
//
// A read is decoded completely before anything of the gateway changes: the
// decoder hands its remotes and mappings to the staging below, and only a
// whole decode, whose header the gateway accepts, replaces the gateway's
// remotes and mappings. A read that fails on the way leaves the gateway as
// it was.
#include "legacy/image240c/Maps240c.h"

#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/ReferenceTexts.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <QCoreApplication>
#include <QMap>

namespace {

using image240c::Units;

// Closes the link on every way out.
class TLinkCloser
{
public:
    // The link is held by reference, so it must outlive this object. Construct the closer only
    // after Open has succeeded; a failed Open then returns without a Close.
    explicit TLinkCloser(IModuleLink& link) : FLink(link) {}
    ~TLinkCloser() { FLink.Close(); }
    // Copying is barred because each copy would close the same link again when it goes out of
    // scope.
    TLinkCloser(const TLinkCloser&) = delete;
    TLinkCloser& operator=(const TLinkCloser&) = delete;

private:
    IModuleLink& FLink;
};

// The project's own Exception carries its text as a QString and is used as it stands; any other
// standard exception has its what() bytes read as UTF-8.
QString ExceptionMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

const QString ResetQuestion = QStringLiteral(
    "Module must be reset for normal operation to commence. Do you want software to reset the module now?");

} // namespace

// ---- Settings -------------------------------------------------------------------------------------

bool TMaps240c::SetSerialPort(int port)
{
    // Port 0, which ProjectCommPort returns without an open project, ends here with the same
    // message as a number beyond 65535.
    if (port < 1 || port > 65535) {
        ShowError(QStringLiteral("The Specified Com Port was unable to be opened."));
        return false;
    }
    // The link is kept between calls and replaced only when the port changes. A creation that gave
    // null is tried again on the next call, even for the same port.
    if (!FSerialLink || FSerialPort != port) {
        FSerialLink = CreateModuleLink(port);
        FSerialPort = port;
    }
    return FSerialLink != nullptr;
}

// ProgramModule hands this text to the flash erase, so it has to match the kind of module on the
// link.
QString TMaps240c::ModuleTypeText() const
{
    return Is240G() ? QStringLiteral("ER") : QStringLiteral("E");
}

// The map orders the remotes by their sort key, so the result depends on the keys and not on the
// order in which the remotes were added.
QList<TRmt240c*> TMaps240c::SortedRemotes() const
{
    QMap<QString, TRmt240c*> sorted;
    for (TRmt240c* remote : RealRemotes()) {
        const QString key = remote->SortKey();
        // Inserting a second remote under the same key would replace the first, which would then
        // be missing from the module without notice. The exception stops the build instead.
        if (sorted.contains(key))
            throw Exception(QStringLiteral("String list does not allow duplicates"));
        sorted.insert(key, remote);
    }
    return sorted.values();
}

void TMaps240c::BuildLines(QStringList& lines, const QList<TRmt240c*>& sorted, int systemAddress)
{
    // The address record has to come first: reading takes the unit and system address from the
    // first line of the list.
    lines.append(BuildAddressSRecord(GetUnit().GetLowestAddress(), systemAddress));
    int index = 0;
    // Each remote gets its position in the sorted list, counted from 0, so the first has index 0
    // and the third index 2.
    for (TRmt240c* remote : sorted)
        remote->AddConfigurationLines(lines, index++);
}

QStringList TMaps240c::BuildConfigurationLines()
{
    const TUnits* units = Units();
    QStringList lines;
    // Without a unit list the system address is written as 0.
    BuildLines(lines, SortedRemotes(), units ? units->GetSystemAddress() : 0);
    return lines;
}

// ---- Programming --------------------------------------------------------------------------------------

namespace {

// The open project's COM port; 0 (refused with its message) without one.
int ProjectCommPort()
{
    const TUnits* units = Units();
    const TProject* project = units ? units->GetProject() : nullptr;
    return project ? project->GetCommPort() : 0;
}

} // namespace

bool TMaps240c::ProgramGatewayModule()
{
    return ProgramModule(ProjectCommPort());
}

bool TMaps240c::LoadGatewayModule(bool newUnit)
{
    return LoadModule(ProjectCommPort(), newUnit);
}

bool TMaps240c::ProgramModule(int port)
{
    if (!SetSerialPort(port))
        return false;
    TProgress& progress = TheProgress();
    progress.ResetSteps(3);
    IModuleLink& link = *FSerialLink;
    if (!link.Open())
        return false;
    // From here each return and each exception closes the link. It stays open through the reset
    // question, because ResetModule still needs it.
    TLinkCloser closer(link);
    link.ConnectLegacyModule(this);

    // Built before anything is written: two remotes with one key stop here.
    QStringList lines;
    const TUnits* units = Units();
    BuildLines(lines, SortedRemotes(), units ? units->GetSystemAddress() : 0);

    if (FGatewayConfig) {
        progress.StepMainText(QStringLiteral("Programming Fieldbus Config"));
        FGatewayConfig->GetImage().WriteToModule();
    }
    if (FBlockMappings) {
        progress.StepMainText(QStringLiteral("Programming Block Mappings"));
        FBlockMappings->GetImage().WriteToModule();
    }
    link.EraseModuleFlash(ModuleTypeText());
    // Only new style modules get the security record. It is appended after the remotes, which
    // keeps the address record at the head of the list.
    if (ModuleState().ModuleNewStyle) {
        const TEncryptConfig security(GetUnit().GetProjectFolder());
        lines.append(security.ToSRecord());
    }
    // The step count is set only now, when the list is final: one step for each record, the
    // security record included.
    progress.ResetSteps(int(lines.size()));
    progress.SetMainText(QStringLiteral("Programming Mappings"));
    link.UploadSRecords(lines, QStringLiteral("U"), 'O');

    // The upload is finished at this point, so either answer counts as success. The answer decides
    // only whether the software resets the module or the user is asked to power it down.
    if (MessageDlg(ResetQuestion, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
        link.ResetModule();
        MessageDlg(QStringLiteral("Programming Complete. Module has been reset."), TMsgDlgType::mtInformation, mbOK);
    } else {
        MessageDlg(QStringLiteral("Programming Complete. Please power down the unit to complete programming."),
                   TMsgDlgType::mtInformation, mbOK);
    }
    return true;
}

// ---- Reading ---------------------------------------------------------------------------------------------

namespace {

// A read is said to be complete only once what it stored is kept: inside
// the command that reads (Load into New, Load Unit) the notice waits until
// the command ended, and a command that failed (the project was read again)
// drops it.
void PostNoticeOnceKept(const QString& text, int readAgain)
{
    // The queued call runs from the application's event loop, after the present code has returned
    // to it. The text is captured by value because the caller's string may be gone by then. With a
    // count of 4 at posting, the notice is shown if the count is still 4 and dropped if it has
    // become 5.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text, readAgain] {
            // Messages let through while the command still runs: later.
            if (TProjectChangeScope::IsOpen())
                PostNoticeOnceKept(text, readAgain);
            else if (ProjectReadAgainCount() == readAgain)
                MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
        },
        Qt::QueuedConnection);
}

void InformOnceKept(const QString& text)
{
    // The count is taken here, while the command is still open, so that a later reading of the
    // project can be told by the difference. With no command open there is nothing to wait for and
    // the message is shown at once.
    if (TProjectChangeScope::IsOpen())
        PostNoticeOnceKept(text, ProjectReadAgainCount());
    else
        MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}

} // namespace

bool TMaps240c::LoadModule(int port, bool asNewUnit)
{
    if (!SetSerialPort(port))
        return false;
    TProgress& progress = TheProgress();
    progress.ResetSteps(40960);
    progress.SetMainText(QStringLiteral("Reading Mappings"));
    IModuleLink& link = *FSerialLink;
    if (!link.Open())
        return false;
    TLinkCloser closer(link);
    link.ConnectLegacyModule(this);
    // The records are fetched as a whole before any is interpreted, so the decoding works on a
    // plain list and not on the link.
    const QStringList lines = link.ReadModuleRecords();

    const bool applied = ApplyReadConfiguration(lines, asNewUnit);
    if (applied) {
        // An existing fieldbus configuration is filled from the module. A gateway without one has
        // it created instead, and nothing is read for it from the link here.
        if (FGatewayConfig) {
            progress.StepMainText(QStringLiteral("Reading Fieldbus Config"));
            FGatewayConfig->GetImage().ReadFromModule();
        } else {
            CreateGatewayConfig(true);
        }
        if (FBlockMappings) {
            progress.StepMainText(QStringLiteral("Reading Block Mappings"));
            FBlockMappings->GetImage().ReadFromModule();
        }
        TEncryptConfig security(GetUnit().GetProjectFolder());
        security.ReadFromModule(link);

        // The gateway answers at its lowest address.
        TUnit& gateway = GetUnit();
        // With an address of 10 and a lowest address of 8, the gateway is set to 8. The remotes
        // follow afterwards, so that their rows take the unit ID the gateway has once its address
        // is changed. A 240G gateway keeps its address.
        if (!Is240G() && gateway.GetLowestAddress() < gateway.GetAddress()) {
            gateway.SetAddressText(QString::number(gateway.GetLowestAddress()));
            for (TRmt240c* remote : RealRemotes()) {
                TRmts240cRecord row = remote->Row();
                row.LOCALADDR = gateway.GetUnitID();
                remote->SetRouteFields(row);
            }
        }
    }

    if (MessageDlg(ResetQuestion, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
        link.ResetModule();
        InformOnceKept(QStringLiteral("Loading Complete. Module has been reset."));
    } else {
        InformOnceKept(QStringLiteral("Loading Complete. Please power down the unit to resume normal operation."));
    }
    return applied;
}

namespace {

// An empty list is reported as an exception, so callers may rely on having a header. The reference
// points into the caller's list and is good only while that list lives unchanged.
const QString& HeaderOf(const QStringList& lines)
{
    if (lines.isEmpty())
        throw ESRecError(QStringLiteral("Fatal Error: No Configuration Data Available"));
    return lines.first();
}

} // namespace

// The unit address from the header is checked by the gateway as text, together with its secondary
// address. This runs before the decoding, so a refusal costs no further work.
bool TMaps240c::AcceptsConnectedAddress(const QString& header, bool asNewUnit)
{
    TUnit& gateway = GetUnit();
    return gateway.CheckConnectedAddresses(QString::number(SRecordUnitAddress(header)), gateway.GetSecondaryAddress(),
                                           false, asNewUnit);
}

// The order matters: when the connected address is refused, the second call is skipped and the
// user is not asked about the system address. ApplyReadConfiguration makes the same two calls
// itself, with the decoding between them.
bool TMaps240c::ApplyModuleHeader(const QStringList& lines, bool asNewUnit)
{
    const QString& header = HeaderOf(lines);
    return AcceptsConnectedAddress(header, asNewUnit) && ApplyHeaderAddresses(header, asNewUnit);
}

bool TMaps240c::ApplyHeaderAddresses(const QString& header, bool asNewUnit)
{
    const int systemAddress = HexFieldValue(header, 9, 4);
    const int unitAddress = SRecordUnitAddress(header);
    TUnit& gateway = GetUnit();
    TUnits* units = Units();
    TProject* project = units ? units->GetProject() : nullptr;

    // Yes takes the module's system address into the project, No goes on with the project's own,
    // and Cancel stops the load. Without a unit list there is nothing to compare and no question
    // is asked.
    if (units && systemAddress != units->GetSystemAddress()) {
        const QString text = QStringLiteral("The Connected unit has a System Address of %1 which is different to the "
                                            "Project System Address.")
                                 .arg(systemAddress) +
                             CRLF + QStringLiteral("Change the Project System Address to that of the connected unit?");
        switch (MessageDlg(text, TMsgDlgType::mtWarning, mbYesNoCancel)) {
        case mrYes:
            if (project)
                project->SetSystemAddress(systemAddress);
            break;
        case mrNo:
            break;
        default:
            return false;
        }
    }
    const auto invalid = [] {
        return ESRecError(QStringLiteral("Module configuration is invalid. Unit Address must be between 1 and 95."));
    };
    // A new unit adopts the module's address and is named after it: type name, "#" and address, so
    // address 7 gives a name ending in "#7".
    if (asNewUnit) {
        if (unitAddress < 1 || unitAddress > HighestRadioAddress)
            throw invalid();
        if (IUnitAddresses* addresses = gateway.GetAddresses())
            addresses->SetBaseAddress(unitAddress);
        gateway.SetUnitName(gateway.GetTypeName() + QStringLiteral("#") + QString::number(unitAddress));
        return true;
    }
    // An existing unit never takes over another address. With 12 in the project and 7 in the
    // module, the user gets the message and the load is refused; a module address of 0 is reported
    // as an invalid configuration instead.
    if (unitAddress != gateway.GetAddress()) {
        if (unitAddress < 1 || unitAddress > HighestRadioAddress)
            throw invalid();
        ShowError(QStringLiteral("The Connected unit has a Unit Address of %1 which is different to the Project Unit "
                                 "Address.")
                      .arg(unitAddress) +
                  CRLF +
                  QStringLiteral("Cannot load into this address. Either change the Project Unit Address, or use "
                                 "\"Load a New Unit\" option."));
        return false;
    }
    return true;
}

bool TMaps240c::ApplyReadConfiguration(const QStringList& lines, bool asNewUnit)
{
    // A module at an address another unit holds is refused before anything
    // is decoded; everything is decoded before the gateway changes.
    const QString header = HeaderOf(lines);
    if (!AcceptsConnectedAddress(header, asNewUnit))
        return false;
    // A fresh staging holds nothing of an earlier read. Its presence is also what makes AddRemote,
    // AddMapping and Commit keep what the decoder hands them.
    FStaging = std::make_unique<TStaging>();
    try {
        ApplyMappingRecords(lines, *this);
    } catch (const ECancelProgress&) {
        FStaging.reset();
        throw;
    } catch (const std::exception& e) {
        FStaging.reset();
        // A failed write of the command ends the command, which shows it.
        if (TProjectChangeScope::FailureNoted())
            throw;
        ShowError(ExceptionMessage(e) + QStringLiteral(" in BuildModules()."));
        return false;
    }
    // Moving the staging into a local empties the member, so later builder calls store nothing,
    // and the decoded data is freed on each way out. A decode that ended without Commit is refused
    // just below.
    const std::unique_ptr<TStaging> staging = std::move(FStaging);
    if (!staging || !staging->Complete)
        return false;
    if (!ApplyHeaderAddresses(header, asNewUnit))
        return false;

    try {
        DeleteAllMappings(false);
    } catch (const std::exception& e) {
        if (TProjectChangeScope::FailureNoted())
            throw;
        ShowError(ExceptionMessage(e) + QStringLiteral(" in DeleteAllMappings()."));
    }
    try {
        const QString gatewayID = GetUnit().GetUnitID();
        for (const TStaging::TRemote& staged : staging->Remotes) {
            TRmts240cRecord record;
            record.LOCALADDR = staged.Remote.Route.LocalAddr;
            record.T240CADDR = staged.Remote.Route.T240cAddr;
            record.REMOTEADDR = staged.Remote.Route.RemoteAddr;
            record.SANDF1 = staged.Remote.Route.Sandf[0];
            record.SANDF2 = staged.Remote.Route.Sandf[1];
            record.SANDF3 = staged.Remote.Route.Sandf[2];
            record.SANDF4 = staged.Remote.Route.Sandf[3];
            record.SENDCOMMS = true;
            std::unique_ptr<TRmt240c> created;
            try {
                // Running out of addresses concerns this one remote: its message is shown, its
                // mappings are passed over with it, and the loop goes on to the next.
                created = TRmt240c::Create(true, *this, record);
            } catch (const EOutOfAddresses& e) {
                ShowError(e.Message());
                continue;
            }
            TRmt240c* remote = AppendRemote(std::move(created));
            remote->LoadRoute();
            remote->WriteRow();
            remote->SetFirstInputLocation(static_cast<quint16>(staged.Remote.FirstInputMapping));
            remote->SetStartupPoll(staged.Remote.StartupPoll);
            remote->SetCommsFailPoll(staged.Remote.CommsFailPoll);
            remote->SetNoAck(staged.Remote.NoAck);
            remote->WriteRow();
            for (const T240cDecodedMapping& decoded : staged.Mappings) {
                TMaps240cRecord mappingRecord;
                // The mapping starts with just its type and no image location; ApplyDecoded then
                // fills in the rest from the decoded values. Any kind other than Input becomes an
                // output.
                mappingRecord.TYPE =
                    decoded.Kind == T240cMappingKind::Input ? QStringLiteral("IP") : QStringLiteral("OP");
                mappingRecord.IMAGELCN = NoneRef;
                TMap240c* mapping = remote->AddMap(TMap240c::Create(true, *remote, mappingRecord));
                mapping->ApplyDecoded(decoded);
            }
        }
    } catch (const ECancelProgress&) {
        throw;
    } catch (const std::exception& e) {
        if (TProjectChangeScope::FailureNoted())
            throw;
        ShowError(ExceptionMessage(e) + QStringLiteral(" in BuildModules()."));
        return false;
    }
    return true;
}

// ---- I240cImageBuilder -----------------------------------------------------------------------------------

bool TMaps240c::IsImageLocationKept(int) const
{
    return false;
}

void TMaps240c::AddRemote(const T240cDecodedRemote& remote)
{
    if (!FStaging)
        return;
    // The check a new remote makes of its gateway address, made now so that
    // the remote is passed over before anything is written.
    const QString& gatewayAddress = remote.Route.T240cAddr;
    const int address = HashRefToAddress(gatewayAddress);
    IUnitAddresses* addresses = GetUnit().GetAddresses();
    // An address the gateway already holds is fine, and so is one that no unit uses. Only an
    // address outside the gateway's own that another unit occupies is refused. A negative result
    // means there is no address to check.
    if (address >= 0 && addresses && !addresses->ContainsAddress(address))
        if (const TUnits* units = Units(); units && units->FindByAddress(address)) {
            const QString name = GetUnit().GetUnitName();
            throw EOutOfAddresses(
                QStringLiteral("The Address %1 is required by %2 but is already in use.")
                    .arg(QString::number(address), name) +
                LFCR + QStringLiteral("The mappings for %1 have not been loaded correctly.").arg(name) + LFCR +
                QStringLiteral("Try freeing the address, and then reloading the module %1.").arg(name));
        }
    FStaging->Remotes.append({remote, {}});
}

// A mapping belongs to the remote added last, so the decoder has to announce a remote before its
// mappings. One that comes before any remote is dropped.
void TMaps240c::AddMapping(const T240cDecodedMapping& mapping)
{
    if (FStaging && !FStaging->Remotes.isEmpty())
        FStaging->Remotes.last().Mappings.append(mapping);
}

// Sets the mark that ApplyReadConfiguration asks for before it touches the gateway's mappings.
void TMaps240c::Commit()
{
    if (FStaging)
        FStaging->Complete = true;
}

// Only the collected remotes, with their mappings, are dropped. The staging itself stays, so a
// remote added afterwards is still stored.
void TMaps240c::Discard()
{
    if (FStaging)
        FStaging->Remotes.clear();
}
