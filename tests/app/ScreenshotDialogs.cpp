// The screenshot walker's list of dialogs (Dialogs()) and the grab functions
// of the program's own, the legacy units', the 720R-MT's, the RBX tool's and
// the reports' dialogs; the N8 units' are in ScreenshotN8Dialogs.cpp. A
// dialog is added with one line in Dialogs().
#include "ScreenshotDialogs.h"

#include "FixtureProjects.h"
#include "LegacyMappingDialogShots.h"

#include "app/AppServices.h"
#include "app/ProgressForm.h"
#include "app/TarvixProgram.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/EditValuesForm.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/PasswordForm.h"
#include "app/dialogs/SpinEditForm.h"
#include "app/dialogs/UnitDetailsForm.h"
#include "app/dialogs/UnitIOMultiSelectForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/legacy/AddressPickerForm.h"
#include "app/legacy/AinCalibrationForms.h"
#include "app/legacy/CompileForm.h"
#include "app/legacy/ImageEditForm.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/legacy/LinkMappingForm.h"
#include "app/legacy/RadioForms.h"
#include "app/legacy/ReadInputsForms.h"
#include "app/legacy/UnitDetailForm.h"
#include "app/mainwindow/ComPortController.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/r720/Frame720RMTTables.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/r720/RotarySetPoint720RMT.h"
#include "app/rbx/FormRBXConfigure.h"
#include "app/rbx/FormRBXPulsedOut.h"
#include "app/reports/PrintPreview.h"
#include "app/reports/ReportGenerators.h"
#include "common/ScriptedPrompt.h"
#include "comms/framed/DebugSocket.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/objects/ObjectBase.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/widgets/BrowseForFolder.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "n8model/mappings/Mapping2.h"
#include "peers/RBXModuleSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "views/PumpTableSupport.h"
#include "views/commslog/TheFilterCommsForm.h"
#include "views/commslog/TheLoopbackForm.h"
#include "views/commslog/TheSocketForm.h"
#include "views/dialogs/FormViewVexconProjectKavroSecurityKey.h"
#include "views/frames/FormBubbleHint.h"
#include "views/frames/FrameViewFieldString.h"
#include "views/n8/ports/SerialFrames.h"
#include "views/n8connect/UnitConnectionFrame.h"
#include "views/n8connect/UnitLoadForm.h"
#include "views/tables/FrameViewTableManager.h"
#include "views/tables/RowListModel.h"
#include <QCheckBox>
#include <QLabel>

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tarvix::test {
namespace {

// A text field the balloon complains about.
class TShotTank : public TObjectBase
{
public:
    // The limits are set before the first value, and "North" with its 5 characters lies inside 3
    // to 12. The field therefore starts out valid, and the refusal in the picture comes from the
    // text typed later, not from the setup.
    TShotTank()
    {
        Label = NewField<TFieldString>(QStringLiteral("Label"));
        Label->SetCaption(QStringLiteral("Tank label"));
        Label->SetLengthLimits(3, 12);
        Label->SetValue(QStringLiteral("North"));
    }
    // Set once in the constructor and then handed to the frame as a bare pointer, so the tank has
    // to live longer than any frame that shows it.
    TFieldString* Label;
};

// A field frame with a refused value, and the balloon over it: the balloon
// is a window of its own, painted onto the frame's picture where it stands.
QImage GrabBalloonOverFieldFrame(TShotContext&)
{
    // Declared before the host, so it is destroyed after it: the host takes its child frame down
    // first, and the frame never holds a pointer to a field that is gone.
    TShotTank tank;
    QWidget host;
    host.setObjectName(QStringLiteral("Host"));
    auto* layout = new QVBoxLayout(&host);
    auto* frame = new TFrame_ViewFieldString(&host, tank.Label);
    layout->addWidget(frame);
    layout->addStretch();
    host.resize(420, 220);
    frame->LoadView();
    host.show();
    // The host is activated and the edit focused before the key is sent, so that the edit is in
    // the state a user would have it in when Return is pressed.
    host.activateWindow();
    frame->Edit_FieldValue->setFocus();
    // One character is below the field's minimum of 3, so Return in the edit has something to
    // refuse. setText only replaces the text; it is the key press below that asks for it to be
    // taken.
    frame->Edit_FieldValue->setText(QStringLiteral("W"));
    TForm_BubbleHint* balloon = BubbleHint();
    if (!balloon)
        return {};
    // Set before the key press that raises the balloon, so that it is already in force when the
    // balloon appears and the balloon is still up when it is grabbed.
    balloon->HoldTime = 60000;
    QTest::keyClick(frame->Edit_FieldValue, Qt::Key_Return);
    QCoreApplication::processEvents();
    // A balloon that did not come up gives an empty image instead of a picture of the bare frame,
    // which would look like a good shot.
    if (!balloon->isVisible())
        return {};
    QImage picture = host.grab().toImage();
    QPainter painter(&picture);
    // A top-level window's pos() is in screen coordinates, while the painter works in the host's.
    // With the host's top left at (100, 100) and the balloon at (140, 160), the balloon is painted
    // at (40, 60). Whatever reaches past the 420 by 220 picture is clipped.
    painter.drawImage(host.mapFromGlobal(balloon->pos()), balloon->grab().toImage());
    // The painter is ended by hand because it is still open on the picture here, and an image
    // should not be handed on while a painter is active on it.
    painter.end();
    // The balloon is not a child of the host and does not go away with it, so it is hidden here to
    // keep it out of the way of later shots.
    balloon->hide();
    return picture;
}

// The project location dialog as "&New Project" shows it.
QImage GrabNewProjectForm(TShotContext&)
{
    TNewProject_Form form;
    form.NewProjectMode = true;
    // A fixed path, not one taken from the machine, keeps the picture the same wherever it is
    // made. The mode and the location are both set before the form is handed to GrabForm.
    form.InitialLocation = QStringLiteral("/plants");
    form.setWindowTitle(QStringLiteral("Create New Project"));
    QImage image = GrabForm(form);
    return image;
}

// The project location dialog in its restore mode, as "&Restore Project" and
// the template commands show it.
QImage GrabRestoreForm(const QString& caption)
{
    TNewProject_Form form;
    form.NewProjectMode = true;
    // Restore mode is set on top of the new project mode, not in place of it. The two shots made
    // by this function differ in nothing but the caption passed in.
    form.RestoreMode = true;
    form.InitialLocation = QStringLiteral("/plants");
    form.setWindowTitle(caption);
    return GrabForm(form);
}

// The folder browser as "&Open Project" shows it: a folder of project
// folders, OK greyed on it (it holds no Project.ini).
QImage GrabFolderBrowser(TShotContext&)
{
    // The folder is removed when this object goes out of scope. It is declared before the dialog,
    // so the dialog is destroyed while the folder it browses still exists.
    QTemporaryDir root;
    const QDir dir(root.path());
    dir.mkdir(QStringLiteral("Irrigation"));
    dir.mkdir(QStringLiteral("Waterworks"));
    // The predicate accepts a folder only if it holds a Project.ini. Neither the root nor the two
    // folders made above has one, so OK has no reason to be enabled whichever of them is current.
    TBrowseForFolderDialog dialog(nullptr, TNewProject_Form::DefaultCaption, root.path(), [](const QString& folder) {
        return QFileInfo::exists(folder + QStringLiteral("/Project.ini"));
    });
    dialog.resize(560, 360);
    dialog.show();
    // The greying of OK is waited for and not assumed, with 2000 as the limit. The outcome is not
    // tested: if OK stays enabled, the picture is still taken and shows it that way.
    WaitUntil([&dialog] { return !dialog.OkEnabled(); }, 2000);
    QCoreApplication::processEvents();
    return GrabForm(dialog);
}

} // namespace

// One list for the whole run, made on the first call and returned by reference, so a caller can
// read it or empty it. WithTitleBar adds to it and does not look for duplicates: a title cut in
// two pictures is listed twice.
QStringList& CutCaptions()
{
    static QStringList captions;
    return captions;
}

// A widget's grab holds only its contents, not the frame the window system draws, so a strip with
// the window title is painted above the picture. The form is used for its title alone; the size
// comes from the picture, which may be narrower than the title needs.
QImage WithTitleBar(QWidget& form, const QImage& picture)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The strip follows the title font's height, so it fits whatever font the platform supplies.
    // With a font 16 pixels high the bar is 26, and a 400 by 300 picture becomes 400 by 326, the
    // original drawn from y = 26 down.
    const int bar = metrics.height() + 10;
    QImage framed(picture.width(), picture.height() + bar, QImage::Format_ARGB32);
    framed.fill(QColor(60, 60, 60));
    QPainter painter(&framed);
    painter.drawImage(0, bar, picture);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString title = form.windowTitle();
    // One font height is kept free at either side. For a picture 400 wide and a font 16 high, the
    // title has x from 16 up to 384, 368 pixels in all.
    const QRect text(metrics.height(), 0, picture.width() - 2 * metrics.height(), bar);
    const QString shown = metrics.elidedText(title, Qt::ElideRight, text.width());
    // elidedText returns the title unchanged when it fits, so a difference means that it was cut.
    // The full title is recorded, not the shortened one, so that the dialog can be recognised in
    // the list.
    if (shown != title)
        CutCaptions().append(title);
    painter.drawText(text, Qt::AlignCenter, shown);
    return framed;
}

namespace {

// The unit type dialog without a project: an empty type list.
QImage GrabUnitTypeForm(TShotContext&)
{
    // FillUnitTypes is not called here, which is what leaves the list empty;
    // GrabUnitTypeFormWithProtocols makes the call and shows the filled list.
    TTheUnitType_Form form;
    form.show();
    QCoreApplication::processEvents();
    const QImage image = WithTitleBar(form, form.grab().toImage());
    form.close();
    return image;
}

// The unit details dialog for the output offset of no unit.
QImage GrabUnitDetailsForm(TShotContext&)
{
    // Both lambdas below hold this string by reference: one reads it for display, the other writes
    // an edited text back. It is declared first and so outlives the detail, and the detail in turn
    // outlives the form that is given its address.
    QString offset = QStringLiteral("16");
    TTextDetail detail(
        18, QStringLiteral("Output Offset"), QString(), [&offset] { return offset; },
        [&offset](const QString& text) { offset = text; });
    TTheUnitDetails_Form form;
    form.SetDetail(nullptr, &detail);
    form.ShowValuePanel();
    return GrabForm(form);
}

// The password dialog in its verify mode.
QImage GrabPasswordForm(TShotContext&)
{
    TPasswordForm form;
    form.EditMode = false;
    return GrabForm(form);
}

// The password dialog in its edit mode, "Enable Password Protection" just
// ticked: the password being typed.
QImage GrabPasswordFormEditing(TShotContext&)
{
    // A temporary folder stands in for a project folder, so nothing the password image might write
    // reaches a real project. Folder, image and form are declared in the order in which each
    // depends on the one before, and are destroyed in reverse.
    QTemporaryDir folder;
    // QTemporaryDir gives its path without a closing slash, so one is added here before the path
    // is passed on.
    TPasswordConfig image(folder.path() + u'/');
    TPasswordForm form;
    form.EditMode = true;
    form.PasswordImage = &image;
    form.show();
    QCoreApplication::processEvents();
    // The click lands 8 pixels from the left edge, on the box itself. A check box reacts only over
    // its indicator and text, so a click in the middle of a widget stretched wider than its text
    // would do nothing. A real click also runs the handler that setChecked would leave out.
    QTest::mouseClick(form.EnableSecurity_CheckBox, Qt::LeftButton, {},
                      QPoint(8, form.EnableSecurity_CheckBox->height() / 2));
    // Sent as single key presses, so that the edit goes through the same steps as under a user's
    // typing, including any input mask or echo mode it has.
    QTest::keyClicks(form.SecurityCode_MaskEdit, QStringLiteral("secret"));
    // Events are processed twice, so that work which the first pass leaves queued can still be
    // done before the grab.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QImage picture = WithTitleBar(form, form.grab().toImage());
    form.close();
    return picture;
}

// The two-value dialog as the 720R-MT's post-linearisation editor fills it.
QImage GrabEditValuesForm(TShotContext&)
{
    TForm_EditValues form;
    form.setWindowTitle(QStringLiteral("Post-linearisation"));
    form.Label10->setText(QStringLiteral("Unit"));
    form.Label11->setText(QStringLiteral("Tank Inlet"));
    form.Label_Value1->setText(QStringLiteral("Offset"));
    // The sample values lie inside the ranges written in the notes beside them: -100 within -32767
    // to 32768, and 1.5 within 0 to 15.999755859375. The notes are plain text set here, so a
    // changed value has to be checked against them by hand.
    form.Edit_Value1->setText(QStringLiteral("-100"));
    form.Label_Value1Note->setText(QStringLiteral("(-32767 to 32768)"));
    form.Label_Value2->setText(QStringLiteral("Slope"));
    form.Edit_Value2->setText(QStringLiteral("1.5"));
    form.Label_Value2Note->setText(QStringLiteral("(0 to 15.999755859375)"));
    return GrabForm(form);
}

// The output selection without a unit: the run from 3 lists unknown outputs.
QImage GrabUnitIOMultiSelectForm(TShotContext&)
{
    TForm_UnitIOMultiSelect form;
    form.InitWithoutFirstOutput(nullptr, 2);
    form.Edit_FirstIO->setText(QStringLiteral("3"));
    return GrabForm(form);
}

// The unit list over two entries of an address map row.
QImage GrabUnitsListForm(TShotContext&)
{
    // The list owns its items and is declared before the form, so the entries are still there
    // while the form shows them and when it is destroyed.
    TUnitAddressItemList units;
    // Both pairs deduce to a const char pointer and an int, although the two literals differ in
    // length. That common type is what lets them stand together in one braced list.
    for (const auto& [name, address] : {std::pair{"Pump Station", 5}, std::pair{"Reservoir", 9}}) {
        auto item = std::make_unique<TUnitAddressItem>();
        item->Name = QLatin1String(name);
        item->Address = address;
        // The item is filled in before this line because the move hands it over to the list and
        // leaves the local pointer null.
        units.Add(std::move(item));
    }
    TForm_UnitsList form;
    form.ShowUnits(units, QStringLiteral("Unit Details"));
    return GrabForm(form);
}

// The number question of "Change Broadcast Address".
QImage GrabSpinEditForm(TShotContext&)
{
    TForm_SpinEdit form;
    form.setWindowTitle(QStringLiteral("Change Broadcast Address"));
    form.Label_Field->setText(QStringLiteral("Broadcast Address"));
    // The range comes before the value because a spin box forces its value into the range it has
    // at that moment. 12 lies within 0 to 95 and is kept; 120 would be shown as 95.
    form.SpinEdit->setRange(0, 95);
    form.SpinEdit->setValue(12);
    return GrabForm(form);
}

// The radio and calibration dialogs of a legacy unit, as after a read.
QImage GrabTxFrequencyForm(TShotContext&)
{
    TTheTxFrequency_Form form;
    // The form is shown before its texts are set, so nothing it does on being shown can overwrite
    // them. The sample frequency 458.5250 lies inside the range given on the panel.
    form.show();
    form.Range_Panel->setText(QStringLiteral("458.5000 to 458.9500"));
    form.Frequency_Edit->setText(QStringLiteral("458.5250"));
    return GrabForm(form);
}

// Nothing is filled in, so the picture shows the form just as its constructor leaves it.
QImage GrabTxPowerForm(TShotContext&)
{
    TTxPower_Form form;
    return GrabForm(form);
}

// The first preset is checked so that the picture shows a choice made. first() needs a list that
// is not empty, so the form must have at least one preset once it is constructed.
QImage GrabAinRangeForm(TShotContext&)
{
    TTheAinRange_Form form;
    form.Presets.first()->setChecked(true);
    return GrabForm(form);
}

// Shows the calibration half done: the low value has its result text, while the high value is only
// typed in. All of it is sample text written into the widgets, so no unit has to answer.
QImage GrabAinCalibrationForm(TShotContext&)
{
    TTheAinCalibration_Form form;
    // Cleared before show(), because by its name the flag matters at that moment; a range question
    // opened there would wait for an answer in a run that has no user.
    form.AskRangeOnShow = false;
    form.show();
    form.Range_Panel->setText(QStringLiteral("4 - 20 mA"));
    form.LowValue_Edit->setText(QStringLiteral("4"));
    form.LowValue_Panel->setText(QStringLiteral(" Low Value processed. Raw input = 0x0800"));
    form.HiValue_Edit->setText(QStringLiteral("20"));
    return GrabForm(form);
}

// The read-inputs windows with values shown.
QImage GrabReadInputsForm(TShotContext&)
{
    TTheReadInputs_Form form;
    form.show();
    // The timer is stopped after show(), so that it is at rest even if showing the form started
    // it. A tick during the grab could otherwise replace the sample values below.
    form.Timer->stop();
    form.Unit_Label->setText(QStringLiteral("Well Head"));
    // As for an analogue-capable unit with its analogue input in use.
    for (QWidget* control :
         std::initializer_list<QWidget*>{form.Edit_Din2, form.Edit_Pin2, form.Edit_Analog, form.Edit_Setpoint,
                                         form.Edit_Battery, form.SavePins_SpeedButton, form.Range_SpeedButton})
        control->setEnabled(true);
    form.Edit_Din1->setText(QStringLiteral("ON"));
    // The lamp and the text beside it are set separately and nothing here ties them together. Each
    // input has to be given a matching pair: ON with On for the first, OFF with Off for the
    // second.
    form.KrLed_Din1->SetState(TStatusLed::TState::On);
    form.Edit_Din2->setText(QStringLiteral("OFF"));
    form.KrLed_Din2->SetState(TStatusLed::TState::Off);
    form.Edit_Pin1->setText(QStringLiteral("1234"));
    form.Edit_Pin2->setText(QStringLiteral("56"));
    form.Edit_Analog->setText(QStringLiteral("12.00 mA"));
    form.Edit_Setpoint->setText(QStringLiteral("ON"));
    form.Edit_BattSP->setText(QStringLiteral("OFF"));
    form.Edit_Battery->setText(QStringLiteral("12.60 V"));
    return GrabForm(form);
}

// Works one layer below GrabReadInputsForm: raw register values are put into the form, and the
// form's own ShowValues turns them into the texts. The picture therefore also depends on the
// conversions and on the unit chosen for each group.
QImage Grab720RMTReadInputsForm(TShotContext&)
{
    TForm_720RMTReadInputs form;
    // The combo is filled last because it is built from the allowed units and the default set just
    // before; filled earlier, it would show whatever the conversion object held until then.
    const auto setUp = [](TUnitConversionObj& conversion, TDisplayUnitSet allowed, TDisplayUnits unit) {
        conversion.AllowedUnits = allowed;
        conversion.DefaultUnit = unit;
        conversion.FillDisplayUnitCombo();
    };
    setUp(form.AinConversion, 30, TDisplayUnits::DU_mA);
    setUp(form.ThermoConversion, 30, TDisplayUnits::DU_Percentage);
    setUp(form.TempConversion, 158, TDisplayUnits::DU_DegC);
    setUp(form.BattConversion, 94, TDisplayUnits::DU_V);
    form.show();
    form.Timer->stop();
    // The list holds int and not an unsigned 16-bit type because two entries are -1. The sixteen
    // entries go into Values by position, so inserting one shifts the meaning of all that follow.
    // 0x8000 and 32768 are the same number in two spellings.
    const QList<int> registers = {0x8000, 0, -1, -1, 1, 2, 0, 40, 32768, 24576, 30000, 40000, 0x8000, 0, 0, 0x8000};
    for (int i = 0; i < registers.size(); ++i)
        form.Values[i] = registers[i];
    // Has to come after both the conversions and the registers are set, since it is this call that
    // puts the stored values on the form; the loop above changes only the array.
    form.ShowValues();
    return GrabForm(form);
}

// The readings go into the form's own structure and ShowInputs displays them, so the texts in the
// picture are made by the form. The three digital values 1, 0 and -1 are all different, so one
// picture covers three cases.
QImage Grab720RMRReadInputsForm(TShotContext&)
{
    TForm_720RMRReadInputs form;
    form.show();
    form.Timer->stop();
    form.Readings.Status = {QStringLiteral("OK"), QStringLiteral("12.4"), QStringLiteral("23.9")};
    form.Readings.Rssi = 85;
    form.Readings.Analogue = 32768;
    form.Readings.Digital = {1, 0, -1};
    form.ShowInputs();
    return GrabForm(form);
}

// The security code dialog with a code typed twice and shown in hexadecimal.
QImage GrabSecurityCodeForm(TShotContext&)
{
    TForm_ViewVexconProjectKavroSecurityKey form(nullptr, nullptr);
    // The same sample goes into both fields, so that the code and its confirmation agree when the
    // hexadecimal view is switched on.
    form.MaskEdit_SecurityCode->setText(QStringLiteral("Kv7#p2Qx"));
    form.MaskEdit_SecurityConfirm->setText(QStringLiteral("Kv7#p2Qx"));
    // click() toggles the box and also emits clicked, as a user's click does; setChecked would
    // change the tick without that signal.
    form.CheckBox_ShowSecurityCodeAsHex->click();
    return GrabForm(form);
}

// The status bar's COM port pop-up over three serial ports.
QImage GrabComPortPopup(TShotContext&)
{
    TTheMainForm* window = TheMainForm();
    // Unlike most shots, this one needs the running program's main window. ADD_FAILURE marks the
    // test as failed but does not leave the function, so the empty image is returned explicitly.
    if (!window || !window->ComPorts) {
        ADD_FAILURE() << "no main window";
        return {};
    }
    // Replaces the query for the machine's serial ports while this object lives, so the menu lists
    // the same three names everywhere. It has to be in place before the press below opens the
    // pop-up, and the previous query returns when the function ends.
    TScopedInstall devices(ComPortQuerySeam(), TComPortDeviceQuery([] {
                               return QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"),
                                                  QStringLiteral("/dev/ttyUSB0")};
                           }));
    // The handler is called directly with a point inside the status bar, so no real mouse event
    // has to be aimed at the window. The menu pointer is read only afterwards.
    window->ComPorts->Main_StatusBarMouseDown(QPoint(5, 5));
    QMenu* popup = window->ComPorts->PopupMenu_ComPort;
    QCoreApplication::processEvents();
    const QImage image = popup->grab().toImage();
    // The menu belongs to the main window's controller, not to this function. It would stay open
    // after the return, so it is hidden once its picture is taken.
    popup->hide();
    return image;
}

// A table page over four pumps, the name of the second in its cell editor.
QImage GrabTableWithCellEditor(TShotContext&)
{
    // The frame is given a pointer to this list. Declared before the host, the list is still there
    // when the host destroys the frame.
    TPumpList pumps;
    pumps.Append(5, QStringLiteral("North"));
    pumps.Append(12, QStringLiteral("South"));
    pumps.Append(150, QStringLiteral("East")); // out of range: in red
    pumps.Append(3, QStringLiteral("West"));
    pumps.Pump(1)->Stage = 2;
    QWidget host;
    host.setObjectName(QStringLiteral("Host"));
    host.resize(520, 300);
    auto* frame = new TFrame_ViewTableManager(&host, &pumps);
    // The table is prepared, built from the list and attached to the model before the host is
    // shown, and well before the grid's model is asked for a cell below.
    frame->PrepareShow();
    frame->BuildTableFromList();
    frame->AttachToModel();
    host.show();
    QCoreApplication::processEvents();
    QTableView& grid = *frame->Frame_Table->DrawGrid;
    // Rows and columns count from 0, so this is the second row and the second column.
    const QModelIndex cell = grid.model()->index(1, 1);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    QCoreApplication::processEvents();
    // findChild searches the whole tree under the grid, so it finds the editor although a view
    // places it inside its viewport. Without an editor the shot would be an ordinary table, so an
    // empty image is returned instead.
    if (!grid.findChild<TEditTemp*>())
        return {};
    // The cell editor is a child widget and is part of the host's grab, unlike the balloon in
    // GrabBalloonOverFieldFrame, which has to be painted on.
    const QImage picture = host.grab().toImage();
    host.close();
    return picture;
}

// The stored legacy project opened without a window, with the program's
// unit classes, for the legacy units' dialogs.
QImage GrabWithLegacyProject(const std::function<QImage(TUnits&)>& grab)
{
    // The order of the locals matters: services, then the temporary folder, then the opened
    // project. They are destroyed in reverse, so the project goes while its folder still exists,
    // and both go before the services are taken back.
    TServiceScope services;
    RegisterProgramServices(services);
    // Installed after the program's own services, so that the scripted prompt is the one in force
    // and no question waits for a user. The cast passes the pointer as the interface type and not
    // as the class of the test prompt.
    services.Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
    TestPrompt().SetLenient(true);
    QTemporaryDir copy;
    const QString folder = copy.filePath(QStringLiteral("legacy"));
    // The shots work on a copy, so whatever a dialog or a compile changes does not reach the
    // stored fixture that other tests read.
    if (!CopyFixtureProject(QStringLiteral("legacy"), folder)) {
        ADD_FAILURE() << "no copy of the legacy project";
        return {};
    }
    TProjectCommandResult opened = OpenProjectFolder(QDir(folder).filePath(QStringLiteral("Project.ini")), {});
    // Null covers two cases: the project did not open, or its unit list is not a TUnits. Both are
    // reported as one failure below.
    TUnits* units = opened.Project ? TUnits::AsUnits(opened.Project->GetUnits()) : nullptr;
    if (!units) {
        ADD_FAILURE() << "the legacy project did not open";
        return {};
    }
    // The units live only until this function returns. The callback must finish its picture inside
    // the call and may not keep a unit or a form that points to one.
    return grab(*units);
}

// The unit type dialog over the legacy project's radio types, a 240-C
// chosen: its protocols offered.
QImage GrabUnitTypeFormWithProtocols(TShotContext&)
{
    // The units themselves are not used. The helper is called for what it sets up around them, the
    // registered program services and unit classes, from which the type list is filled.
    return GrabWithLegacyProject([](TUnits&) {
        TTheUnitType_Form form;
        form.FillUnitTypes(QString(), TTheUnitType_Form::RadioList);
        form.show();
        // findText gives -1 when the text is not in the list, and setCurrentIndex(-1) leaves the
        // combo with no choice. A renamed type would therefore show up as an empty combo in the
        // picture, not as a failed test.
        form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("240-C")));
        QCoreApplication::processEvents();
        const QImage image = WithTitleBar(form, form.grab().toImage());
        form.close();
        return image;
    });
}

// The address picker for "Well Pump" with the address of another unit
// selected, in the mode.
QImage GrabAddressPicker(int mode)
{
    return GrabWithLegacyProject([mode](TUnits& units) {
        TAddressPicker_Form form;
        // Mode, unit and address count are all set before the form is shown. A unit that is not
        // found leaves Unit null, since the result of the cast is not tested here.
        form.SetMode(mode);
        form.Unit = dynamic_cast<TUnit*>(units.FindByName(QStringLiteral("Well Pump")));
        form.AddressCount = 1;
        form.show();
        QCoreApplication::processEvents();
        // The address is selected only after the form has been shown and its events processed, so
        // that the selection is made on a form that is already laid out. A second pass then lets
        // it be painted.
        form.SelectAddress(5);
        QCoreApplication::processEvents();
        const QImage image = form.grab().toImage();
        form.close();
        return image;
    });
}

// The compile dialog after a compile of the legacy project.
QImage GrabCompileForm()
{
    return GrabWithLegacyProject([](TUnits& units) {
        TTheCompile_Form form;
        // A second scope inside the helper's, for the compile output alone. It is declared after
        // the form and so ends before it: the callbacks that hold the form by reference are
        // withdrawn while the form still exists.
        TServiceScope scope;
        // Starts from a copy of the host now in force and replaces only the two compile callbacks,
        // so everything else the compile asks of the host still works as before.
        TProjectHost host = ProjectHost();
        host.AddCompileLine = [&form](const QString& text) { form.AddLine(text); };
        host.AddCompileError = [&form](const QString& text) { form.AddError(text); };
        scope.Install(ProjectHostSeam(), host);
        form.SetUnits(&units);
        form.show();
        QCoreApplication::processEvents();
        // click() runs the connected handler before it returns, so the lines the compile reports
        // through the two callbacks are already in the form when the events are processed and the
        // picture is taken.
        form.Compile_BitBtn->click();
        QCoreApplication::processEvents();
        const QImage image = form.grab().toImage();
        form.close();
        return image;
    });
}

// The unit detail dialog with a period (disabling allowed) or a value.
QImage GrabUnitDetailForm(bool period)
{
    TForm_UnitDetail form;
    form.SetUnitLabel(QStringLiteral("Reservoir"));
    // One form serves both shots, with either its time panel or its value panel shown. The panel
    // is chosen first and then filled with the setters that belong to it; the unit label above is
    // common to both.
    if (period) {
        form.ShowTimePanel();
        form.SetParamLabel(QStringLiteral("Ain1 Sample Rate"));
        form.SetPeriod(12345, true);
        form.SetRangeLabels(QStringLiteral("00:00:00:0.01"), QStringLiteral("99:23:59:59"));
    } else {
        form.ShowValuePanel();
        form.SetParamLabel(QStringLiteral("Din1 Debounce"));
        form.SetValueText(QStringLiteral("0.5"));
        form.SetUnitsLabel(QStringLiteral("sec"));
        form.SetRangeLabels(QStringLiteral("0"), QStringLiteral("255"));
    }
    return GrabForm(form);
}

// The mapping linker over an unknown input mapping of "Control Room" whose
// route names "Well Pump", its first input chosen.
QImage GrabLinkMappingForm()
{
    return GrabWithLegacyProject([](TUnits& units) {
        auto* gateway = dynamic_cast<TUnit*>(units.FindByName(QStringLiteral("Control Room")));
        auto* source = dynamic_cast<TUnit*>(units.FindByName(QStringLiteral("Well Pump")));
        // Of() is called only with a unit that was found. A missing gateway and a gateway without
        // such maps both end in the one test below, together with a missing source.
        TMaps240c* maps = gateway ? TMaps240c::Of(gateway) : nullptr;
        if (!maps || !source) {
            ADD_FAILURE() << "no gateway or source";
            // Written out in full because the lambda's return type is deduced from its return
            // statements, and a bare pair of braces gives the compiler no type to deduce.
            return QImage();
        }
        // The mapping does not name its source unit directly: it names a route, and the route
        // carries the address of "Well Pump" in REMOTEADDR. This record is loaded first, so that
        // the route already exists when the mapping row that refers to it is taken in.
        TRmts240cRecord route;
        route.ID = QStringLiteral("SHOTR");
        route.LOCALADDR = gateway->GetUnitID();
        route.T240CADDR = QStringLiteral("#3");
        route.REMOTEADDR = source->GetUnitID();
        route.SANDF1 = route.SANDF2 = route.SANDF3 = route.SANDF4 = QStringLiteral("-1");
        maps->LoadRemoteRow(route);
        // The values fill the record by position, so their order has to follow its fields. The
        // fifth is the route's ID, the link between the two records.
        TMaps240cRecord row{0,        QStringLiteral("SHOTM"), QStringLiteral("Unknown"), QStringLiteral("IP"),
                            route.ID, QStringLiteral("#1"),    QStringLiteral("20"),      QStringLiteral("-1")};
        maps->TakeImageMappingRow(row);
        TLinkMapping_Form form;
        // Looked up by the ID given to the row above, so the form edits the mapping that the maps
        // hold and not the local record.
        form.Mapping = maps->FindMappingByID(row.ID);
        form.show();
        QCoreApplication::processEvents();
        if (form.SourceInput_ListView->Model()->Count() > 0) {
            // Selecting the row in code is not a click, so the click handler is called on the next
            // line for the form to act on the choice. With an empty list both are skipped and the
            // picture shows the form with nothing chosen.
            form.SourceInput_ListView->Model()->SelectAndShow(0);
            form.SourceInput_ListViewClick(0);
        }
        QCoreApplication::processEvents();
        const QImage image = form.grab().toImage();
        form.close();
        return image;
    });
}

// The gateway loopback test after a few lines.
QImage GrabLoopbackForm(TShotContext&)
{
    // Socket, settings and form each receive the address of the one before, so they must be
    // declared in this order; destruction then runs from the form back to the socket.
    TDebugSocket socket;
    TTheSocket_Form settings(nullptr, &socket);
    TTheLoopback_Form form(nullptr, &settings);
    // The lines are sample text and no loopback is run. They hold one success and one timeout,
    // which is why both counters below are set to 1; a changed line needs its counter changed too.
    form.Comms_ListBox->addItem(QStringLiteral("10:15:02 Iteration #1: Success. Elapsed time = 112"));
    form.Comms_ListBox->addItem(QStringLiteral("10:15:03 Iteration #2: Loopback timed out. Elapsed time = 10004"));
    form.Comms_ListBox->addItem(QStringLiteral("10:15:13 Execution stopped."));
    form.SuccessCount_Edit->setText(QStringLiteral("1"));
    form.FailCount_Edit->setText(QStringLiteral("1"));
    return GrabForm(form);
}

// Only the destination filter gets a text; the other controls keep the state the constructor gives
// them.
QImage GrabFilterCommsForm(TShotContext&)
{
    TTheFilterComms_Form form;
    form.DestIOFilter_Edit->setText(QStringLiteral("I/O 12"));
    return GrabForm(form);
}

// The debug socket settings with a typed address.
QImage GrabSocketForm(TShotContext&)
{
    TDebugSocket socket;
    TTheSocket_Form form(nullptr, &socket);
    form.SetIPAddressText(QStringLiteral("192.168.1.40"));
    form.SetDebugPort(2000);
    return GrabForm(form);
}

// The progress form in the middle of writing a 240-C's mappings.
QImage GrabProgressForm(TShotContext&)
{
    TTheProgress_Form form;
    form.SetMainText(QStringLiteral("Programming Mappings"));
    form.SetSubText(QStringLiteral("Control Room"));
    // A progress bar ignores a value outside its range, so 62 has to lie within the range the form
    // has set up; otherwise the bar would stay as it was.
    form.ProgressBar->setValue(62);
    return GrabForm(form);
}

// Version and build are fixed texts, so the picture does not change each time the program's own
// version does.
QImage GrabAboutBox(TShotContext&)
{
    TAboutBox form;
    form.ProgramVersion = QStringLiteral("4.2.0");
    form.ProgramBuild = QStringLiteral("118");
    return GrabForm(form);
}

// ---- The 720R-MT's pages and dialogs, over the legacy project's 720R-MT ----

QImage GrabOverLegacy720RMT(TShotContext& context, const std::function<QImage(TUnit720RMT& unit)>& grab)
{
    // Differs from GrabWithLegacyProject in that the project is opened through the program's main
    // window, and so also has to be closed there. The callback runs while the project is open, and
    // its picture must be finished before it returns.
    TServiceScope services;
    RegisterProgramServices(services);
    services.Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
    QTemporaryDir copy;
    const QString folder = copy.filePath(QStringLiteral("legacy"));
    if (!CopyFixtureProject(QStringLiteral("legacy"), folder)) {
        ADD_FAILURE() << "no legacy project";
        return {};
    }
    // The window is dereferenced without a test, so these shots may be run only with a program
    // whose main form exists.
    TTheMainForm& window = *context.Program.MainForm();
    OpenProjectThroughWindow(window, folder);
    TUnits* units = window.Session ? window.Session->Units() : nullptr;
    auto* unit = units ? dynamic_cast<TUnit720RMT*>(units->FindByName(QStringLiteral("Reservoir"))) : nullptr;
    QImage image;
    // A missing unit is reported but does not return early: the window may still have the project
    // open, and control has to reach the closing call below.
    if (unit && unit->GetBlockMaps())
        image = grab(*unit);
    else
        ADD_FAILURE() << "no 720R-MT";
    // Closed before the function ends, because the temporary copy is deleted on return and the
    // main window, which lives on, would otherwise keep a project whose folder is gone.
    window.Projects->CloseProject();
    return image;
}

// The tables frame with the thermocouple type of the combo's item.
QImage Grab720RMTTables(TShotContext& context, int type)
{
    return GrabOverLegacy720RMT(context, [type](TUnit720RMT& unit) {
        // The frame is made without a parent, so it is a window of its own; with no page around it
        // to give it a size, it is resized by hand.
        TFrame_720RMTTables frame;
        frame.resize(900, 640);
        frame.LoadUnit(&unit);
        // setCurrentIndex does not emit activated, the signal of a choice made by the user, so the
        // handler is called by hand on the next line. The unit is loaded first, since loading it
        // afterwards could replace the type chosen here.
        frame.ComboBox_ThermoCoupleType->setCurrentIndex(type);
        frame.ComboBox_ThermoCoupleTypeClick();
        return GrabForm(frame);
    });
}

// The user-defined tables without cold-junction compensation: the greyed
// cold-junction table.
QImage Grab720RMTTablesWithoutCompensation(TShotContext& context)
{
    return GrabOverLegacy720RMT(context, [](TUnit720RMT& unit) {
        TFrame_720RMTTables frame;
        frame.resize(900, 640);
        frame.LoadUnit(&unit);
        frame.ComboBox_ThermoCoupleType->setCurrentIndex(5);
        frame.ComboBox_ThermoCoupleTypeClick();
        // The type is set before the compensation is switched off, so that handling the type
        // cannot undo the tick. setChecked does not emit clicked, hence the direct call to the
        // handler after it.
        frame.CheckBox_TempComp->setChecked(false);
        frame.CheckBox_TempCompClick();
        // A cell in the greyed table is made current, so that the picture also shows how the
        // selection looks there.
        frame.Table_ColdJunction->setCurrentIndex(frame.Table_ColdJunction->model()->index(2, 1));
        return GrabForm(frame);
    });
}

// An inverted input to register 100 of the gateway.
T720RMTMappingForm ShotMapping(TUnit720RMT& unit)
{
    T720RMTMappingForm form;
    form.Name = QStringLiteral("Reservoir level");
    // A single input, whose third value, true, is what makes it inverted.
    form.Inputs = {{8, 0, true, QStringLiteral("Analogue Input")}};
    TUnits* units = TUnits::AsUnits(unit.GetUnitList());
    auto* gateway = units ? dynamic_cast<TUnit*>(units->FindByName(QStringLiteral("Control Room"))) : nullptr;
    // If the gateway is not in the project the destination stays an empty text, and the form is
    // still returned. Both users, the mapping dialog and the mappings table, then get a mapping
    // without a destination unit.
    form.DestinationUnit = gateway ? gateway->GetUnitID() : QString();
    form.DestinationIOText = QStringLiteral("100");
    return form;
}

// The form is prepared step by step: unit first, then a reset, then the choices in the lists, and
// the mapping last. LoadForm has to find the inputs, the destination and the repeaters already
// offered, and a reset after it would clear what it loaded.
QImage Grab720RMTMappingForm(TShotContext& context)
{
    return GrabOverLegacy720RMT(context, [](TUnit720RMT& unit) {
        TForm_720RMTMapping form;
        form.MappingUnit = &unit;
        form.SetRepeatersVisible(true);
        form.Label_UnitName->setText(unit.GetUnitName());
        form.ResetForNewMapping();
        form.FillAvailableInputs();
        form.FillDestinationUnits();
        form.FillRepeaterCombos();
        form.LoadForm(ShotMapping(unit));
        return GrabForm(form);
    });
}

// Puts the sample mapping into the unit's own image and lets the table read it back, so the
// picture shows what was stored and not the form record. Only the temporary copy of the project is
// affected.
QImage Grab720RMTMappingsTable(TShotContext& context)
{
    return GrabOverLegacy720RMT(context, [](TUnit720RMT& unit) {
        TBlockMaps720RMT& image = *unit.GetBlockMaps();
        T720RMTMappingForm mapping = ShotMapping(unit);
        TestPrompt().SetLenient(true);
        // A mapping that does not pass validation is not stored. The table is then drawn with
        // whatever the project already holds, and the function itself reports nothing.
        if (image.ValidateMappingForm(mapping))
            image.StoreMappingForm(mapping, nullptr);
        TFrame_720RMTMappingsTable frame;
        frame.resize(1000, 400);
        // The unit is loaded after the mapping is stored; a table loaded earlier would have been
        // filled without the new row.
        frame.LoadUnit(&unit);
        return GrabForm(frame);
    });
}

// The flag picks which of the unit's two tables the form opens: true gives the analogue shot in
// Dialogs(), false the thermocouple one.
QImage Grab720RMTRotarySetPoint(TShotContext& context, bool analogue)
{
    return GrabOverLegacy720RMT(context, [analogue](TUnit720RMT& unit) {
        TForm_720RMTRotarySetPoint form;
        form.LoadTable(&unit, analogue);
        return GrabForm(form);
    });
}

// ---- The legacy per-I/O dialogs, filled as a point of a unit fills them ----

QImage GrabUpdateTimesForm(TShotContext&)
{
    TTheUpdatetimesForm form;
    form.setWindowTitle(QStringLiteral("DIN Configuration"));
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.Type_Label->setText(QStringLiteral("DIN"));
    form.Address_Label->setText(QStringLiteral("2"));
    // The time goes in through the form's own function and not with setText, because the form
    // decides how to present it; GrabUpdateTimesFormNotSet passes "-1" through the same call. The
    // limits beside it are plain label texts.
    form.DisplayUpdateTime(QStringLiteral("00:00:15:00"));
    form.MaxValue_Label->setText(QStringLiteral("18:04:15:00"));
    form.MinValue_Label->setText(QStringLiteral("00:00:00:01"));
    return GrabForm(form);
}

// A gateway's comms-fail time that is not set.
QImage GrabUpdateTimesFormNotSet(TShotContext&)
{
    TTheUpdatetimesForm form;
    form.setWindowTitle(QStringLiteral("Comm's Fail Timeout Configuration"));
    form.Unit_Label->setText(QStringLiteral("Control Room"));
    form.Type_Label->setText(QStringLiteral("Output Register"));
    form.Address_Label->setText(QStringLiteral("I/O Reg 20  (From Well Pump)"));
    // "-1" is the text for a time that is not set. The two limits are still filled in, so the
    // picture shows the range next to the unset value.
    form.DisplayUpdateTime(QStringLiteral("-1"));
    form.MaxValue_Label->setText(QStringLiteral("42:15:00:00"));
    form.MinValue_Label->setText(QStringLiteral("00:00:00:10"));
    return GrabForm(form);
}

// The value, its unit and the limits are separate texts that the form is simply given. The number
// format has to be kept alike by hand: 3.00 goes with limits of 0.00 and 100.00.
QImage GrabSensConfigForm(TShotContext&)
{
    TTheSensConfig_Form form;
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.IOType_Label->setText(QStringLiteral("AIN"));
    form.Address_Label->setText(QStringLiteral("1"));
    form.Sensitivity_Edit->setText(QStringLiteral("3.00"));
    form.Units_Label->setText(QStringLiteral("%"));
    form.MaxValue_Label->setText(QStringLiteral("100.00 %"));
    form.MinValue_Label->setText(QStringLiteral("0.00 %"));
    return GrabForm(form);
}

// The high set point of 70 lies above the low one of 30, and both are inside the 0.1 to 100
// written in the limit labels, so the sample shows a consistent configuration.
QImage GrabSetPointConfigForm(TShotContext&)
{
    TTheSetPointConfig_Form form;
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.Name_Label->setText(QStringLiteral("Tank Level"));
    form.High_Edit->setText(QStringLiteral("70"));
    form.Low_Edit->setText(QStringLiteral("30"));
    form.HiSP_Label->setText(QStringLiteral("%"));
    form.LoSP_Label->setText(QStringLiteral("%"));
    form.MaxValue_Label->setText(QStringLiteral("100 %"));
    form.MinValue_Label->setText(QStringLiteral("0.1 %"));
    return GrabForm(form);
}

// The sensitivity and the divider have limits of their own, 1 to 32000 and 1 to 256. The
// divide-by-ten box is hidden, so this shot shows the variant of the dialog without it.
QImage GrabPinConfigForm(TShotContext&)
{
    TThePinConfig_Form form;
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.Label_IO->setText(QStringLiteral("Flow Count"));
    form.Sens_Edit->setText(QStringLiteral("1"));
    form.SensMax_Label->setText(QStringLiteral("32000"));
    form.SensMin_Label->setText(QStringLiteral("1"));
    form.DivideMax_Label->setText(QStringLiteral("256"));
    form.DivideMin_Label->setText(QStringLiteral("1"));
    form.Div10_CheckBox->setVisible(false);
    return GrabForm(form);
}

// The rate and both limits are written with two decimals, and 10.00 lies between 0.10 and 1000.00.
QImage GrabPulsedInputRateForm(TShotContext&)
{
    TThePulsedInputRate_Form form;
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.Address_Label->setText(QStringLiteral("1"));
    form.Rate_Edit->setText(QStringLiteral("10.00"));
    form.MaxValue_Label->setText(QStringLiteral("1000.00"));
    form.MinValue_Label->setText(QStringLiteral("0.10"));
    return GrabForm(form);
}

// The value is passed as a number together with the format to show it in: 0x1F is 31 in decimal,
// and the second argument asks for hexadecimal. The form makes the text itself.
QImage GrabImageEditForm(TShotContext&)
{
    TImageEdit_Form form;
    form.Register_Label->setText(QStringLiteral("1024"));
    form.SetValue(0x1F, TImageEdit_Form::Hex);
    return GrabForm(form);
}

// ---- The serial expansion module tool over a simulated module ----------------

constexpr int RBXShotPort = 61;

// The window as the Utilities menu opens it (any module), connected to a
// simulated module of the type whose channels are all `hardware` with scale
// `scale`, showing the page `pick` names: at the size it opens at, never
// resized for the picture.
QImage GrabRBXConfigure(quint16 type, quint16 hardware, quint16 scale,
                        const std::function<QWidget*(TForm_RBXConfigure&)>& pick)
{
    // The simulated module is declared first and so outlives the window that talks to it; it is
    // loaded with its settings before any connection is made.
    peers::TRBXModuleSimulator module(type);
    for (int n = 0; n < 8; ++n) {
        // With n from 0 to 7 the scale goes to registers 101 to 108 and, on the next line, the
        // hardware type to 133 to 140. Note the order: the function takes the hardware before the
        // scale, while the loop writes the scale first.
        module.SetConfiguration(101 + n, scale);
        module.SetConfiguration(133 + n, hardware);
    }
    // Gives the simulator's serial path a port number, since the window is told its port by
    // number. The entry is removed at the end, also when the window could not be prepared, because
    // no path returns in between.
    RegisterComPort(RBXShotPort, QString::fromStdString(module.SlavePath()));
    QImage image;
    {
        // The window lives in a block of its own, so that it is destroyed before the port it used
        // is unregistered below.
        TForm_RBXConfigure form;
        // If the preparation fails, the block is skipped and the image stays null; the port is
        // still unregistered and the caller gets an empty picture.
        if (form.PrepareForModule(true, 0, RBXShotPort)) {
            form.show();
            form.ConnectButtClick();
            // Stopped once the connection is made, so that no further polling changes the values
            // while the page is switched and painted.
            form.ModbusTimer->stop();
            // A null page is allowed and leaves the tool on the page that connecting brought up.
            if (QWidget* page = pick(form))
                form.PageControl_RBX->setCurrentWidget(page);
            QCoreApplication::processEvents();
            image = form.grab().toImage();
            // Stopped a second time in case switching the page or processing the events set it
            // going again, so that no poll runs while the window closes.
            form.ModbusTimer->stop();
            form.close();
        }
    }
    UnregisterComPort(RBXShotPort);
    return image;
}

// The "Edit Targets" dialog of the pulsed outputs, as it opens.
QImage GrabRBXPulsedOut(TShotContext&)
{
    // The window is not shown; it is here to supply its pulsed output dialog, and it has to stay
    // in scope until that dialog has been grabbed.
    TForm_RBXConfigure window;
    return GrabForm(*window.PulsedOutForm());
}

// The preview of a built-in report with a few rows, on its first page: 0 a
// unit summary, 1 a mapping summary, 2 and 3 the block-mapping reports with
// and without repeaters, 4 a 240-C's unit summary with its register rows.
QImage GrabReportPreview(int kind)
{
    // Each branch builds its own report class, fills it through that class's functions and only
    // then moves it into this base pointer. The code after the branches therefore uses nothing but
    // what all reports share: the header and the preview.
    std::unique_ptr<TReportGenerator> rep;
    if (kind == 0) {
        auto unit = std::make_unique<TStaticRep>();
        // A report that cannot be prepared gives an empty image. The test comes before any row is
        // set, as in the other branches, so no field of an unprepared report is touched.
        if (!unit->PrepareReport())
            return {};
        unit->SetTitle(QStringLiteral("Pump House Configuration Report"));
        unit->SetDetailRow(QStringLiteral("Type"), QStringLiteral("240-2"));
        unit->SetDetailRow(QStringLiteral("System Address"), QStringLiteral("1"));
        // The section titles are set as texts because the same report serves both unit kinds: this
        // branch names analogue inputs and outputs, while the 240-C branch puts I/O register
        // titles into the same two fields.
        unit->Report->SetFieldText(QStringLiteral("AiUpDetails_AlField"), QStringLiteral("Analogue Input Details"));
        unit->Report->SetFieldText(QStringLiteral("AoUpDetails_AlField"), QStringLiteral("Analogue Output Details"));
        unit->SetAinRow(QStringLiteral("Tank Level"), QStringLiteral("00:00:10:00"), QStringLiteral("5"));
        unit->SetAotRow(NotAvailableForUnitType, QString());
        unit->SetDinRow(QStringLiteral("Pump Running"), QStringLiteral("00:01:00:00"));
        unit->SetSetpointPercentRow(QStringLiteral("High Level"), QStringLiteral("00:00:01:00"), QStringLiteral("90"),
                                    QStringLiteral("10"));
        rep = std::move(unit);
    } else if (kind == 4) {
        // A 240-C's summary: its register rows under the register titles.
        auto unit = std::make_unique<TStaticRep>();
        if (!unit->PrepareReport())
            return {};
        unit->SetTitle(QStringLiteral("Control Room Configuration Report"));
        unit->SetDetailRow(QStringLiteral("Type"), QStringLiteral("240-C"));
        unit->SetDetailRow(QStringLiteral("System Address"), QStringLiteral("3329"));
        unit->Report->SetFieldText(QStringLiteral("AiUpDetails_AlField"),
                                   QStringLiteral("I/O Register (Input) Details"));
        unit->Report->SetFieldText(QStringLiteral("AoUpDetails_AlField"),
                                   QStringLiteral("I/O Register (Output) Details"));
        // Four inputs and four outputs come from one counter: n runs from 17 to 20 for the inputs,
        // and n + 3 gives the outputs 20 to 23.
        for (int n = 17; n <= 20; ++n) {
            unit->SetAinRow(QStringLiteral("I/O Reg %1").arg(n), QStringLiteral("00:00:10:00"), QString());
            unit->SetAotRow(QStringLiteral("I/O Reg %1").arg(n + 3), QStringLiteral("00:00:00:30"));
        }
        unit->SetDinRow(NotAvailableForUnitType, QStringLiteral(" "));
        unit->SetDotRow(NotAvailableForUnitType, QStringLiteral(" "));
        rep = std::move(unit);
    } else if (kind == 1) {
        auto mapping = std::make_unique<TMappingRep>();
        if (!mapping->PrepareReport())
            return {};
        mapping->SetHeading(QStringLiteral("Pump House Mapping Configuration Report"));
        for (int i = 1; i <= 6; ++i)
            mapping->SetRowFields(QStringLiteral("Digital"), QStringLiteral("DIN %1").arg(i), QStringLiteral("N"),
                                  QStringLiteral("Reservoir"), QStringLiteral("DOT %1").arg(i),
                                  {QStringLiteral("Relay A"), QString(), QString(), QString(), QString()});
        rep = std::move(mapping);
    } else {
        // The flag is true for the report without repeaters, so it must agree with the row
        // function used in the loop below, which tests the same kind. Any kind other than 0, 1, 3
        // or 4 ends up here as the report with repeaters.
        auto block = std::make_unique<TMappingBlockRep>(kind == 3);
        if (!block->PrepareReport())
            return {};
        block->SetHeading(QStringLiteral("Reservoir Mapping Configuration Report"));
        block->SetHeadingIO(QStringLiteral("Reservoir Mapping IO Report"));
        block->SetHeadingMapping(QStringLiteral("Reservoir Mapping Summary"));
        for (int i = 1; i <= 3; ++i) {
            const QString n = QString::number(i);
            if (kind == 3)
                block->SetMappingRowNoRepeaters(QStringLiteral("Block ") + n, QStringLiteral("Pump House"),
                                                QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("00:10:00"),
                                                QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("DIN ") + n,
                                                QStringLiteral("N"), QStringLiteral("DOT ") + n);
            else {
                // With repeaters, each mapping takes two calls: this row and a repeater row below.
                // Both are given the same n, so the first mapping is "1" in both parts of the
                // report.
                block->SetMappingRow(n, QStringLiteral("Block ") + n, QStringLiteral("Pump House"), QStringLiteral("0"),
                                     QStringLiteral("00:10:00"), QStringLiteral("5"), QStringLiteral("1"),
                                     QStringLiteral("DIN ") + n, QStringLiteral("N"), QStringLiteral("DOT ") + n);
                block->SetRepeaterRow(n, QStringLiteral("Block ") + n, QStringLiteral("Pump House"),
                                      QStringLiteral("2"),
                                      {QStringLiteral("Relay A"), QString(), QString(), QString(), QString()});
            }
        }
        rep = std::move(block);
    }
    rep->SetHeader(QStringLiteral("Waterworks"),
                   kind == 4 ? QStringLiteral("Control Room") : QStringLiteral("Pump House"));
    // A QPointer becomes null by itself if the preview is deleted elsewhere, for instance while it
    // is being grabbed. The delete further down then acts on a null pointer, which does nothing.
    QPointer<TForm_Preview> preview = rep->Preview();
    if (!preview)
        return {};
    // Room under the picture's 800 pixels for the title bar.
    preview->resize(std::min(preview->width(), 1280), std::min(preview->height(), 760));
    const QImage image = GrabForm(*preview);
    // The preview is deleted here, while the report that made it still exists; the report itself
    // goes when the function returns.
    delete preview.data();
    return image;
}

} // namespace

// Each entry pairs a name with a function that takes the shot context and returns a picture; small
// lambdas supply the fixed arguments where one function serves several shots. A suffix tells apart
// several states of one dialog. The name need not be the class grabbed:
// TFrame_ViewUnitConnection_USB is a picture of TForm_ViewUnitProgram with the USB connection
// chosen.
const std::vector<TDialogShot>& Dialogs()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Building it only stores the functions; no dialog is made until an entry is called.
    static const std::vector<TDialogShot> dialogs = {
        {QStringLiteral("TForm_BubbleHint"), GrabBalloonOverFieldFrame},
        {QStringLiteral("TMappingConfig_Form"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::IOMapping, false); }},
        {QStringLiteral("TMappingConfig_Form_Gateway"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::IOMapping, true); }},
        {QStringLiteral("TMappingConfig_Form_ToGateway"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::IOMappingToGateway, false); }},
        {QStringLiteral("TTheCommsMappingConfig_Form"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::CommsFail, false); }},
        {QStringLiteral("TTheCommsMappingConfig_Form_Gateway"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::CommsFail, true); }},
        {QStringLiteral("TThePollMappingConfig_Form"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::Poll, false); }},
        {QStringLiteral("TThePollMappingConfig_Form_Gateway"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::Poll, true); }},
        {QStringLiteral("TTheReportViewStatic_Form"), [](TShotContext&) { return GrabReportPreview(0); }},
        {QStringLiteral("TTheReportViewStatic_Form_240C"), [](TShotContext&) { return GrabReportPreview(4); }},
        {QStringLiteral("TTheMappingReportViewer_Form"), [](TShotContext&) { return GrabReportPreview(1); }},
        {QStringLiteral("TForm_MappingBlockReportRpts"), [](TShotContext&) { return GrabReportPreview(2); }},
        {QStringLiteral("TForm_MappingBlockReportNoRpts"), [](TShotContext&) { return GrabReportPreview(3); }},
        {QStringLiteral("TNewProject_Form"), GrabNewProjectForm},
        {QStringLiteral("TNewProject_Form_Restore"),
         [](TShotContext&) { return GrabRestoreForm(QStringLiteral("Restore Project To")); }},
        {QStringLiteral("TNewProject_Form_Template"),
         [](TShotContext&) { return GrabRestoreForm(QStringLiteral("Create new project ...")); }},
        {QStringLiteral("TBrowseForFolderDialog"), GrabFolderBrowser},
        {QStringLiteral("TTheUnitType_Form"), GrabUnitTypeForm},
        {QStringLiteral("TTheUnitType_Form_Protocols"), GrabUnitTypeFormWithProtocols},
        {QStringLiteral("TTheUnitDetails_Form"), GrabUnitDetailsForm},
        {QStringLiteral("TPasswordForm"), GrabPasswordForm},
        {QStringLiteral("TPasswordForm_Editing"), GrabPasswordFormEditing},
        {QStringLiteral("TForm_EditValues"), GrabEditValuesForm},
        {QStringLiteral("TForm_UnitIOMultiSelect"), GrabUnitIOMultiSelectForm},
        {QStringLiteral("TForm_UnitsList"), GrabUnitsListForm},
        {QStringLiteral("TForm_SpinEdit"), GrabSpinEditForm},
        {QStringLiteral("TTheTxFrequency_Form"), GrabTxFrequencyForm},
        {QStringLiteral("TTxPower_Form"), GrabTxPowerForm},
        {QStringLiteral("TTheAinRange_Form"), GrabAinRangeForm},
        {QStringLiteral("TTheAinCalibration_Form"), GrabAinCalibrationForm},
        {QStringLiteral("TTheReadInputs_Form"), GrabReadInputsForm},
        {QStringLiteral("TForm_720RMTReadInputs"), Grab720RMTReadInputsForm},
        {QStringLiteral("TForm_720RMRReadInputs"), Grab720RMRReadInputsForm},
        {QStringLiteral("TAddressPicker_Form"), [](TShotContext&) { return GrabAddressPicker(0); }},
        {QStringLiteral("TAddressPicker_Form_AddressMap"), [](TShotContext&) { return GrabAddressPicker(1); }},
        {QStringLiteral("TTheCompile_Form"), [](TShotContext&) { return GrabCompileForm(); }},
        {QStringLiteral("TForm_UnitDetail_Period"), [](TShotContext&) { return GrabUnitDetailForm(true); }},
        {QStringLiteral("TForm_UnitDetail_Value"), [](TShotContext&) { return GrabUnitDetailForm(false); }},
        {QStringLiteral("TLinkMapping_Form"), [](TShotContext&) { return GrabLinkMappingForm(); }},
        {QStringLiteral("TForm_ViewVexconProjectKavroSecurityKey"), GrabSecurityCodeForm},
        {QStringLiteral("TFrame_ViewConfigNavigator"), GrabNavigatorOverN8Project},
        {QStringLiteral("TFrame_ViewTableManager"), GrabTableWithCellEditor},
        {QStringLiteral("TForm_ViewUnitConnect"), GrabUnitConnectForm},
        {QStringLiteral("TForm_ViewUnitLoad"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitLoad>(ckEthernet); }},
        {QStringLiteral("TForm_ViewUnitProgram"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckEthernet); }},
        {QStringLiteral("TFrame_ViewUnitConnection_USB"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckUSBExternal); }},
        {QStringLiteral("TFrame_ViewUnitConnection_USBBoot"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckUSBBoot); }},
        {QStringLiteral("TFrame_ViewUnitConnection_File"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckFile); }},
        {QStringLiteral("TFrame_ViewUnitConnection_Radio"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckRadio); }},
        {QStringLiteral("TForm_ViewNetworkUnitRadio"), GrabNetworkUnitRadioForm},
        {QStringLiteral("TForm_ViewUnitThermocoupleEdit"), GrabThermocoupleEditForm},
        {QStringLiteral("TForm_ViewUnitBroadcastUnitSelector"), GrabBroadcastUnitSelector},
        {QStringLiteral("TForm_ViewIOEdit_DigitalOutput"), [](TShotContext&) { return GrabIOEdit(1, false); }},
        {QStringLiteral("TForm_ViewIOEdit_DigitalInput"), [](TShotContext&) { return GrabIOEdit(10001, false); }},
        {QStringLiteral("TForm_ViewIOEdit_PulsedOutput"), [](TShotContext&) { return GrabIOEdit(46001, false); }},
        {QStringLiteral("TForm_ViewIOEdit_AnalogueOutput"), [](TShotContext&) { return GrabIOEdit(40001, false); }},
        {QStringLiteral("TForm_ViewIOEdit_AnalogueInput"), [](TShotContext&) { return GrabIOEdit(30001, false); }},
        {QStringLiteral("TForm_ViewIOEdit_AnalogueInputZeroSpan"),
         [](TShotContext&) { return GrabIOEdit(30009, true); }},
        {QStringLiteral("TFrame_ViewRBXDescriptionManager"), GrabRBXDescriptionPage},
        {QStringLiteral("TForm_ViewRBXDecriptionEdit"), GrabRBXDescriptionEdit},
        {QStringLiteral("TForm_ViewUnitTerminal"), GrabTerminalOverPeer},
        {QStringLiteral("TForm_ViewUnitMonitorComms"), GrabMonitorOverPeer},
        {QStringLiteral("TForm_ViewUnitN8IODiagnostics"), GrabIODiagnosticsOverPeer},
        {QStringLiteral("TForm_ViewUnitIOSelector"), GrabIOSelectorForm},
        {QStringLiteral("TForm_ViewSensitivityBlock"), GrabSensitivityBlockForm},
        {QStringLiteral("TFrame_ViewIOAssociation_Single"), [](TShotContext&) { return GrabIOAssociationGrid(0); }},
        {QStringLiteral("TFrame_ViewIOAssociation_Block"), [](TShotContext&) { return GrabIOAssociationGrid(1); }},
        {QStringLiteral("TFrame_ViewIOAssociation_Random"), [](TShotContext&) { return GrabIOAssociationGrid(2); }},
        {QStringLiteral("TForm_ViewUpdateFailure_word"), [](TShotContext&) { return GrabUpdateFailureForm(false); }},
        {QStringLiteral("TForm_ViewUpdateFailure_bit"), [](TShotContext&) { return GrabUpdateFailureForm(true); }},
        {QStringLiteral("PopupMenu_ComPort"), GrabComPortPopup},
        {QStringLiteral("TTheLoopback_Form"), GrabLoopbackForm},
        {QStringLiteral("TTheFilterComms_Form"), GrabFilterCommsForm},
        {QStringLiteral("TAboutBox"), GrabAboutBox},
        {QStringLiteral("TTheProgress_Form"), GrabProgressForm},
        {QStringLiteral("TTheSocket_Form"), GrabSocketForm},
        {QStringLiteral("TFrame_ViewModbusTCP"), [](TShotContext&) { return GrabModbusTCPPage(); }},
        {QStringLiteral("TFrame_ViewUnitDestinationList"), [](TShotContext&) { return GrabDestinationList(false); }},
        {QStringLiteral("TForm_ViewIPDeviceSelection"), [](TShotContext&) { return GrabDestinationList(true); }},
        {QStringLiteral("TForm_ViewInputMappingLinker"), [](TShotContext&) { return GrabInputMappingLinker(); }},
        {QStringLiteral("TFrame_ViewMappingsEdit"), [](TShotContext&) { return GrabMappingsPage(false); }},
        {QStringLiteral("TFrame_ViewMappingsEdit_Unknown"), [](TShotContext&) { return GrabMappingsPage(true); }},
        {QStringLiteral("TForm_ViewMapping_IO"), [](TShotContext&) { return GrabMappingForm(mk2LegacyWrite); }},
        {QStringLiteral("TForm_ViewMapping_NewIO"), [](TShotContext&) { return GrabNewMappingForm(mk2LegacyWrite); }},
        {QStringLiteral("TForm_ViewMapping_Block"), [](TShotContext&) { return GrabMappingForm(mk2BlockWrite); }},
        {QStringLiteral("TForm_ViewMapping_GatherScatter"),
         [](TShotContext&) { return GrabMappingForm(mk2GatherScatter); }},
        {QStringLiteral("TForm_ViewMapping_Poll"), [](TShotContext&) { return GrabMappingForm(mk2Poll); }},
        {QStringLiteral("TForm_ViewMapping_Mesh"), [](TShotContext&) { return GrabMappingForm(mk2BlockWriteMesh); }},
        {QStringLiteral("TForm_ViewModbusTCPMapping"), [](TShotContext&) { return GrabModbusMappingForm(false); }},
        {QStringLiteral("TForm_ViewModbusTCPMapping_RS485"), [](TShotContext&) { return GrabModbusMappingForm(true); }},
        {QStringLiteral("TFrame_ViewRS232_None"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS232>(false, 0); }},
        {QStringLiteral("TFrame_ViewRS232_Modbus"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS232>(false, 1); }},
        {QStringLiteral("TFrame_ViewRS232_Expansion"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS232>(false, 2); }},
        {QStringLiteral("TFrame_ViewRS485_None"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS485>(true, 0); }},
        {QStringLiteral("TFrame_ViewRS485_Modbus"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS485>(true, 1); }},
        {QStringLiteral("TFrame_ViewRS485_Expansion"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS485>(true, 2); }},
        {QStringLiteral("TFrame_720RMTTables_K"), [](TShotContext& c) { return Grab720RMTTables(c, 3); }},
        {QStringLiteral("TFrame_720RMTTables_mV"), [](TShotContext& c) { return Grab720RMTTables(c, 0); }},
        {QStringLiteral("TFrame_720RMTTables_UserDefined"), [](TShotContext& c) { return Grab720RMTTables(c, 5); }},
        {QStringLiteral("TFrame_720RMTTables_UserDefinedGreyed"), Grab720RMTTablesWithoutCompensation},
        {QStringLiteral("TForm_720RMTMapping"), Grab720RMTMappingForm},
        {QStringLiteral("TFrame_720RMTMappingsTable"), Grab720RMTMappingsTable},
        {QStringLiteral("TForm_720RMTRotarySetPoint_Analogue"),
         [](TShotContext& c) { return Grab720RMTRotarySetPoint(c, true); }},
        {QStringLiteral("TForm_720RMTRotarySetPoint_Thermocouple"),
         [](TShotContext& c) { return Grab720RMTRotarySetPoint(c, false); }},
        {QStringLiteral("TTheUpdatetimesForm"), GrabUpdateTimesForm},
        {QStringLiteral("TTheUpdatetimesForm_NotSet"), GrabUpdateTimesFormNotSet},
        {QStringLiteral("TTheSensConfig_Form"), GrabSensConfigForm},
        {QStringLiteral("TTheSetPointConfig_Form"), GrabSetPointConfigForm},
        {QStringLiteral("TThePinConfig_Form"), GrabPinConfigForm},
        {QStringLiteral("TThePulsedInputRate_Form"), GrabPulsedInputRateForm},
        {QStringLiteral("TImageEdit_Form"), GrabImageEditForm},
        {QStringLiteral("TForm_RBXConfigure"),
         [](TShotContext&) {
             // The digital module is given 0 for both hardware and scale, here and in the next
             // three shots; those four differ only in the page they pick.
             return GrabRBXConfigure(rbx::ModuleTypeDIO, 0, 0, [](TForm_RBXConfigure& f) { return f.ConnectSheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_DIOCheck"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeDIO, 0, 0, [](TForm_RBXConfigure& f) { return f.DIOCheck.Sheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_PulseInputsSetup"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeDIO, 0, 0, [](TForm_RBXConfigure& f) { return f.DIOSetupSheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_PulsedOutputsSetup"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeDIO, 0, 0, [](TForm_RBXConfigure& f) { return f.PoutSetupSheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_SingleEndedVoltageInput"),
         [](TShotContext&) {
             // The hardware type and the scale are written to all eight channels of the simulator
             // before the window connects. Index 0 picks the first of the input configuration
             // pages.
             return GrabRBXConfigure(rbx::ModuleTypeAIN, rbx::HardwareVoltageSingle, 0x1103,
                                     [](TForm_RBXConfigure& f) { return f.AINConfig[0].Sheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_AINCheck"),
         [](TShotContext&) {
             // The same module settings as in the shot before, so the check page is seen for the
             // configuration that the setup page shows.
             return GrabRBXConfigure(rbx::ModuleTypeAIN, rbx::HardwareVoltageSingle, 0x1103,
                                     [](TForm_RBXConfigure& f) { return f.AINCheck.Sheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_CurrentOutput"),
         [](TShotContext&) {
             // Index 1 is the second of the output configuration pages, as the array counts from
             // 0. The module type has to go with the page: this shot and the next both simulate an
             // output module.
             return GrabRBXConfigure(rbx::ModuleTypeAOT, rbx::HardwareCurrentSingle, 0x0103,
                                     [](TForm_RBXConfigure& f) { return f.AOTConfig[1].Sheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_AOTCheck"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeAOT, rbx::HardwareCurrentSingle, 0x0103,
                                     [](TForm_RBXConfigure& f) { return f.AOTCheck.Sheet; });
         }},
        {QStringLiteral("TForm_RBXPulsedOut"), GrabRBXPulsedOut},
    };
    return dialogs;
}

} // namespace tarvix::test
