// The project unit's answers about its I/O and mappings: lookups of I/O
// points and mapping ends, the I/O numbering of references, the base
// answers of the incoming-mapping hooks, the forwarding to the mapping list,
// the pickers and forms, the unit's branch of the project tree and its two
// reports. The legacy I/O list and mapping list answer what they hold; the
// model classes override what needs the unit's driver library.
#include "project/units/UnitObject.h"

#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

namespace {

// Mapping I/O types of the pulse count's two words.
constexpr int MappingTypePinCount = 6;
constexpr int MappingTypePinCountHigh = 20;

// The output kinds the drivers decode.
QString OutputKindText(int kind)
{
    // A kind outside 1 to 4 gives an empty text, which DescribeIO passes on as no description.
    switch (kind) {
    case 1:
        return QStringLiteral("DOT");
    case 2:
        return QStringLiteral("POT");
    case 3:
        return QStringLiteral("AOT");
    case 4:
        return QStringLiteral("DIO");
    default:
        return {};
    }
}

// "#n" as "#" and n shifted by `step`; other text unchanged.
QString ShiftHashRef(const QString& reference, int step)
{
    // Named references pass through, so only numbered ones are shifted: "#5" with step 1 becomes
    // "#6". A reference with an unreadable number becomes empty rather than keeping its old text.
    if (!IsHashRef(reference))
        return reference;
    const int number = HashRefToAddress(reference);
    return number < 0 ? QString() : AddressToHashRef(number + step);
}

} // namespace

// ---- I/O lookups ----------------------------------------------------------------------------------------

TObjectBasic* TUnit::FindIOByName(const QString& name) const
{
    // A unit without an I/O list answers as if the name were unknown, so callers need just one
    // null test.
    return FInputOutputs ? FInputOutputs->FindIOObjectByName(name) : nullptr;
}

TObjectBasic* TUnit::FindIOByNameAndKind(const QString& name, bool input) const
{
    return FInputOutputs ? FInputOutputs->FindIOObjectByNameAndKind(name, input) : nullptr;
}

TObjectBasic* TUnit::FindPulsedInputCount(int mappingIOType, int number) const
{
    // The type only decides whether there is a count to look for; the lookup uses the number
    // alone. The types of both words therefore lead to the same object.
    if (!FInputOutputs || (mappingIOType != MappingTypePinCount && mappingIOType != MappingTypePinCountHigh))
        return nullptr;
    return FInputOutputs->FindPulseCount(number);
}

int TUnit::IndexOfIOName(const QString& name) const
{
    // -1 means there is no I/O list; otherwise the list's own answer is passed on.
    return FInputOutputs ? FInputOutputs->AddressOfIOName(name) : -1;
}

TObjectBasic* TUnit::GetInputOutput(int) const
{
    return nullptr;
}

TObjectBasic* TUnit::GetInputOutputByKind(int, int) const
{
    return nullptr;
}

QString TUnit::GetOutputName() const
{
    return {};
}

QString TUnit::GetIONameByDirection(int) const
{
    return {};
}

// This base answer accepts no register, whereas IsValidMappingRegister accepts every one and
// leaves its message untouched. A unit class with real registers has to answer both.
bool TUnit::IsValidIORegister(int) const
{
    return false;
}

bool TUnit::IsValidMappingRegister(int, int, bool, QString&) const
{
    return true;
}

bool TUnit::GetMappableRange(int kind, TIOAddressRestrictionRange& range) const
{
    // Unless a class says otherwise, what can be mapped is the same range as the I/O registers
    // themselves.
    return GetIORegisterRange(kind, range);
}

bool TUnit::GetIOAddressAndType(int&, int&, int&, int) const
{
    // False leaves the reference arguments as they were, so callers must not read them. With this
    // answer DescribeIO gives an empty text.
    return false;
}

bool TUnit::GetOutputAddressAndType(int&, int, int, int&) const
{
    return false;
}

// Falls back to the text passed in whenever no caption is found, so a caller can show the result
// directly. A numbered reference is looked up by address, other text by name.
QString TUnit::GetIODisplayName(const QString& ioText) const
{
    if (!FInputOutputs)
        return ioText;
    QString caption;
    if (IsHashRef(ioText)) {
        const int address = HashRefToAddress(ioText);
        if (address >= 0)
            caption = FInputOutputs->GetDisplayCaptionAtAddress(address);
    } else {
        caption = FInputOutputs->GetDisplayCaptionOfName(ioText);
    }
    return caption.isEmpty() ? ioText : caption;
}

QString TUnit::DescribeIO(int, int address, int outputNumber, int, const QList<int>&) const
{
    if (IsType240C())
        return {};
    // A local copy, because the lookup takes the register by reference and may change it.
    int registerIndex = outputNumber;
    int number = 0;
    int kind = 0;
    if (!GetIOAddressAndType(registerIndex, number, kind, address))
        return {};
    const QString text = OutputKindText(kind);
    // Kind 1 with number 3 gives "DOT3"; an unknown kind gives nothing, not a bare number.
    return text.isEmpty() ? text : text + QString::number(number);
}

// ---- I/O numbering of references ------------------------------------------------------------------------

QString TUnit::ToUnitIONumbering(const QString& reference, bool oneBased) const
{
    // Past this test the two numberings differ, so a one-based reference is meant for a unit
    // counting from 0: "#5" becomes "#4". A zero-based "#4" for a unit counting from 1 becomes
    // "#5".
    if (oneBased == IONumbersFromOne())
        return reference;
    return ShiftHashRef(reference, oneBased ? -1 : 1);
}

// The inverse of ToUnitIONumbering, with the steps reversed. Both must change together, or a
// reference converted there and back would drift by one.
QString TUnit::FromUnitIONumbering(const QString& reference, bool oneBased) const
{
    if (oneBased == IONumbersFromOne())
        return reference;
    return ShiftHashRef(reference, oneBased ? 1 : -1);
}

// ---- Incoming mappings ---------------------------------------------------------------------------------------

bool TUnit::IsOutputMapped(const QString&) const
{
    return false;
}

int TUnit::GetRepeaterCount() const
{
    // HasMappingOnPath shapes its repeater list to this length.
    return IsType240C() ? 4 : 5;
}

// ---- Mapping list forwarding ---------------------------------------------------------------------------------

TMapping* TUnit::ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                       const QString& destinationIO, const QString& destinationRef, bool invert)
{
    // The destination unit comes before its I/O in this call, the reverse of the parameter order
    // here. The I/O is converted to the unit's own numbering first; without a mapping list nothing
    // is added and the answer is null.
    return FMaps ? FMaps->AddIOMapping(sourceIOName, repeaters, destinationRef,
                                       ToUnitIONumbering(destinationIO, oneBased), invert)
                 : nullptr;
}

bool TUnit::HasMappingOnPath(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                             const QStringList& repeaterPath) const
{
    if (!FMaps)
        return false;
    // Brings the path to the unit's full repeater count, with "-1" in each unused place. On a 240C
    // a path of two becomes those two and two "-1" entries; anything beyond the count is cut off.
    QStringList repeaters;
    for (int i = 0; i < GetRepeaterCount(); ++i)
        repeaters.append(i < repeaterPath.size() ? repeaterPath.at(i) : QStringLiteral("-1"));
    return FMaps->HasMappingOnRoute(destinationRef, ToUnitIONumbering(destinationIO, oneBased), repeaters);
}

bool TUnit::HasMappingOnRoute(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                              const QStringList& repeaters) const
{
    // Unlike HasMappingOnPath, this hands the repeaters on as they are, so the caller must supply
    // them in the form the mapping list compares.
    return FMaps && FMaps->HasMappingOnRoute(destinationRef, ToUnitIONumbering(destinationIO, oneBased), repeaters);
}

bool TUnit::GetRepeaterPathTo(const QString& destinationRef, QStringList& path) const
{
    // Without a mapping list the answer is false and the path keeps what the caller put in it.
    return FMaps && FMaps->GetRepeaterPathTo(destinationRef, path);
}

// ---- Pickers and forms -----------------------------------------------------------------------------------------

int TUnit::SelectSourceIO(QObject*, int, int&)
{
    // As the base has no picker, SelectSourceIOForControl leaves the control unchanged with this
    // answer.
    return mrCancel;
}

int TUnit::SelectDestinationIO(QObject*, int, int&)
{
    return mrCancel;
}

int TUnit::SelectRegister(QObject*, int, int&)
{
    return mrNone;
}

namespace {

// The start number (when negative, the number in the control, -1 when it
// holds none), through the picker; a number picked goes back into the
// control and is the answer in `start`.
template <class Picker> int PickIntoControl(IPickerEdit& control, int& start, Picker pick)
{
    int number = start >= 0 ? start : TextToIntDef(control.Text().trimmed(), -1);
    const int result = pick(number);
    // Both tests are needed: a picker can confirm while the number is still -1, and that must not
    // be written into the control. The result is returned as it came, so mrOk alone does not prove
    // that a number was stored.
    if (result == mrOk && number >= 0) {
        control.SetText(QString::number(number));
        start = number;
    }
    return result;
}

} // namespace

int TUnit::SelectSourceIOForControl(QObject* owner, IPickerEdit& control, int kind)
{
    // Starting at -1 makes the control's text the starting number. The picked number reaches the
    // caller only through the control.
    int start = -1;
    return PickIntoControl(control, start, [&](int& number) { return SelectSourceIO(owner, kind, number); });
}

int TUnit::ShowUserConfigEntryForm(QObject* owner, int& value, IPickerEdit& control, int kind, int /*count*/)
{
    // Here the caller's value takes part: when it is 0 or more it wins over the control's text,
    // and a confirmed pick updates both.
    return PickIntoControl(control, value, [&](int& number) { return SelectRegister(owner, kind, number); });
}

int TUnit::FillMappingForm(QObject* owner, IDestinationField& field, int kind, int /*count*/)
{
    int start = -1;
    // The field serves as the control itself, so a picked register is written straight into it.
    return PickIntoControl(field, start, [&](int& number) { return SelectRegister(owner, kind, number); });
}

void TUnit::ShowReadInputs()
{
    // The form is optional: when no callback is set, the call does nothing.
    if (const auto& show = UnitFormsSeam().Get().ShowReadInputs)
        show(*this);
}

void TUnit::FillIOListView(IUnitIOListView& view)
{
    if (FInputOutputs)
        FInputOutputs->FillSetpointList(view);
}

int TUnit::EditSelectedIO(IUnitIOListView& view)
{
    // The selection is taken before the view is refilled, so that its first row can be selected
    // and shown again after a confirmed edit.
    const QList<int> selected = view.SelectedRows();
    if (selected.isEmpty() || !FInputOutputs || FInputOutputs->EditSelectedSetpoints(view) != mrOk)
        return mrCancel;
    FillIOListView(view);
    view.SelectAndShow(selected.first());
    return mrCancel;
}

void TUnit::AddUnitDetails(IUnitDetailListView&) {}

bool TUnit::EditUnitDetail(TUnitDetail*)
{
    return false;
}

bool TUnit::IsUnit240GObject(TObjectBasic* object)
{
    // AsUnit may give null for an object that is not a unit, which then answers false.
    const TUnit* unit = AsUnit(object);
    return unit && unit->Is240G();
}

// ---- The project tree ------------------------------------------------------------------------------------------

TTreeNode* TUnit::InsertTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* before, TTreeNode* parent)
{
    // Units shown as a view or kept in the project file get the base class's node. AttachTreeNode
    // and AddTreeChildNodes make the same test, and the three must agree or a unit would get a
    // mixed branch.
    if (GetTreeNodeIsView() || GetDataInProjectXML())
        return TUnitBase::InsertTreeNode(itemOwner, tree, before, parent);
    if (!tree)
        return nullptr;
    // A sibling to insert before takes precedence, and the parent is used only when there is none.
    TTreeNode* node = before ? tree->InsertNodeBefore(before) : tree->AddChildNode(parent);
    tree->SetNodeCaption(node, GetUnitName());
    tree->SetNodeUnit(node, this);
    tree->SetNodeImages(node, HasPlainRadioAddress() ? 19 : 2, 10);
    // The child nodes hang from this node, so it is set up before they are added.
    AddTreeChildNodes(itemOwner, tree, node);
    return node;
}

void TUnit::AttachTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* node)
{
    if (!tree || !node)
        return;
    // The base method is given a node made for it here, whereas InsertTreeNode makes its own child
    // of the same node. Either way the unit ends up one level below.
    if (GetTreeNodeIsView() || GetDataInProjectXML())
        TUnitBase::AttachTreeNode(itemOwner, tree, tree->AddChildNode(node));
    else
        InsertTreeNode(itemOwner, tree, nullptr, node);
}

void TUnit::AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node)
{
    if (GetTreeNodeIsView() || GetDataInProjectXML()) {
        TUnitBase::AddTreeChildNodes(itemOwner, tree, node);
        return;
    }
    if (!tree || !node)
        return;
    // Adds a node under the unit with a caption and one image, and returns it so that a caller can
    // attach the unit or mappings to it.
    const auto child = [&](const QString& caption, int image) {
        TTreeNode* added = tree->AddChildNode(node);
        tree->SetNodeCaption(added, caption);
        tree->SetNodeImages(added, image, -1);
        return added;
    };
    const TUnitTypeCapabilities& c = FCapabilities;
    // The 720R-M units have no section of their own in the settings: their
    // type names tell them.
    const QString typeName = GetStoredTypeName().trimmed();
    // Either spelling of the name matches, whatever its case. The model code is compared exactly,
    // and one of the two matching is enough.
    const auto isType = [&typeName](const char* a, const char* b) {
        return typeName.compare(QLatin1String(a), Qt::CaseInsensitive) == 0 ||
               typeName.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    const bool is720RMR = FModelCode == QLatin1String("720RMR") || isType("720R-MR", "240R-MR");
    const bool is720RMT = FModelCode == QLatin1String("720RMT") || isType("720R-MT", "240R-MT");
    if (!is720RMR) {
        TTreeNode* mappings = child(QStringLiteral("Mappings"), 8);
        tree->SetNodeImages(mappings, 8, 10);
        // The tree gets a plain pointer and the unit keeps ownership, so the node must not be used
        // after the mapping list is gone. The pointer is null when the unit has no mapping list.
        tree->SetNodeMappings(mappings, FMaps.get());
    }
    // A gateway's configuration nodes come from its mapping list, so they are added here, directly
    // after the mappings.
    if (FMaps && FMaps->IsGatewayImage())
        FMaps->AddConfigTreeNodes(itemOwner, tree, node);
    if (!is720RMR && !is720RMT)
        child(QStringLiteral("UpdateTimes"), 3);
    // A 240C gets this node even with no outputs counted, under its own caption. For other units
    // one digital or analogue output is enough; pulsed outputs do not count here.
    if (c.Num_Dio > 0 || c.Num_Dot > 0 || c.Num_Aot > 0 || c.Is240C)
        child(c.Is240C ? QStringLiteral("Comm's Fail Times") : QStringLiteral("Output Reset Times"), 11);
    if (c.Num_Ain > 0 || c.Num_Pin > 0 || c.Batt_COS)
        child(QStringLiteral("Sensitivities"), 4);
    if (c.Num_Pin > 0)
        child(QStringLiteral("Pulsed Inputs"), 6);
    if (c.Num_Pot > 0)
        child(QStringLiteral("Pulsed Outputs"), 7);
    if (c.NumbSetPoints > 0)
        child(QStringLiteral("Setpoints"), 5);
    // Nodes that carry the unit lead back to it from the tree; nodes made by the helper alone have
    // only a caption and images.
    if (c.DinDebounce || c.AinDebounce)
        tree->SetNodeUnit(child(QStringLiteral("Debounce"), 13), this);
    if (is720RMT)
        child(QStringLiteral("Thermocouple"), 16);
    if (HasUnitDetails())
        tree->SetNodeUnit(child(QStringLiteral("Unit Details"), 12), this);
    if (HasPlainRadioAddress()) {
        TTreeNode* serial = child(QStringLiteral("Serial Units"), 17);
        tree->SetNodeUnit(serial, this);
        // Refreshes FChildUnits just before the loop, so the branch shows the units now in the
        // list.
        CollectChildUnits();
        for (TUnit* unit : FChildUnits)
            if (unit->HasVirtualAddress())
                unit->InsertTreeNode(itemOwner, tree, nullptr, serial);
    }
}

// ---- Reports ----------------------------------------------------------------------------------------------------

namespace {

// Three failures end in the same exception: no create function, no report made, or a report that
// cannot prepare itself. The caller therefore gets a report that is ready to fill, and a failed
// one is released on the way out.
std::unique_ptr<IUnitReport> PreparedReport(const std::function<std::unique_ptr<IUnitReport>()>& create,
                                            const QString& failure)
{
    std::unique_ptr<IUnitReport> report = create ? create() : nullptr;
    if (!report || !report->Prepare())
        throw Exception(failure);
    return report;
}

} // namespace

void TUnit::PrintUnitReport()
{
    const std::unique_ptr<IUnitReport> report =
        PreparedReport(UnitFormsSeam().Get().CreateUnitReport, QStringLiteral("Error generating report"));
    const TProject* project = GetProject();
    const QString projectName = project ? project->GetProjectName() : QString();
    report->SetHeading(projectName, GetUnitName());
    report->SetTitle(GetUnitName() + QStringLiteral(" Configuration Report"));
    const TUnitTypeCapabilities& c = FCapabilities;
    report->AddDetailRow(QStringLiteral("Type"), GetTypeName());
    report->AddDetailRow(QStringLiteral("System Address"), QString::number(GetSystemAddress()));
    report->AddDetailRow(QStringLiteral("Unit Address"), FAddresses ? FAddresses->AddressListText() : QString());
    // False matters here: true would rename the unit as a side effect of printing.
    if (HasNoOutputs())
        report->AddDetailRow(QStringLiteral("Secondary Address"), GetSecondaryAddressText(false));
    // From here on a row appears only when the unit type has the feature, so a stored value for a
    // feature it lacks is not printed.
    if (c.DinDebounce)
        report->AddDetailRow(QStringLiteral("Digital Debounce"), FDinDebounce);
    if (c.AinDebounce)
        report->AddDetailRow(QStringLiteral("Analogue Debounce"), FAinDebounce);
    if (c.Number_Tx)
        report->AddDetailRow(QStringLiteral("Number of Tx"), FNumTx);
    if (c.Din_Paralysis)
        report->AddDetailRow(QStringLiteral("Digital Paralysis"), FDinParalysis + QStringLiteral(" sec"));
    if (c.Pin_Paralysis)
        report->AddDetailRow(QStringLiteral("Pulsed Paralysis"), FPinParalysis + QStringLiteral(" sec"));
    if (c.Warm_Time)
        report->AddDetailRow(QStringLiteral("Analogue Warmup Time"), FWarmUpTime + QStringLiteral(" sec"));
    if (c.Sample_Time)
        report->AddDetailRow(QStringLiteral("Analogue Sample Time"), FSampleTime + u' ' + SampleTimeUnitText());
    // Comes after the common rows and before the I/O sections, so a unit class can add its own
    // rows between them.
    AddUnitDetailsToReport(*report);
    // A 240C has its register details under the two headings that other units use for analogue
    // details, and they come from its mapping list. Other units are filled from the I/O list.
    if (IsType240C()) {
        report->SetField(QStringLiteral("AiUpDetails_AlField"), QStringLiteral("I/O Register (Input) Details"));
        report->SetField(QStringLiteral("AoUpDetails_AlField"), QStringLiteral("I/O Register (Output) Details"));
        if (FMaps)
            FMaps->AddToUnitReport(*report);
    } else {
        report->SetField(QStringLiteral("AiUpDetails_AlField"), QStringLiteral("Analogue Input Details"));
        report->SetField(QStringLiteral("AoUpDetails_AlField"), QStringLiteral("Analogue Output Details"));
        if (FInputOutputs)
            FInputOutputs->AddToReport(*report);
    }
    // Shown last, once every section is in; the report is released when the method ends.
    report->Show();
}

void TUnit::PrintMappingReport()
{
    const std::unique_ptr<IUnitReport> report =
        PreparedReport(UnitFormsSeam().Get().CreateMappingReport, QStringLiteral("Error generating Report"));
    const TProject* project = GetProject();
    report->SetHeading(project ? project->GetProjectName() : QString(), GetUnitName());
    report->SetTitle(GetUnitName() + QStringLiteral(" Mapping Configuration Report"));
    // Without a mapping list the report still appears, with heading and title only.
    if (FMaps)
        FMaps->AddToReport(*report);
    report->Show();
}

void TUnit::AddUnitDetailsToReport(IUnitReport&) {}

QString TUnit::SampleTimeUnitText() const
{
    // Follows the sample time in the unit report, so a stored "5" prints as "5 sec".
    return QStringLiteral("sec");
}
