// A project of 240-C and 240-G gateways and remote radio units made through
// the program's own model factory, with helpers that map a remote unit's
// inputs into a gateway and a gateway's registers to a remote unit's
// outputs.
#pragma once

#include "legacy/LegacyTestSupport.h"

#include "devices/DevicesServices.h"
#include "devices/gateway240/Unit240C.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"

namespace tarvix::test {

// The rows a mapping report was given.
class TLegacyMappingReport : public ILegacyMappingReport
{
public:
    std::vector<TMappingReportRow> Rows;
    void SetRowFields(const TMappingReportRow& row) override { Rows.push_back(row); }
};

inline QString GatewaysSettingsPath()
{
    return FixturePath(QStringLiteral("settings/Gateways.cpf"));
}

class TGatewayProjectTest : public TProjectTestBase
{
protected:
    void SetUp() override
    {
        FSettings = std::make_unique<TScopedSettings>(GatewaysSettingsPath());
        FServices.emplace();
        RegisterLegacyServices(*FServices);
        RegisterDevicesServices(*FServices);
        FServices->Register(UnitClasses(), QStringLiteral("RTU"),
                            {[](IObjectInterface*) { return std::make_unique<TLegacyTestUnit>(); }, 1});
        FServices->Install(UnitDialogsSeam(), &Dialogs);
        TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("Gateways"));
        Project = std::move(created.Project);
        ASSERT_TRUE(Project);
        Project->SetSystemAddress(1234);
        Units = TUnits::AsUnits(Project->GetUnits());
        ASSERT_NE(Units, nullptr);
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
    }
    void TearDown() override
    {
        Project.reset();
        FServices.reset();
        FSettings.reset();
    }

    TUnit* Add(const QString& type, int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        TUnit* unit = Units->AddUnit(Units->GetCount(), type, 0xFFFF);
        TestPrompt().Clear();
        return unit;
    }
    void Reopen()
    {
        Project.reset();
        Units = nullptr;
        TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
        Project = std::move(opened.Project);
        ASSERT_TRUE(Project) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
        Units = TUnits::AsUnits(Project->GetUnits());
        ASSERT_NE(Units, nullptr);
    }
    TUnit* ByID(const QString& id) const { return Units->FindByID(id); }

    // The remote unit's input mapping of the input into the gateway's image
    // location, over the repeaters (gateway side last); the gateway's link.
    static TMap240c* MapInput(TUnit* remote, const QString& input, TUnit* gateway, int location,
                              const QStringList& repeaters = {})
    {
        TMaps* maps = MapsOf(remote);
        TMap* mapping = maps->AddMappingFromValues(TMappingKind::IO, input, repeaters, {}, gateway->GetUnitID(),
                                                   QStringLiteral("None"), false, false);
        QString channel;
        TMap240c* link = TMaps240c::Of(gateway)->LinkInputMapping(mapping, QString::number(location), channel);
        mapping->SetDestinationIO(channel);
        return link;
    }
    // The gateway's output mapping of the location to the remote unit's
    // output, over the repeaters (gateway side first).
    static TMap240c* MapOutput(TUnit* gateway, int location, TUnit* remote, const QString& output,
                               const QStringList& repeaters = {})
    {
        return TMaps240c::Of(gateway)->AddMappingFromValues(TMappingKind::OP, QStringLiteral("#%1").arg(location),
                                                            repeaters, {}, remote->GetUnitID(), output, false, true);
    }

    // The gateway's remotes by addresses in the gateway's record order, each
    // with its mappings: what a read back must give again.
    static QStringList Describe(TMaps240c& maps)
    {
        QStringList lines;
        const auto address = [](const QString& reference) {
            QString text;
            TheUnitList()->RefToAddressText(reference, text);
            return text;
        };
        for (TRmt240c* remote : maps.SortedRemotes()) {
            const TRmts240cRecord& row = remote->Row();
            lines.append(QStringLiteral("remote %1 via %2,%3,%4,%5 at %6 poll %7 cf %8 noack %9")
                             .arg(address(row.REMOTEADDR), address(row.SANDF1), address(row.SANDF2),
                                  address(row.SANDF3), address(row.SANDF4), address(row.T240CADDR))
                             .arg(int(row.POLLSTART))
                             .arg(int(!row.SENDCOMMS))
                             .arg(int(row.NO_ACK)));
            QStringList mappings;
            for (const auto& mapping : remote->Items())
                mappings.append(QStringLiteral("  %1 lcn %2 ch %3 timer %4 index %5")
                                    .arg(mapping->GetKindText(), mapping->GetImageLocationText(),
                                         mapping->GetRemoteIO(), mapping->GetTimer())
                                    .arg(mapping->ChannelIndex()));
            // The polls come with their remote, the data mappings with their
            // rows: their order is no part of the gateway.
            mappings.sort();
            lines.append(mappings);
        }
        return lines;
    }

    std::unique_ptr<TProject> Project;
    TUnits* Units = nullptr;
    TFakeUnitDialogs Dialogs;

private:
    std::unique_ptr<TScopedSettings> FSettings;
    std::optional<TServiceScope> FServices;
};

} // namespace tarvix::test
