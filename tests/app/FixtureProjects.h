// The stored projects under tests/fixtures/projects/: what each holds, a
// copy of one to open (opening a project writes into its folder: the stamp
// of Project.ini, the packed tables) and the program that opens them, with
// its own services and shipped settings. FixtureProjectsTest.cpp makes them
// through the main window.
#pragma once

#include "ProgramTestSupport.h"

#include "app/AppServices.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/reports/PrintPreview.h"
#include "app/reports/ReportEngine.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "project/UnitTestSupport.h"
#include "project/images/UserConfigObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitHooks.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <optional>
#include <vector>

namespace tarvix::test {

// A unit of a fixture project; a serial unit names its host.
struct TFixtureUnit
{
    QString Name;
    QString Model;
    int Address;
    QString Host;
    // A gateway's protocol type (0xFFFF: none chosen).
    quint16 Protocol = 0xFFFF;
};

struct TFixtureProject
{
    QString Folder; // under tests/fixtures/projects/
    QString Name;   // the project's name, its node's caption
    std::vector<TFixtureUnit> Units;
};

// The legacy project: a 240-2, a 720R-MT, a 240-C gateway and a serial
// 240-1 on a 240-1 radio unit (a serial unit hangs off a radio unit with
// outputs: neither the gateway nor the transmit-only 240-2 and 720R-MT host
// one). The N8 project: an N8, an N8M and an N8 broadcast group.
inline const std::vector<TFixtureProject>& FixtureProjects()
{
    static const std::vector<TFixtureProject> projects = {
        {QStringLiteral("legacy"),
         QStringLiteral("Waterworks"),
         {{QStringLiteral("Pump House"), QStringLiteral("240-2"), 5, {}},
          {QStringLiteral("Reservoir"), QStringLiteral("720R-MT"), 12, {}},
          {QStringLiteral("Control Room"), QStringLiteral("240-C"), 3, {}, ptRepeater},
          {QStringLiteral("Well Pump"), QStringLiteral("240-1"), 8, {}},
          {QStringLiteral("Flow Meter"), QStringLiteral("240-1"), 100, QStringLiteral("Well Pump")}}},
        {QStringLiteral("n8"),
         QStringLiteral("Irrigation"),
         {{QStringLiteral("North Field"), QStringLiteral("N8"), 2, {}},
          {QStringLiteral("Mesh Relay"), QStringLiteral("N8M"), 3, {}},
          {QStringLiteral("All Valves"), QStringLiteral("N8B"), 7, {}}}},
        // Gateways: a serial (Modbus master), a Profibus slave, a Modbus Plus
        // slave, a DeviceNet slave and an Ethernet (Modbus TCP, IT,
        // EtherNet/IP) interface.
        {QStringLiteral("gateway"),
         QStringLiteral("Plant Gateways"),
         {{QStringLiteral("Line Master"), QStringLiteral("240-G"), 11, {}, 1},
          {QStringLiteral("Profibus Slave"), QStringLiteral("240-G"), 12, {}, 4},
          {QStringLiteral("Modbus Plus"), QStringLiteral("240-G"), 13, {}, 9},
          {QStringLiteral("DeviceNet"), QStringLiteral("240-G"), 14, {}, 10},
          {QStringLiteral("Ethernet"), QStringLiteral("240-G"), 15, {}, 5}}},
    };
    return projects;
}

inline const TFixtureProject& FixtureProject(const QString& folder)
{
    for (const TFixtureProject& project : FixtureProjects())
        if (project.Folder == folder)
            return project;
    static const TFixtureProject none;
    return none;
}

inline QString FixtureProjectPath(const QString& folder)
{
    return FixturePath(QStringLiteral("projects/") + folder);
}

// A copy of the stored fixture project in `target`, to open there.
inline bool CopyFixtureProject(const QString& folder, const QString& target)
{
    return CopyFolder(FixtureProjectPath(folder), target);
}

// The payload words of the record a record file of a project holds under
// the key, as the program finds it; none when the file holds no such record.
inline std::optional<QList<quint16>> StoredRecordWords(const QString& path, quint16 typeWord, quint16 unitWord)
{
    TBinFile file(path, TBinFile::fmOpenRead);
    if (!file.FindRecord(unitWord, typeWord))
        return std::nullopt;
    quint32 length = 0;
    ReadLongBE(file.Stream(), length, 4);
    return BytesToWords(file.Stream().read(length));
}

// Header words of an image as its file holds them now.
inline QList<quint16> StoredHeaderWords(const TUserConfig& image, int first, int count)
{
    return StoredRecordWords(image.GetFileName(), image.GetTypeWord(), image.GetUnitWord())
        .value_or(QList<quint16>())
        .mid(first, count);
}

// "&Open Project" of the window on the project folder: its location chosen
// in the project dialog, then OK.
inline void OpenProjectThroughWindow(TTheMainForm& window, const QString& folder)
{
    TScriptedModal modal;
    modal.Expect<TNewProject_Form>([folder](TNewProject_Form& form) {
        TestPrompt().AnswerText(folder);
        form.Location_BitBtn->click();
        form.OK_BitBtn->click();
    });
    window.OpenProject_Menu->trigger();
}

// The project's COM port chosen as the user does: Utilities > Serial Port
// Setup > the port's item.
inline void ChooseComPortFromMenu(TTheMainForm& window, int port)
{
    emit window.Utilities_Menu->aboutToShow();
    for (QAction* item : window.SerialPortSetup_Menu->actions())
        if (item->isVisible() && item->data().toInt() == port)
            item->trigger();
}

// Frees every print preview a test's report left open (a preview is a
// top-level window of its own).
inline void DeletePreviewWindows()
{
    QList<QPointer<TForm_Preview>> previews;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<TForm_Preview*>(widget))
            previews << preview;
    for (const auto& preview : previews)
        delete preview.data();
}

// Every "control=text" a report printed on its pages while `open` ran (a
// unit page's Unit Summary or Mapping Summary opens one).
inline QStringList Printed(const std::function<void()>& open)
{
    std::vector<TPrintRecord> trace;
    GetAlPrinter().Trace = &trace;
    open();
    GetAlPrinter().Trace = nullptr;
    QStringList texts;
    for (const auto& record : trace)
        if (!record.Control.isEmpty())
            texts << record.Control + u'=' + record.Text;
    return texts;
}

// The main window over the program's own services (unit classes, pages,
// tables) and its shipped settings; questions go to the test's answers, the
// address picker of new units to `Dialogs`.
class TProgramServicesTest : public TProgramTest
{
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        WriteFileBytes(SettingsPath(), ReadFileBytes((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix.cpf"))));
        Services.emplace();
        RegisterProgramServices(*Services);
        Services->Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
        Services->Install(UnitDialogsSeam(), static_cast<IUnitDialogs*>(&Dialogs));
        TestPrompt().SetLenient(true);
        Window = &CreateForm();
        Window->show();
        ASSERT_TRUE(Scratch.isValid());
    }
    // A copy of the stored fixture project in the scratch folder, opened by
    // the window's Open Project; `folder`, when given, gets the copy's path.
    void OpenFixtureCopy(const QString& fixture, QString* folder = nullptr)
    {
        const QString copy = Scratch.filePath(fixture);
        if (folder)
            *folder = copy;
        ASSERT_TRUE(CopyFixtureProject(fixture, copy));
        OpenProjectThroughWindow(*Window, copy);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    // The node at the path of captions below the project node ("" is the
    // project node); null when there is none.
    TTreeNode* NodeAt(const QString& path) const
    {
        TTreeNode* node = Window->Tree->ProjectNode();
        for (const QString& caption : path.split(u'/', Qt::SkipEmptyParts)) {
            TTreeNode* child = nullptr;
            for (int index = 0; node && index < node->GetCount() && !child; ++index)
                if (node->GetChild(index)->GetText() == caption)
                    child = node->GetChild(index);
            node = child;
        }
        return node;
    }
    // "New Unit" of the Unit Options menu: a unit of the type (its case
    // aside), at the address picked by hand; a gateway with the protocol
    // named.
    void NewUnitAt(const QString& type, int address, const QString& protocol = QString())
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type, protocol](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString));
            if (!protocol.isEmpty())
                form.ProtocolTypes_ComboBox->setCurrentIndex(form.ProtocolTypes_ComboBox->findText(protocol));
            form.OK_BitBtn->click();
        });
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes); // "Do you wish to manually select the address?"
        Window->UnitOptions_NewUnit->trigger();
        ASSERT_TRUE(modal.ScriptUsedUp());
    }
    void TearDown() override
    {
        Form.reset();
        Services.reset();
        TProgramTest::TearDown();
    }

    QTemporaryDir Scratch;
    TTheMainForm* Window = nullptr;
    TFakeUnitDialogs Dialogs;
    std::optional<TServiceScope> Services;
};

// Every output that mappings count as used: unit, output and count, sorted.
inline QStringList OutputsCountedInUse(const TUnits& units)
{
    QStringList rows;
    for (TUnit* unit : units.Units())
        for (const QString& name : unit->GetOutputsInUse())
            rows << unit->GetUnitName() + u' ' + name + u' ' + QString::number(unit->GetOutputInUseCount(name));
    rows.sort();
    return rows;
}

// The running main window on a copy of a stored fixture project in
// `Folder`: the copy opened and opened again through the window, its units,
// a click on a node of its tree, and its files as stored.
class TProjectCopyTest : public TProgramServicesTest
{
protected:
    void OpenCopy(const QString& fixture) { ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(fixture, &Folder)); }
    void TearDown() override
    {
        if (Window && ProgramValues().ProjectOpen)
            Window->Projects->CloseProject();
        TProgramServicesTest::TearDown();
    }
    // Close Project, then Open Project on the copy.
    void Reopen()
    {
        Window->Projects->CloseProject();
        ASSERT_FALSE(ProgramValues().ProjectOpen);
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    // The units' driver libraries are found beside the program: a new unit
    // asks nothing about them.
    void LinkDrivers()
    {
        ASSERT_TRUE(QFile::link(TestBinDir() + QStringLiteral("/Drivers"), FilePath(QStringLiteral("Drivers"))));
    }

    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const QString& name) const { return dynamic_cast<TUnit*>(Units().FindByName(name)); }
    // A click on the node, as a user selects it: true when it is then the
    // tree's selection.
    bool Click(TTreeNode* node)
    {
        if (!node)
            return false;
        TTreeController& tree = *Window->Tree;
        QTreeView* view = tree.TreeView();
        const QModelIndex index = tree.TreeModel()->IndexOf(node);
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            view->expand(up);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return tree.Selected() == node;
    }
    bool Click(const QString& path) { return Click(NodeAt(path)); }

    // Every file of the project folder by its name, with its bytes.
    QMap<QString, QByteArray> FolderFiles() const
    {
        QMap<QString, QByteArray> files;
        for (const QFileInfo& file : QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden))
            files.insert(file.fileName(), ReadFileBytes(file.filePath()));
        return files;
    }
    // The names of the files that differ between the two.
    static QStringList ChangedFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
    {
        QStringList changed;
        for (auto file = before.begin(); file != before.end(); ++file)
            if (after.value(file.key(), QByteArray("(missing)")) != file.value())
                changed << file.key();
        for (auto file = after.begin(); file != after.end(); ++file)
            if (!before.contains(file.key()))
                changed << file.key() + QStringLiteral(" (new)");
        return changed;
    }
    // Those that differ now from what they were.
    QStringList ChangedFiles(const QMap<QString, QByteArray>& before) const
    {
        return ChangedFiles(before, FolderFiles());
    }

    QString Folder;
};

} // namespace tarvix::test
