// The address picker through the running main window: an address outside
// the range the unit may take is refused in the picker with the range
// message.
#include "FixtureProjects.h"

#include "app/legacy/AddressPickerForm.h"
#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "project/unitlist/UnitsObject.h"

#include "views/tables/RowListModel.h"
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace tarvix::test {
namespace {

// The program's own address picker; the other unit dialogs as scripted.
class TPickerDialogs : public TFakeUnitDialogs
{
public:
    bool PickUnitAddress(TUnit* unit, int mode, int count, bool newUnit, int& address) override
    {
        return PickUnitAddressWithPicker(unit, mode, count, newUnit, address);
    }
};

class AddressRange : public TProgramServicesTest
{
protected:
    static void Click(TAddressPicker_Form& form, int address)
    {
        QTreeView* list = form.Address_ListView;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data().toString() == QString::number(address)) {
                list->scrollTo(index);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << address;
    }
};

// Each unit's page, "..." of its address: the picker refuses a row outside
// the unit's range with the range message (a radio unit with outputs, the
// 240-C gateway: 1..95), accepts it where the unit may go (a unit without
// outputs: 1..127), and a serial unit is offered only 96..127.
TEST_F(AddressRange, ThePickerRefusesAnAddressOutsideTheUnitsRangeWithTheRangeMessage)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    TUnits& units = *Window->Session->Units();
    TPickerDialogs picker;
    TScopedInstall<IUnitDialogs*> install(UnitDialogsSeam(), &picker);
    const QString outsideRadio =
        QStringLiteral("The unit address for this unit type must be within the range 1 and 95");
    struct TCase
    {
        QString Unit;
        int Address;
        QString Message; // empty: accepted
    };
    const std::vector<TCase> cases = {
        {QStringLiteral("Well Pump"), 95, {}},
        {QStringLiteral("Well Pump"), 96, outsideRadio},
        {QStringLiteral("Well Pump"), 127, outsideRadio},
        {QStringLiteral("Control Room"), 96, outsideRadio},
        {QStringLiteral("Pump House"), 100, {}},
        {QStringLiteral("Flow Meter"), 127, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.Unit + u' ' + QString::number(c.Address)).toStdString());
        auto* unit = dynamic_cast<TUnit*>(units.FindByName(c.Unit));
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)));
        auto* change = Window->findChild<QPushButton*>(QStringLiteral("ChangeAddr_BitBtn"));
        ASSERT_NE(change, nullptr);
        QStringList rows;
        bool accepted = false;
        QString message;
        TestPrompt().Answer(mrOk);
        TScriptedModal modal;
        modal.Expect<TAddressPicker_Form>([&](TAddressPicker_Form& form) {
            const QAbstractItemModel* model = form.Address_ListView->model();
            rows = {model->index(0, 0).data().toString(), model->index(model->rowCount() - 1, 0).data().toString()};
            Click(form, c.Address);
            accepted = form.OK_BitBtn->isEnabled();
            message = form.Memo_Error->isHidden() ? QString() : form.Memo_Error->toPlainText();
            form.Cancel_BitBtn->click();
        });
        change->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_EQ(rows, unit->HasVirtualAddress() ? (QStringList{QStringLiteral("96"), QStringLiteral("127")})
                                                  : (QStringList{QStringLiteral("1"), QStringLiteral("127")}));
        EXPECT_EQ(accepted, c.Message.isEmpty());
        EXPECT_EQ(message, c.Message);
    }
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
