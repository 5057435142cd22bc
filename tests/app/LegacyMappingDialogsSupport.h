// A small legacy project for the mapping dialogs, built with the program's
// own services and shipped settings: an output unit (240-3) at 6, a relay
// (240-1) at 9, a two-address unit (240-4) at 10 and the source (240-1) at
// 5, whose mapping list the dialogs edit.
#pragma once

#include "app/AppServices.h"
#include "app/legacy/LegacyMappingDialogs.h"
#include "common/ScriptedModal.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "legacy/LegacyTestSupport.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitHooks.h"

#include <QCoreApplication>

namespace tarvix::test {

// A mapping dialog as the mappings page opens it: inside the page's command
// on the unit's project, which puts the files back when a write fails. The
// dialog's answer.
inline bool MappingDialogInCommand(TUnit& unit, const std::function<bool()>& edit)
{
    bool answer = false;
    RunProjectChange(unit.GetProject(), [&] {
        answer = edit();
        return true;
    });
    return answer;
}

class TLegacyMappingDialogsTest : public TProjectTestBase
{
protected:
    TLegacyMappingDialogsTest() : FSettings((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix.cpf")))
    {
        InitSettingsFileNames((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix")));
        RegisterProgramServices(Services);
        Services.Install(PromptSeam(), &TestPrompt());
        Services.Install(UnitDialogsSeam(), &Dialogs);
        TestPrompt().SetLenient(true);
    }
    ~TLegacyMappingDialogsTest() override
    {
        FreeLegacyMappingDialogs();
        InitSettingsFileNames(QCoreApplication::applicationFilePath());
    }

    void SetUp() override
    {
        Project = CreateProjectFolder(IniPath(), QStringLiteral("Pumps"));
        ASSERT_TRUE(Project.Project);
        Units = TUnits::AsUnits(Project.Project->GetUnits());
        Target = Add(QStringLiteral("240-3"), 6);
        Relay = Add(QStringLiteral("240-1"), 9);
        Twin = Add(QStringLiteral("240-4"), 10);
        Source = Add(QStringLiteral("240-1"), 5);
        ASSERT_TRUE(Target && Relay && Twin && Source);
        Maps = MapsOf(Source);
        ASSERT_NE(Maps, nullptr);
        TestPrompt().Clear();
    }

    TUnit* Add(const QString& type, int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        return Units->AddUnit(Units->GetCount(), type, 0xFFFF);
    }

    // A new mapping of the source as the mappings page adds one.
    TMap* NewMapping() { return Maps->AddNewMapping(Maps->Count(), Source->GetUnitID()); }

    // The dialogs as the mappings page opens them, inside its command.
    static bool EditIOMapping(TUnit& unit, TMappings& mappings, TMapping& mapping, const QList<TMapping*>& set = {})
    {
        return MappingDialogInCommand(unit, [&] { return ::EditIOMapping(unit, mappings, mapping, set); });
    }
    static bool EditCommsFailMapping(TUnit& unit, TMappings& mappings, TMapping& mapping)
    {
        return MappingDialogInCommand(unit, [&] { return ::EditCommsFailMapping(unit, mappings, mapping); });
    }
    static bool EditStartupPollMapping(TUnit& unit, TMappings& mappings, TMapping& mapping)
    {
        return MappingDialogInCommand(unit, [&] { return ::EditStartupPollMapping(unit, mappings, mapping); });
    }

    TMap* AddIO(const QString& input, TUnit* destination, const QString& output, const QStringList& path = {})
    {
        return Maps->AddMappingFromValues(TMappingKind::IO, input, path, {}, destination->GetUnitID(), output, false,
                                          false);
    }

    // A 240-C gateway at 3 that also holds 4, into which the source maps
    // DIN1 at each address.
    TUnit* AddGatewayWithTwoAddresses()
    {
        TUnit* gateway = Add(QStringLiteral("240-C"), 3);
        TMaps240c* image = gateway ? TMaps240c::Of(gateway) : nullptr;
        if (!image)
            return nullptr;
        gateway->GetAddresses()->AddAddress(4);
        for (const char* reference : {"#3", "#4"}) {
            TMap* mapping = AddIO(QStringLiteral("DIN1"), Target, QStringLiteral("DOT1"));
            mapping->SetDestinationUnit(QString::fromLatin1(reference));
            QString io;
            if (!gateway->FindIncomingMapping(mapping, image->FirstFreeImageLocation(), io))
                return nullptr;
            mapping->SetDestinationIO(io);
        }
        TestPrompt().Clear();
        return gateway;
    }

    QStringList Ids() const
    {
        QStringList ids;
        for (int i = 0; i < Maps->Count(); ++i)
            ids.append(Maps->Item(i)->GetID());
        return ids;
    }

    TServiceScope Services;
    TFakeUnitDialogs Dialogs;
    TProjectCommandResult Project;
    TUnits* Units = nullptr;
    TUnit* Target = nullptr;
    TUnit* Relay = nullptr;
    TUnit* Twin = nullptr;
    TUnit* Source = nullptr;
    TMaps* Maps = nullptr;

private:
    TScopedSettings FSettings;
};

} // namespace tarvix::test
