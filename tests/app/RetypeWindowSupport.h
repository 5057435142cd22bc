// The running main window on a copy of the stored "linking" project (a
// 240-C gateway "Control Room" with routes from the 240-1 "Well Pump" at 8,
// the 360-Ks at 30 and an unknown unit at 44; "Well Pump" hosts the serial
// unit "Flow Meter"), with the steps the tests of Copy Unit and Change Unit
// Type take through its tree: a click on a node, the command from the tree's
// menu with the type dialog and the questions answered, the pages read, the
// tables and files as stored, the project opened again.
#pragma once

#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "n8model/mappings/MappingList.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/units/UnitsN8.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <initializer_list>
#include <map>

namespace tarvix::test {

// The live rows of a table of the open project, keyed by ID.
template <class TRecord, class TTable> inline std::map<QString, TRecord> StoredRows(TTable* table)
{
    std::map<QString, TRecord> rows;
    for (int row = 0; table && row < table->GetLiveCount(); ++row)
        if (TRecord record; table->ReadRecord(row, record))
            rows[record.ID] = record;
    return rows;
}

inline std::map<QString, TUnitsRecord> StoredUnits()
{
    return StoredRows<TUnitsRecord>(UnitsDB());
}

inline std::map<QString, TRmts240cRecord> StoredRoutes()
{
    return StoredRows<TRmts240cRecord>(Rmts240cDB());
}

class TRetypeWindowTest : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("linking")));
    }

    TTreeController& Tree() const { return *Window->Tree; }
    QStringList Captions(const QString& path) const
    {
        QStringList captions;
        const TTreeNode* node = NodeAt(path);
        for (int index = 0; node && index < node->GetCount(); ++index)
            captions.append(node->GetChild(index)->GetText());
        return captions;
    }
    // The captions from the project node down to the selected node.
    QString SelectedPath() const
    {
        QStringList path;
        for (const TTreeNode* node = Tree().Selected(); node && node->GetParent(); node = node->GetParent())
            path.prepend(node->GetText());
        return path.join(u'/');
    }
    // The selected node is the tree view's current node and the page shown
    // is that node's.
    void ExpectSelectionShown(int kind) const
    {
        TTreeNode* selected = Tree().Selected();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(Tree().TreeView()->currentIndex(), Tree().TreeModel()->IndexOf(selected));
        EXPECT_EQ(Window->Pages->CurrentKind(), kind);
        ASSERT_NE(Window->Pages->CurrentPage(), nullptr);
        EXPECT_EQ(Window->Pages->CurrentPage()->Node(), selected);
    }
    QString ShownUnitName() const
    {
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        return page ? page->UnitName_Edit->text() : QStringLiteral("(no unit page)");
    }
    // Copy Unit from the tree's menu; a new address picked by hand.
    void CopySelected(int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        Tree().Context_Copy->trigger();
    }
    // Change Unit Type from the tree's menu to the type; the new unit's first
    // address chosen by the program ("No" to picking it by hand), then the
    // answers to the questions that follow.
    // An empty type: the type dialog's Cancel. `addressAnswer` answers
    // whether to pick the address by hand.
    void ChangeSelectedType(const QString& type, std::initializer_list<int> answers = {}, int addressAnswer = mrNo)
    {
        Dialogs.PickAnswer = false;
        if (!type.isEmpty())
            TestPrompt().Answer(addressAnswer);
        for (int answer : answers)
            TestPrompt().Answer(answer);
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            if (type.isEmpty()) {
                form.Cancel_BitBtn->click();
                return;
            }
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString));
            if (form.ProtocolTypes_ComboBox->count() > 0)
                form.ProtocolTypes_ComboBox->setCurrentIndex(0);
            form.OK_BitBtn->click();
        });
        Tree().CopyTo_MenuItem->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // A text of each row of the gateway's Mappings page, shown by a click
    // on its node: `text` reads it from the page's rows.
    QStringList GatewayMappingTexts(const std::function<QString(const TRowListModel& rows, int row)>& text)
    {
        if (!Click(QStringLiteral("Units/Control Room/Mappings")))
            return {QStringLiteral("(no mappings node)")};
        auto* page = qobject_cast<TMappingsPage*>(Window->Pages->CurrentPage());
        if (!page)
            return {QStringLiteral("(no mappings page)")};
        QStringList texts;
        const TRowListModel& rows = *page->MappingConfig_ListView->Model();
        for (int row = 0; row < rows.Count(); ++row)
            texts.append(text(rows, row));
        return texts;
    }
    // The Destination column of the gateway's Mappings page.
    QStringList GatewayMappingSources()
    {
        return GatewayMappingTexts([](const TRowListModel& rows, int row) { return rows.SubItem(row, 2); });
    }
    // Every text of every row of the gateway's Mappings page.
    QStringList GatewayMappingRows()
    {
        return GatewayMappingTexts([](const TRowListModel& rows, int row) {
            QStringList texts = {rows.Caption(row)};
            for (int column = 1; column < rows.columnCount(); ++column)
                texts.append(rows.SubItem(row, column - 1));
            return texts.join(u'|');
        });
    }
    QByteArray StoredFile(const QString& name) const
    {
        QFile file(QDir(Folder).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    // The unit page's name edit, typed into as a user types: the old name
    // selected and replaced.
    void TypeUnitName(const QString& name)
    {
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        page->UnitName_Edit->setFocus();
        page->UnitName_Edit->selectAll();
        QTest::keyClicks(page->UnitName_Edit, name);
    }

    // Every text of every row of the unit's Mappings page, shown by a click
    // on its node.
    QStringList MappingsPageRows(const QString& unit)
    {
        if (!Click(QStringLiteral("Units/") + unit + QStringLiteral("/Mappings")))
            return {QStringLiteral("(no mappings node)")};
        auto* page = qobject_cast<TMappingsPage*>(Window->Pages->CurrentPage());
        if (!page)
            return {QStringLiteral("(no mappings page)")};
        QStringList rows;
        const TRowListModel& list = *page->MappingConfig_ListView->Model();
        for (int row = 0; row < list.Count(); ++row) {
            QStringList texts = {list.Caption(row)};
            for (int column = 1; column < list.columnCount(); ++column)
                texts.append(list.SubItem(row, column - 1));
            rows.append(texts.join(u'|'));
        }
        return rows;
    }
    // The N8 unit's mappings as stored: each one's name and the name of the
    // unit its destination names (the reference itself when no unit has it).
    QStringList N8MappingsOf(const QString& name) const
    {
        const TUnitN8* unit = TUnitN8::AsUnitN8(Named(name));
        if (!unit)
            return {QStringLiteral("(no N8 unit ") + name + u')'};
        QStringList rows;
        for (TMappingList* list : unit->GetMappings()->Lists())
            for (int i = 0; i < list->GetCount(); ++i)
                if (const TMapping2* mapping = list->Mapping(i)) {
                    const TUnit* to = Units().FindByID(mapping->GetDestinationText());
                    rows << mapping->GetName() + QStringLiteral(" > ") +
                                (to ? to->GetUnitName() : mapping->GetDestinationText());
                }
        rows.sort();
        return rows;
    }
    // The mappings the question before the change names, one a line (its
    // first list when it names more than one).
    QStringList NamedInQuestion() const
    {
        for (const TPromptRecord& record : TestPrompt().Records())
            if (record.Text.startsWith(QStringLiteral("Changing the Unit Type of "))) {
                const QStringList parts = record.Text.split(QStringLiteral("\r\n\r\n"));
                return parts.size() >= 3 ? parts.at(1).split(QStringLiteral("\r\n")) : QStringList{record.Text};
            }
        return {};
    }
};
} // namespace tarvix::test
