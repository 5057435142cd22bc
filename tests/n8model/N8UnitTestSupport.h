// A project folder with N8 units made the way the program makes them: the
// settings of the N8 types, the N8 unit classes registered as the program
// registers them, the main window's dialogs with scripted answers.
#pragma once

#include "N8TestSupport.h"
#include "project/UnitListTestSupport.h"

#include "foundation/services/Seam.h"
#include "n8model/N8ModelServices.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "n8model/units/XMLConfig.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"

#include <QFile>

#include <functional>
#include <optional>

namespace tarvix::test {

// The unit types of the project tests (a legacy 240-C gateway GATE, a radio
// unit RADIO among them) with the N8 family added; `extra` ends the N8
// unit's section.
inline QByteArray N8Settings(const QByteArray& extra = QByteArray())
{
    QFile file(UnitTypesSettingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray text = file.readAll();
    text.replace("[Unit_Types]\n", "[Unit_Types]\nN8=N8UNIT\nN8M=N8MUNIT\nN8B=N8BGROUP\n");
    return text + "\n[N8MUNIT]\nNumb_Addr=1\n\n[N8BGROUP]\nNumb_Addr=1\n\n[N8UNIT]\nNumb_Addr=1\n" + extra + "\n";
}

class TN8ProjectTest : public TProjectTestBase
{
protected:
    void SetUp() override
    {
        FSettings = std::make_unique<TScopedSettings>(N8Settings(ExtraSettings()));
        FServices.emplace();
        RegisterN8ModelServices(*FServices);
        TTestUnitParts parts;
        parts.Maps = [](TUnit&) { return std::make_unique<TFakeMapList>(); };
        FServices->Install(TestUnitParts(), parts);
        FServices->Install(UnitDialogsSeam(), &Dialogs);
        FServices->Register(UnitClasses(), QStringLiteral("*"), {[](IObjectInterface*) {
                                return std::unique_ptr<TUnitBase>(std::make_unique<TTestUnit>());
                            }});
        TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("N8 Project"));
        Project = std::move(created.Project);
        ASSERT_TRUE(Project);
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
    virtual QByteArray ExtraSettings() const { return QByteArray(); }

    // A new unit of the model at the address, as the Add Unit command makes it.
    template <class T = TUnit> T* Add(const QString& model, int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        return dynamic_cast<T*>(Units->AddUnit(Units->GetCount(), model, 0xFFFF));
    }
    TUnitN8* AddN8(int address) { return Add<TUnitN8>(QStringLiteral("N8"), address); }
    // Runs the steps inside a command of the project, as the program runs
    // the dialogs and windows a page's button opens.
    void InCommand(const std::function<void()>& steps)
    {
        RunProjectChange(Project.get(), [&] {
            steps();
            return true;
        });
    }
    TUnitN8M* AddN8M(int address) { return Add<TUnitN8M>(QStringLiteral("N8M"), address); }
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
    TUnit* ByName(const QString& name) const { return dynamic_cast<TUnit*>(Units->FindByName(name)); }

    std::unique_ptr<TProject> Project;
    TUnits* Units = nullptr;
    TFakeUnitDialogs Dialogs;

private:
    std::unique_ptr<TScopedSettings> FSettings;
    std::optional<TServiceScope> FServices;
};

// A written configuration document as text.
inline QByteArray WriteUnitDocument(TUnitBase& unit, TConfigVersion version, const QByteArray& current = QByteArray())
{
    QByteArray bytes = current;
    unit.WriteUnitConfigurationToStream(nullptr, bytes, version);
    return bytes;
}

// A unit's document for a new file, indented as a saved file is; with
// `rowsAsText` its table rows are written as text, as a saved file's are.
inline QByteArray SavedDocument(TUnitBase& unit, bool rowsAsText = false)
{
    TXMLConfig document;
    document.SetAutoIndent();
    document.SetRowsAsText(rowsAsText);
    TXMLNode root;
    unit.WriteToConfiguration(&document, TXMLNode(), true, unit.GetConfigVersion(), root);
    return document.SaveToBytes();
}

// An IO mapping of the N8 unit to itself, as its mapping editor makes one:
// "Valve Run", its register 10001 written to its own output #3.
inline TMappingV1Write* AddValveRunToItself(TUnitN8& unit)
{
    TMappingEditorValues values;
    values.Destination = unit.GetUnitID();
    values.Name = QStringLiteral("Valve Run");
    values.RegLocal = 10001;
    values.RemoteRegister = QStringLiteral("#3");
    return unit.GetMappings()->GetLegacyWrite()->CreateFromEditor(nullptr, values);
}

} // namespace tarvix::test
