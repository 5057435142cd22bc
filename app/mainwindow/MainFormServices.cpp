/*
 * Connects the seams of the model, the units and the legacy code to the main window's tree, pages
 * and dialogs. RegisterMainFormServices takes the host structures already installed, replaces some
 * of their callbacks and installs the result, so the other answers stay. The adapters and
 * callbacks look up the window or dialog at the time of the call, which lets them be registered
 * before a window exists. ReloadMappings depends on a strict order: usage counts are released for
 * all units, then lists are replaced, then everything is loaded and marked, and the tree is
 * refreshed last.
 */
#include "app/mainwindow/MainFormServices.h"

#include "app/TarvixStartup.h"
#include "app/backup/BackupController.h"
#include "app/dialogs/EditValuesForm.h"
#include "app/dialogs/PasswordForm.h"
#include "app/dialogs/SpinEditForm.h"
#include "app/dialogs/UnitDetailsForm.h"
#include "app/dialogs/UnitIOMultiSelectForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/AddressPickerForm.h"
#include "app/legacy/CompileForm.h"
#include "app/legacy/ImageEditForm.h"
#include "app/legacy/LegacyForms.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/legacy/UnitDetailForm.h"
#include "app/mainwindow/ComPortController.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "app/shell/UnitsToReprogram.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/R720Forms.h"
#include "devices/r720/Unit720RMR.h"
#include "devices/r720/Unit720RMT.h"
#include "devices/units/EditValuesDialog.h"
#include "devices/units/TextDetail.h"
#include "devices/units/UnitAddressLabels.h"
#include "devices/units/UnitDetails.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/text/VersionInfo.h"
#include "gateways/fieldbus/DebugSocketSettings.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Maps.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitN8Class.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitHooks.h"
#include "project/units/UnitObject.h"
#include "views/ViewsServices.h"
#include "views/commslog/TheCommsForm.h"
#include "views/n8/BroadcastUnitSelectorForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>

namespace {

// The labels of the unit page of whichever main window exists, once the
// page is made.
class TMainFormAddressLabels : public IUnitAddressLabels
{
public:
    void ShowUnitAddress(const QString& address) override
    {
        if (TUnitPage* page = UnitPage())
            page->UnitAddress_Label->setText(address);
    }
    void ShowSecondaryAddress(const QString& address) override
    {
        if (TUnitPage* page = UnitPage())
            page->SecAddrVal_Label->setText(address);
    }

private:
    static TUnitPage* UnitPage()
    {
        TTheMainForm* form = TheMainForm();
        // Gives nullptr without a window, without a page host or when the page is of another
        // class; both callers then drop the address.
        return form && form->Pages ? qobject_cast<TUnitPage*>(form->Pages->MadePageOfKind(NodeKinds::Unit)) : nullptr;
    }
};

// The main window's dialogs the units open. Members other issues answer
// keep the cancelling behaviour until then.
class TMainFormUnitDialogs : public IUnitDialogs
{
public:
    bool PickUnitAddress(TUnit* unit, int mode, int count, bool newUnit, int& address) override
    {
        return PickUnitAddressWithPicker(unit, mode, count, newUnit, address);
    }
    bool InputNumber(const QString& title, const QString& prompt, int& value, int minimum, int maximum) override
    {
        // The value is passed twice, and the limits go over as maximum then minimum, the reverse
        // of this method's own order. Swapping them would still compile, as both are int.
        return EditIntegerWithSpinEdit(TheMainForm(), title, prompt, value, value, maximum, minimum);
    }
    bool CloseCommsMonitorForDelete() override { return CloseCommsMonitor(true); }
    int ShowBroadcastUnitSelector(QObject* owner, TUnitBase* unit) override
    {
        // The owner may be null or no widget at all; the main window is then the parent. For a
        // widget inside a page its top-level window is taken, so the dialog belongs to the whole
        // window.
        QWidget* parent = qobject_cast<QWidget*>(owner);
        TForm_ViewUnitBroadcastUnitSelector form(parent ? parent->window() : TheMainForm(), unit);
        return form.ShowModal();
    }
    bool ChooseUnitType(QString& typeName) override { return ::ChooseUnitType(typeName); }
};

// The unit detail dialog, made on first use (it may be freed and made again
// while the services stay).
class TMainFormUnitDetailForm : public IUnitDetailForm
{
public:
    void SetTextLayout() override { Form().SetTextLayout(); }
    void SetCheckBoxLayout() override { Form().SetCheckBoxLayout(); }
    void SetPeriodLayout() override { Form().SetPeriodLayout(); }
    void SetUnitLabel(const QString& text) override { Form().SetUnitLabel(text); }
    void SetParamLabel(const QString& text) override { Form().SetParamLabel(text); }
    void SetValueText(const QString& text) override { Form().SetValueText(text); }
    QString GetValueText() const override { return Form().GetValueText(); }
    void SetRangeLabels(const QString& minimum, const QString& maximum) override
    {
        Form().SetRangeLabels(minimum, maximum);
    }
    void SetUnitsLabel(const QString& text) override { Form().SetUnitsLabel(text); }
    void SetCheckBox(bool checked, const QString& caption) override { Form().SetCheckBox(checked, caption); }
    bool GetCheckBox() const override { return Form().GetCheckBox(); }
    // The period goes in as one count of hundredths but comes back from GetPeriod split into days,
    // hours, minutes and seconds, so a caller has to convert between the two.
    void SetPeriod(quint32 hundredths, bool disableAllowed) override { Form().SetPeriod(hundredths, disableAllowed); }
    void GetPeriod(int& days, int& hours, int& minutes, double& seconds, bool& disabled) const override
    {
        Form().GetPeriod(days, hours, minutes, seconds, disabled);
    }
    void SetCurrentDetail(TUnitDetail* detail, TUnit* unit) override { Form().SetCurrentDetail(detail, unit); }
    int ShowModal() override { return Form().ShowModal(); }

private:
    // The pointer is dereferenced untested, so the accessor has to deliver a dialog. The reference
    // must not be stored, as it would dangle once the dialog is freed.
    static TForm_UnitDetail& Form() { return *TheUnitDetail_Form(); }
};

// The two-value dialog of the 720R-MT's post-linearisation editor.
class TMainFormEditValues : public IEditValuesDialog
{
public:
    bool Run(const TEditValuesRequest& request, QString& value1, QString& value2) override
    {
        return RunEditValuesDialog(*TheEditValues_Form(), request, value1, value2);
    }
};

} // namespace

bool PickUnitAddressWithPicker(TUnit* unit, int mode, int count, bool newUnit, int& address)
{
    // The form comes from a shared accessor, so mode, unit, count and the new-unit flag are all
    // set before it is shown; one left out could keep its value from an earlier use. The caller's
    // address is written only on OK with an address of 0 or more; a negative one counts as a
    // cancel.
    TAddressPicker_Form* form = TheAddressPicker_Form();
    form->SetMode(mode);
    form->Unit = unit;
    form->AddressCount = count;
    form->NewUnit = newUnit;
    if (form->ShowModal() != mrOk || form->Address < 0)
        return false;
    address = form->Address;
    return true;
}

int SelectUnitOutputs(TUnit& unit, int count, TInputOutput*& first, int& number)
{
    TForm_UnitIOMultiSelect* form = TheUnitIOMultiSelect_Form();
    // The two ways of presetting the form exclude each other, and a null first output selects the
    // second.
    if (first)
        form->InitWithFirstOutput(&unit, first, count);
    else
        form->InitWithoutFirstOutput(&unit, count);
    const int result = form->ShowModal();
    // On any other result the caller's output and number keep what they held before, so they must
    // not be read as a choice.
    if (result == mrOk) {
        first = form->FirstOutput;
        number = form->FirstAddress;
    }
    return result;
}

TProject* MainFormProject()
{
    TTheMainForm* form = TheMainForm();
    return form && form->Session ? form->Session->Project() : nullptr;
}

void MarkProjectChanged()
{
    if (TProject* project = MainFormProject())
        project->SetBackedUp(false);
}

bool ChooseUnitType(QString& typeName)
{
    // Cleared before anything can fail, so a cancel or an empty type list leaves no earlier text
    // behind for a caller that ignores the result.
    typeName.clear();
    TTheUnitType_Form* form = TheUnitType_Form();
    // Reset on each use because the form is shared and another user of it may have set the flag.
    form->ProtocolOnly = false;
    // When the list cannot be filled the dialog is not shown, and the caller sees the same result
    // as for a cancel.
    if (!form->FillUnitTypes(QString(), TTheUnitType_Form::RadioList))
        return false;
    if (form->ShowModal() != mrOk)
        return false;
    typeName = form->GetUnitType();
    return true;
}

void SetSocketIPAddress(TEthernetConfig& image, bool takePage)
{
    // The page has to be read before the image is saved, and both come before the address is
    // fetched below, or the socket would get the address from before the user's edit. The saving
    // does not depend on the socket: without one the image is still written.
    if (takePage) {
        image.ReadSettingsPage();
        image.SaveToFile();
    }
    IDebugSocketSettings* socket = DebugSocketSettingsSeam().Get();
    if (!socket)
        return;
    // The address has to reach the settings first, because the next call applies what they hold at
    // that moment.
    socket->ShowIPAddress(image.GetIPAddress());
    socket->ApplySocketSettings();
}

void RebuildAfterConfigurationRead()
{
    TTheMainForm* form = TheMainForm();
    if (!form || !form->Tree)
        return;
    TTreeController& tree = *form->Tree;
    // Leaving the selected node (the gateway's settings) for its parent,
    // the unit's node; a page the user left untouched writes nothing back.
    if (!tree.SelectParentNode() || tree.NodeKind(tree.Selected()) != TTreeController::UnitKind)
        return;
    TUnit* unit = tree.SelectedUnit();
    if (!unit)
        return;
    // As after a read over the serial link: the mappings' unit references,
    // then the unit's nodes and the shown page from what was read.
    unit->ResolveMappingRefs();
    // The page is refreshed only when the nodes were really made again.
    if (tree.RebuildUnitChildNodes(unit))
        tree.RefreshSelectedPage();
}

namespace {
int mappingsReloads = 0;
}

int MappingsReloadCount()
{
    return mappingsReloads;
}

void ReloadMappings()
{
    TUnits* units = TUnits::AsUnits(TheUnitList());
    if (!units)
        return;
    // Raised once per reload, however many units there are, and before the first list is touched.
    // A caller that finds the number unchanged knows that its list and mapping pointers were not
    // replaced here. Without a unit list the number stays as it is.
    ++mappingsReloads;
    // The pointer turns null by itself if the window is destroyed during the reload, which is why
    // each later step tests it again.
    QPointer<TTheMainForm> form(TheMainForm());
    // What the lists and the units' images count and mark at other units is
    // let go first: the load below counts it again as the project's load
    // does, once.
    for (TUnit* unit : units->Units()) {
        ReleaseMappingListUsage(*unit);
        // The load reads every unit's images again, and an N8 unit marks its
        // mappings' registers at their destinations again with them; its
        // legacy write mappings and a 720R-MT's single-register mappings
        // count their outputs again once all is loaded.
        if (TUnitN8Class* n8 = TUnitN8Class::AsUnitN8Class(unit))
            n8->UnlinkMappings();
        // Both the class and the image are tested, as a 720R-MT unit may have no block maps yet.
        if (const auto* r720 = dynamic_cast<const TUnit720RMT*>(unit))
            if (TBlockMaps720RMT* image = r720->GetBlockMaps())
                image->ReleaseAllDestinationRefs();
    }
    for (TUnit* unit : units->Units()) {
        // Units without a mapping list are passed over and do not get one.
        if (!unit->GetMaps())
            continue;
        // The unit's setting-group nodes, and the pages that last showed
        // them, let go of the old list and its images before they are freed;
        // then the nodes are made again for the new list.
        TTreeNode* unitNode = form && form->Tree ? form->Tree->ClearUnitChildNodes(unit) : nullptr;
        unit->RecreateMaps();
        if (unitNode && form && form->Tree)
            form->Tree->AddUnitChildNodes(unit, unitNode);
    }
    if (form)
        form->setEnabled(false);
    // Made right after the window is disabled, so it is enabled again on every way out, an
    // exception from the load included. Enabling it by a plain last line would leave the window
    // dead after such a failure.
    const auto enable = qScopeGuard([form] {
        if (form)
            form->setEnabled(true);
    });
    // The outputs are marked after all lists are loaded, since a mapping not loaded yet could not
    // mark anything. The worker works on the units alone; the tree is touched only after it.
    TheProgress().RunWorker([units] {
        units->LoadAllMappings();
        units->MarkMappedOutputs();
    });
    TheProgress().CloseIfShowing();
    // The page of the selection shows the reloaded mappings.
    if (form && form->Tree)
        form->Tree->RefreshSelectedPage();
}

T240cHost MainForm240cHost()
{
    // Looks the tree up afresh for each use, so callbacks kept across the closing of the window
    // get nullptr and not an old tree.
    const auto tree = []() -> TTreeController* {
        TTheMainForm* form = TheMainForm();
        return form ? form->Tree : nullptr;
    };
    T240cHost host;
    host.SelectedNode = [tree]() -> TTreeNode* { return tree() ? tree()->Selected() : nullptr; };
    // A key is remembered and not the node, because a mapping reload frees nodes and makes them
    // again. The finder turns the key into whatever node has it later. Without a tree the finder
    // itself is empty, so it must be tested before it is called.
    host.RememberSelectedNode = [tree]() -> T240cHost::TNodeFinder {
        if (!tree())
            return {};
        const TTreeNodeKey key = tree()->TreeModel()->KeyOf(tree()->Selected());
        return [tree, key]() -> TTreeNode* { return tree() ? tree()->TreeModel()->NodeOfKey(key) : nullptr; };
    };
    host.SelectNode = [tree](TTreeNode* node) {
        if (tree())
            tree()->SelectNode(node);
    };
    host.UnitNode = [tree](TUnit* unit) -> TTreeNode* { return tree() ? tree()->FindNodeOfUnit(unit) : nullptr; };
    host.AddChildNode = [tree](TTreeNode* parent, const QString& caption, int image, int selectedImage,
                               TMaps240c* data) -> TTreeNode* {
        // A null parent is refused here, so a missing unit node does not lead to a node in the
        // wrong place.
        if (!tree() || !parent)
            return nullptr;
        TProjectTreeModel* model = tree()->TreeModel();
        TTreeNode* node = model->AddChildNode(parent);
        model->SetNodeCaption(node, caption);
        model->SetNodeImages(node, image, selectedImage);
        // Ties the node to its list; NodeShowsList below recognises the node by this pointer.
        model->SetNodeMappings(node, data);
        return node;
    };
    host.NodeShowsList = [](TTreeNode* node, TMaps240c* data) {
        // The list is converted to the interface the node hands out, so that both sides of the
        // comparison point to the same base. A null node or null list never matches.
        return node && data && node->GetMappings() == static_cast<IUnitMapList*>(data);
    };
    host.DeleteNode = [tree](TTreeNode* node) {
        if (tree())
            tree()->DeleteNode(node);
    };
    host.RefreshNode = [tree](TTreeNode* node) {
        if (tree())
            tree()->RefreshNode(node);
    };
    host.ReloadMappings = [] { ReloadMappings(); };
    host.RefreshUnitView = [tree](TUnit* unit) {
        if (tree() && tree()->RebuildUnitChildNodes(unit))
            tree()->RefreshSelectedPage();
    };
    return host;
}

void RegisterMainFormServices(TServiceScope& services)
{
    // The main window adds its reload to what the host already answers.
    TProjectHost host = ProjectHostSeam().Get();
    host.ReloadMappings = [] { ReloadMappings(); };
    // The window's port; without a window, what answered before.
    host.GetCommPort = [previous = host.GetCommPort] {
        TTheMainForm* form = TheMainForm();
        if (form && form->ComPorts)
            return form->ComPorts->GetComPort();
        return previous ? previous() : 0;
    };
    host.GetProgramVersionText = [] { return GetProgramVersionText(); };
    // Read at the time of the call, because the application settings can change product string,
    // brand and title after this registration.
    host.GetProductString = [] { return ProgramValues().ProductString; };
    host.GetBrandWord = [] { return ProgramValues().BrandText; };
    host.GetApplicationTitle = [] { return ProgramValues().ApplicationTitle; };
    host.VerifyPassword = [](TPasswordConfig& password) { return ThePasswordForm()->VerifyProjectPassword(password); };
    host.BackupProject = [](const QString& folder, const QString& startFolder, const QString& fileName) {
        TTheMainForm* form = TheMainForm();
        // Without a window or its backup controller the answer is false, the same as for a backup
        // that failed.
        return form && form->Backups && form->Backups->BackupFolderToZip(folder, startFolder, fileName);
    };
    host.AddCompileLine = [](const QString& text) { TheCompile_Form()->AddLine(text); };
    host.AddCompileError = [](const QString& text) { TheCompile_Form()->AddError(text); };
    // A dialog not made yet has never compiled.
    host.ClearCompiledFlag = [] {
        if (TTheCompile_Form* form = ExistingCompile_Form())
            form->ClearCompiled();
    };
    host.ReloadProject = [](const std::function<bool()>& whileClosed) {
        TTheMainForm* form = TheMainForm();
        // Without a window or its project controller the result is false and the given function is
        // not run, so work that must be done while the project is closed has then not happened.
        return form && form->Projects && form->Projects->ReloadProject(whileClosed);
    };
    services.Install(ProjectHostSeam(), host);
    // The Communications Log shows the project's port, the one the status
    // bar names.
    services.Install(CommsLogProjectPortSeam(), TCommsLogProjectPort([] { return ProjectHost().GetCommPort(); }));
    services.Install(TCustomDB::MarkProjectChangedSeam(), std::function<void()>([] { MarkProjectChanged(); }));
    services.Install(UnitDialogsSeam(), static_cast<IUnitDialogs*>(&services.Make<TMainFormUnitDialogs>()));
    services.Install(UnitDetailsDialogSeam(), TUnitDetailsDialog([](TUnit& unit, TTextDetail& detail) {
                         return TheUnitDetails_Form()->EditDetail(unit, detail);
                     }));
    services.Install(EditValuesDialogSeam(), static_cast<IEditValuesDialog*>(&services.Make<TMainFormEditValues>()));
    // Only the output selection is replaced in the forms already installed; starting from an empty
    // structure would drop the others.
    T720RMForms r720 = R720FormsSeam().Get();
    r720.SelectOutputs = [](TUnit720RMR& unit, int count, TInputOutput*& first, int& number) {
        return SelectUnitOutputs(unit, count, first, number);
    };
    services.Install(R720FormsSeam(), r720);
    // The short beep that ends a run on a unit.
    TUnitForms unitForms = UnitFormsSeam().Get();
    // Both numbers are ignored, since QApplication::beep() takes neither a pitch nor a length.
    unitForms.Beep = [](int, int) { QApplication::beep(); };
    services.Install(UnitFormsSeam(), unitForms);
    services.Install(T240cHostSeam(), MainForm240cHost());
    services.Install(UnitDetailFormSeam(), static_cast<IUnitDetailForm*>(&services.Make<TMainFormUnitDetailForm>()));
    services.Install(ImageRegisterEditorSeam(), TImageRegisterEditor(&EditImageRegister));
    services.Install(ConfigurationLoadedSeam(), TConfigurationLoaded([] { RebuildAfterConfigurationRead(); }));
    services.Install(UnitAddressLabelsSeam(),
                     static_cast<IUnitAddressLabels*>(&services.Make<TMainFormAddressLabels>()));
    // What the legacy model asks of the main window: the units to
    // reprogram, the mappings page's list and the set-point dialog.
    TLegacyHost legacy = LegacyHostSeam().Get();
    legacy.AddUnitsToReprogram = [](const TUnit* unit, const TUnit* other) { AddUnitsToReprogramOf(unit, other); };
    legacy.MainMappingListView = []() -> ILegacyListView* {
        TTheMainForm* form = TheMainForm();
        // The list is given only while the mappings page is the one shown. A mappings page that
        // was made but is not current gives nullptr, which the legacy code must expect.
        auto* page = form && form->Pages && form->Pages->CurrentKind() == NodeKinds::Mappings
                         ? qobject_cast<TMappingsPage*>(form->Pages->CurrentPage())
                         : nullptr;
        return page ? page->ListModel() : nullptr;
    };
    legacy.EditSetpoint = [](TSetpoint& setpoint, bool multiple) { return EditSetpointDialog(setpoint, multiple); };
    services.Install(LegacyHostSeam(), legacy);
    // The same helper also serves the legacy host above, so both kinds of unit end up in one list.
    services.Install(AddUnitsToReprogramSeam(),
                     TAddUnitsToReprogram([](TUnit* unit, TUnit* other) { AddUnitsToReprogramOf(unit, other); }));
}
