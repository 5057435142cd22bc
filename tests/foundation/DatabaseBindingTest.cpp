// Model objects, fields and lists bound to elements of the project database
// XML: binding, loading, saving and deleting, the ID-or-value rule, item
// elements and items linked by ID.
#include "foundation/objects/ObjectListBase.h"

#include "ObjectTestSupport.h"
#include "QtPrinters.h"
#include "common/ScriptedPrompt.h"

#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using tarvix::test::Raw;
using tarvix::test::TCountingDocument;
using tarvix::test::TestPrompt;
using tarvix::test::TRecordingView;

// Appends copies of the elements of an XML fragment under `element`.
void AppendParsed(pugi::xml_node element, const std::string& fragment)
{
    // The wrapper element <x> gives the fragment the single root that an XML document needs, so a
    // fragment may hold several elements side by side. An empty fragment parses as <x></x>, the
    // loop finds no children and nothing is appended.
    pugi::xml_document source;
    source.load_string(("<x>" + fragment + "</x>").c_str());
    // append_copy makes deep copies that belong to the target's document, so the parsed source may
    // be destroyed when the function returns.
    for (pugi::xml_node child : source.document_element().children())
        element.append_copy(child);
}

// A unit-like object that keeps its fields through its field list.
class TFieldListUnit : public TObjectBase
{
public:
    // The order of the Add calls is the order in which the field list creates missing elements, so
    // the expected XML texts in the tests depend on it. The third argument of SetRange is the
    // default, which ResetToDefault then makes the current value. Changing a range or default here
    // changes the numbers the tests expect: an Address of 900, for example, loads as 5.
    explicit TFieldListUnit(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        SetDatabaseElementName(QStringLiteral("Unit"));
        Name = Add<TFieldString>("Name", "Name");
        Address = Add<TFieldInteger>("Address", "Address");
        Address->SetRange(1, 127, 5);
        Address->ResetToDefault();
        Gain = Add<TFieldDouble>("Gain", "Gain");
        Gain->SetRange(0, 10, 1.5);
        Gain->ResetToDefault();
        Enabled = Add<TFieldBoolean>("Enabled", "Enabled");
        Enabled->SetDefault(true);
        Enabled->ResetToDefault();
        Host = Add<TFieldIntegerHashID>("Host", "Host");
        // The second element name gives this field two places to be stored: a named reference such
        // as "UNIT7" goes to <HostID>, a number such as "#12" goes to <Host> as 12. The value -1
        // is inside the range and serves as the default for no reference.
        Host->SetIDElementName(QStringLiteral("HostID"));
        Host->SetRange(-1, 127, -1);
        Host->ResetToDefault();
        Mask = Add<TFieldIPAddressMask>("Mask", "Mask");
        // The two steps put the element at Network/Port[name="LAN"]/Mask below the unit's element
        // instead of directly in it. Loading creates the missing steps together with the empty
        // <Mask/>.
        Mask->AddDatabaseParentNodeDesc(QStringLiteral("Network"));
        Mask->AddDatabaseParentNodeDesc(QStringLiteral("Port"), QStringLiteral("name"), QStringLiteral("LAN"));
        Hidden = Add<TFieldString>("Hidden", "Hidden");
        // With this switch off, a load leaves the field's value alone and neither a load nor a
        // save makes an element for it.
        Hidden->SetInDatabase(false);
    }

    // Two bindings are made to the same node: the base class notes it for the unit itself, and the
    // field list gets it as the parent of the field elements. LoadFromDatabase and SaveToDatabase
    // pass no node on, so they rely on the list having been bound here.
    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override
    {
        TObjectBase::BindDatabaseNode(document, node);
        GetFieldList()->BindDatabaseNode(document, node);
    }
    void LoadFromDatabase(bool deep) override { GetFieldList()->LoadFromDatabase(deep); }
    void SaveToDatabase(bool deep) override { GetFieldList()->SaveToDatabase(deep); }

    TFieldString* Name;
    TFieldInteger* Address;
    TFieldDouble* Gain;
    TFieldBoolean* Enabled;
    TFieldIntegerHashID* Host;
    TFieldIPAddressMask* Mask;
    TFieldString* Hidden;

private:
    // Creates a field, names its element and puts it in the field list, in that order, and returns
    // the pointer for the member. The members are plain pointers that this class never deletes.
    template <class T> T* Add(const char* name, const char* element)
    {
        T* field = NewField<T>(QString::fromLatin1(name));
        field->SetDatabaseElementName(QString::fromLatin1(element));
        GetFieldList()->AddField(field);
        return field;
    }
};

// An object that keeps each field as a direct child through the per-field
// helpers.
class TPerFieldObject : public TObjectBase
{
public:
    // These fields are not put in the field list, so nothing handles them as a group. A field
    // added here must also get its own line in BindDatabaseNode, LoadFromDatabase and
    // SaveToDatabase, or it stays out of the database.
    explicit TPerFieldObject(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        Text = NewField<TFieldString>("Text");
        Text->SetDatabaseElementName("Text");
        Count = NewField<TFieldInteger>("Count");
        Count->SetDatabaseElementName("Count");
        Count->SetRange(0, 100, 10);
        Count->ResetToDefault();
        Ratio = NewField<TFieldDouble>("Ratio");
        Ratio->SetDatabaseElementName("Ratio");
        Ratio->SetRange(-1, 1, 0.5);
        Ratio->ResetToDefault();
        Flag = NewField<TFieldBoolean>("Flag");
        Flag->SetDatabaseElementName("Flag");
        Server = NewField<TFieldIPAddressID>("Server");
        Server->SetDatabaseElementName("Server");
        Server->SetIDElementName("ServerID");
    }

    // The base class decides whether the document and node are acceptable. The check after it
    // stops the field helpers from working on a missing document or node.
    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override
    {
        TObjectBase::BindDatabaseNode(document, node);
        if (!IsDatabaseBound())
            return;
        BindStringField(document, node, Text);
        BindIntegerField(document, node, Count);
        BindDoubleField(document, node, Ratio);
        BindBooleanField(document, node, Flag);
        BindIPAddressIDField(document, node, Server);
    }
    void LoadFromDatabase(bool) override
    {
        ReadStringField(Text);
        // The special value -1 lies outside the range 0 to 100, so an ordinary ranged read would
        // turn it into the default 10. This read lets -1 through and also takes an empty text as
        // -1, while -7 still gives 10.
        ReadIntegerFieldWithSpecial(Count, -1);
        ReadDoubleField(Ratio);
        ReadBooleanField(Flag);
        ReadIPAddressIDField(Server);
    }
    void SaveToDatabase(bool deep) override
    {
        WriteStringField(Text);
        // The counterpart of the special read: a negative count is stored as an empty text, which
        // loads as -1 again. The two lines have to change together or the value no longer survives
        // a save and a load.
        WriteIntegerFieldOrBlank(Count, Count->GetValue() < 0);
        WriteDoubleField(Ratio);
        WriteBooleanField(Flag);
        WriteIPAddressIDField(Server);
        // A deep save changes the document in memory and leaves writing the file to whoever
        // started it, so that saving many objects does not write the file once per object. A
        // shallow save writes the file itself.
        if (!deep)
            SaveDocumentFile(GetDocument());
    }

    TFieldString* Text;
    TFieldInteger* Count;
    TFieldDouble* Ratio;
    TFieldBoolean* Flag;
    TFieldIPAddressID* Server;
};

// A list that keeps its items as "tr" elements.
class TUnitList : public TObjectListBase
{
public:
    // The item class is the factory with which a load makes one new object per element; without it
    // the list would not know what to create for a "tr". The limit of 100 is well above the row
    // counts used in the tests.
    explicit TUnitList(IObjectInterface* owner = nullptr) : TObjectListBase(owner)
    {
        SetItemClass(&MakeObjectOfClass<TFieldListUnit>);
        SetMaxCount(100);
    }
    // A shallow load does nothing here, so the items already in the list stay. A deep load
    // replaces them with new items read from the elements.
    void LoadFromDatabase(bool deep) override
    {
        if (IsDatabaseBound() && deep)
            LoadItemsFromElements(true, QStringLiteral("tr"));
    }
    // The two modes do separate work: a deep save brings the "tr" elements in line with the items
    // but writes no file, and a shallow save writes the file without touching the elements. An
    // unbound list does neither, as it has no document to work on.
    void SaveToDatabase(bool deep) override
    {
        if (!IsDatabaseBound())
            return;
        if (deep)
            RewriteItemElements(true, QStringLiteral("tr"));
        else
            SaveDocumentFile(GetDocument());
    }
    // The cast is unchecked, so it holds only while the list contains nothing but TFieldListUnit
    // items.
    TFieldListUnit* Unit(int index) const { return static_cast<TFieldListUnit*>(GetItem(index)); }
};

// An I/O point: linked to its element by type name and ID.
class TIOPoint : public TObjectBase
{
public:
    // The name doubles as the ID: linking compares it with the ID attribute of the elements, and a
    // point without an element gets a new one carrying this name.
    explicit TIOPoint(IObjectInterface* owner = nullptr, const QString& name = QString()) : TObjectBase(owner)
    {
        AssignName(name);
    }
    // Linking by ID needs a type name to know which elements to look at. An item whose class gives
    // none, such as a plain TObjectBase, is passed over.
    QString GetElementTypeName() const override { return QStringLiteral("IO"); }
};

class TIOList : public TObjectListBase
{
public:
    using TObjectListBase::TObjectListBase;
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards. The
    // list owns the point from then on, so the returned pointer is valid only as long as the list
    // keeps that item.
    TIOPoint* AddPoint(const QString& name)
    {
        auto point = std::make_unique<TIOPoint>(this, name);
        TIOPoint* raw = point.get();
        Add(std::move(point));
        return raw;
    }
};

// Three address fields in a field list.
class TAddressFields : public TObjectBase
{
public:
    TAddressFields()
    {
        Address = Add<TFieldIPAddress>("IP");
        Address->SetDefault(0x0A010101);
        Mask = Add<TFieldIPAddressMask>("Mask");
        Gateway = Add<TFieldIPAddressID>("Gw");
        Gateway->SetIDElementName(QStringLiteral("GwID"));
        // The element type is spelled out because the three pointers have different types; the
        // list needs the common base to hold them.
        for (TFieldIPAddress* field : std::initializer_list<TFieldIPAddress*>{Address, Mask, Gateway})
            field->SetValue(0x01020304);
    }
    TFieldIPAddress* Address;
    TFieldIPAddressMask* Mask;
    TFieldIPAddressID* Gateway;

private:
    template <class T> T* Add(const char* name)
    {
        T* field = NewField<T>(QString::fromLatin1(name));
        field->SetDatabaseElementName(QString::fromLatin1(name));
        GetFieldList()->AddField(field);
        return field;
    }
};

TEST(DatabaseBinding, ObjectBindsUnderItsParentPath)
{
    TCountingDocument doc;
    TFieldListUnit unit;
    unit.AddDatabaseParentNodeDesc("Units");
    unit.AddDatabaseParentNodeDesc("Group", "name", "North");
    // Without a document the call must leave the unit unbound, even though the parent node passed
    // with it is a real one.
    unit.BindDatabaseElement(nullptr, doc.DocumentElement());
    EXPECT_FALSE(unit.IsDatabaseBound());

    // None of the path exists yet, so binding creates it step by step: <Units>, then <Group> with
    // its name attribute, then the unit's own <Unit>.
    unit.BindDatabaseElement(&doc, doc.DocumentElement());
    ASSERT_TRUE(unit.IsDatabaseBound());
    EXPECT_EQ(Raw(doc.DocumentElement()), "<Root><Units><Group name=\"North\"><Unit/></Group></Units></Root>");

    // Binding again finds the same elements (the own element ignoring case,
    // path steps exactly).
    unit.GetDatabaseNode().set_name("UNIT");
    TFieldListUnit again;
    again.SetDatabaseParentPath(unit.GetDatabaseParentPath());
    again.BindDatabaseElement(&doc, doc.DocumentElement());
    EXPECT_EQ(again.GetDatabaseNode(), unit.GetDatabaseNode());

    // Deleting takes away the unit's own element and leaves the parent path standing, since other
    // objects may live under the same group. The unit keeps its document pointer but no longer
    // counts as bound. The second unit's handle goes stale here, so nothing below reads it.
    unit.DeleteDatabaseNode();
    EXPECT_FALSE(unit.IsDatabaseBound());
    EXPECT_EQ(unit.GetDocument(), &doc);
    EXPECT_EQ(Raw(doc.DocumentElement()), "<Root><Units><Group name=\"North\"/></Units></Root>");
    unit.DeleteDatabaseNode(); // already gone: harmless
}

TEST(DatabaseBinding, FieldListLoadCreatesMissingElementsWithDefaults)
{
    TCountingDocument doc;
    pugi::xml_node element = doc.DocumentElement().append_child("Unit");
    element.append_child("Name").text().set("Pump");
    element.append_child("Address").text().set("900"); // out of range
    element.append_child("Gain").text().set("abc");    // unreadable float
    TFieldListUnit unit;
    // The starting values all differ from both the stored texts and the defaults. After the load,
    // a field still holding its starting value would show that the load skipped it, which is right
    // for Hidden alone.
    unit.Name->SetValue("old");
    unit.Address->SetValue(50);
    unit.Gain->SetValue(7);
    unit.Enabled->SetValue(false);
    unit.Hidden->SetValue("kept");
    unit.BindDatabaseNode(&doc, element);
    unit.LoadFromDatabase(true);

    EXPECT_EQ(unit.Name->GetValue(), "Pump");
    EXPECT_EQ(unit.Address->GetValue(), 5);
    EXPECT_EQ(unit.Gain->GetValue(), 1.5);
    EXPECT_TRUE(unit.Enabled->GetValue()); // created empty: the default
    EXPECT_EQ(unit.Host->GetValue(), -1);
    EXPECT_EQ(unit.Mask->GetValue(), 0xFFFFFF00u);
    EXPECT_EQ(unit.Hidden->GetValue(), "kept");
    // A field that took its value from the document counts as saved, because the two agree.
    EXPECT_TRUE(unit.Name->GetSaved());
    EXPECT_EQ(doc.Saves, 0);
    // Loading repairs the values in memory but not the texts: 900 and abc are still in the
    // document. Missing elements are created empty for Enabled and Mask. Host gets none, because a
    // field with an ID element creates nothing on load, and Hidden is not in the database.
    EXPECT_EQ(Raw(element), "<Unit><Name>Pump</Name><Address>900</Address><Gain>abc</Gain><Enabled/>"
                            "<Network><Port name=\"LAN\"><Mask/></Port></Network></Unit>");

    unit.SaveToDatabase(true);
    EXPECT_EQ(doc.Saves, 0);
    // The save writes what the fields now hold, so the refused 900 becomes 5 and abc becomes 1.5.
    // <Host> is created at this point and lands at the end, behind the elements the load had
    // already made.
    EXPECT_EQ(Raw(element), "<Unit><Name>Pump</Name><Address>5</Address><Gain>1.5</Gain><Enabled>1</Enabled>"
                            "<Network><Port name=\"LAN\"><Mask>255.255.255.0</Mask></Port></Network>"
                            "<Host>-1</Host></Unit>");
    // A single change saves the file.
    unit.SaveToDatabase(false);
    EXPECT_EQ(doc.Saves, 1);
}

// The address fields of a field list: a stored text the field refuses gives
// its default (and leaves it unsaved), as loading each field and resetting
// it when the load raises does; the ID field still reads its ID element.
TEST(DatabaseBinding, FieldListLoadGivesRefusedAddressesTheirDefaults)
{
    // The fragments run from missing and empty elements through readable addresses, padded digits
    // and blanks, and texts that are no addresses, to names in another case. The last but one has
    // both the ID element and the value element of the gateway.
    const char* const fragments[] = {
        "",
        "<IP/><Mask/><Gw/>",
        "<IP>10.0.0.9</IP><Mask>255.255.0.0</Mask><Gw>10.0.0.1</Gw>",
        "<IP>010.0.0.09</IP><Mask> 255.255.0.0</Mask><Gw>10.0.0.1 </Gw>",
        "<IP>not an address</IP><Mask>256.0.0.0</Mask><Gw>1.2.3</Gw>",
        "<IP><!--c-->10.0.0.9</IP><Mask>1.2.3.4.5</Mask><GwID>GW</GwID><Gw>x</Gw>",
        "<ip>10.0.0.9</ip><MASK>x</MASK><gwid>GW</gwid>",
    };
    for (const char* fragment : fragments) {
        // Two documents with the same content are used because a load may add elements. In a
        // shared document, the second reader would find what the first one had created.
        TCountingDocument loaded;
        TCountingDocument expected;
        TAddressFields viaList;
        TAddressFields eachAlone;
        pugi::xml_node listElement = loaded.DocumentElement().append_child("Unit");
        pugi::xml_node aloneElement = expected.DocumentElement().append_child("Unit");
        AppendParsed(listElement, fragment);
        AppendParsed(aloneElement, fragment);
        TXMLNode found;
        viaList.GetFieldList()->LoadFromDatabaseNode(&loaded, listElement, true, found);
        for (TFieldIPAddress* field :
             std::initializer_list<TFieldIPAddress*>{eachAlone.Address, eachAlone.Mask, eachAlone.Gateway}) {
            try {
                TXMLNode element;
                field->LoadFromDatabaseNode(&expected, aloneElement, true, element);
            } catch (const std::exception&) {
                field->ResetToDefault();
            }
        }
        // Comparing the whole elements also covers what the loads created: both ways must add the
        // same missing elements in the same places.
        EXPECT_EQ(Raw(listElement), Raw(aloneElement)) << fragment;
        const std::pair<TFieldIPAddress*, TFieldIPAddress*> pairs[] = {
            {viaList.Address, eachAlone.Address}, {viaList.Mask, eachAlone.Mask}, {viaList.Gateway, eachAlone.Gateway}};
        for (const auto& [field, alone] : pairs) {
            EXPECT_EQ(field->GetValue(), alone->GetValue())
                << fragment << " " << field->GetDatabaseElementName().toStdString();
            EXPECT_EQ(field->GetSaved(), alone->GetSaved())
                << fragment << " " << field->GetDatabaseElementName().toStdString();
        }
        EXPECT_EQ(viaList.Gateway->GetIDText(), eachAlone.Gateway->GetIDText()) << fragment;
    }
    // Spot checks of what both give.
    TCountingDocument doc;
    pugi::xml_node element = doc.DocumentElement().append_child("Unit");
    AppendParsed(element, "<IP>bad</IP><GwID>GW</GwID>");
    TAddressFields addresses;
    TXMLNode found;
    addresses.GetFieldList()->LoadFromDatabaseNode(&doc, element, true, found);
    EXPECT_EQ(addresses.Address->GetValue(), 0x0A010101u);
    EXPECT_FALSE(addresses.Address->GetSaved());
    EXPECT_EQ(addresses.Mask->GetValue(), 0xFFFFFF00u);
    EXPECT_EQ(addresses.Gateway->GetIDText(), "GW");
    EXPECT_EQ(Raw(element), "<Unit><IP>bad</IP><GwID>GW</GwID><Mask/></Unit>");
}

TEST(DatabaseBinding, IDOrValueRule)
{
    TCountingDocument doc;
    pugi::xml_node element = doc.DocumentElement().append_child("Unit");
    TFieldListUnit unit;
    unit.BindDatabaseNode(&doc, element);

    // The save is repeated on purpose: the second one must find the <HostID> of the first and
    // reuse it, so the count stays at one. The value element must be absent, since a reference is
    // stored in one of the two places and not in both.
    unit.Host->SetIDText("UNIT7");
    unit.SaveToDatabase(true);
    unit.SaveToDatabase(true);
    EXPECT_EQ(TXMLBase::FindChildElements(element, "HostID", true).size(), 1u);
    EXPECT_FALSE(element.child("Host"));
    EXPECT_STREQ(element.child("HostID").child_value(), "UNIT7");

    // The # marks a number written as an ID text. The save strips the mark, writes 12 to <Host>
    // and removes the <HostID> left from before; if that one stayed, it would win over the number
    // at the next load.
    unit.Host->SetIDText("#12");
    unit.SaveToDatabase(true);
    EXPECT_FALSE(element.child("HostID"));
    EXPECT_STREQ(element.child("Host").child_value(), "12");

    // Both elements present: the ID wins and the number stays as it was.
    element.append_child("hostid").text().set("UNIT9");
    // 33 differs from the 12 in <Host>, so finding 33 after the load proves that the value element
    // was not read at all.
    unit.Host->SetValue(33);
    unit.LoadFromDatabase(true);
    EXPECT_EQ(unit.Host->GetIDText(), "UNIT9");
    EXPECT_EQ(unit.Host->GetValue(), 33);

    // Neither: the default.
    TXMLNode id = element.child("hostid");
    TXMLBase::DeleteXMLNode(id);
    TXMLNode value = element.child("Host");
    TXMLBase::DeleteXMLNode(value);
    // With both elements gone the field falls back to -1, and the ID text read before is dropped
    // as well.
    unit.LoadFromDatabase(true);
    EXPECT_EQ(unit.Host->GetValue(), -1);
    EXPECT_FALSE(unit.Host->HasIDText());
    EXPECT_FALSE(element.child("Host")); // the rule creates nothing on load
}

// A reference whose range starts above -1 (a broadcast group 0..95,
// default 95): what it stores reads back as it was, an empty reference
// (stored as -1) included; a number outside the range gives the default.
TEST(DatabaseBinding, AReferenceReadsBackWhatItStored)
{
    // A case uses either Set or Stored and leaves the other null. Set runs a real save first and
    // then reads its result; Stored puts a text straight into <Host>, for contents that a save
    // would not produce.
    struct TCase
    {
        const char* Set;    // the ID text set before saving, or nullptr
        const char* Stored; // else the stored number
        const char* IDText; // the ID text read back
        qint32 Value;       // the number read back
    };
    // Range and default are 0 to 95 and 95. An empty reference is stored as -1 and comes back as
    // -1, although that lies below the range; -2 gets no such exception and gives 95, as do 200
    // and abc. GROUP1 is stored as an ID, so no number is read and the field still shows its
    // starting -1.
    const TCase cases[] = {
        {"", nullptr, "", -1},       {"#5", nullptr, "#5", 5},   {"GROUP1", nullptr, "GROUP1", -1},
        {nullptr, "200", "#95", 95}, {nullptr, "-2", "#95", 95}, {nullptr, "abc", "#95", 95},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Set ? c.Set : c.Stored);
        TCountingDocument doc;
        pugi::xml_node element = doc.DocumentElement().append_child("Unit");
        TFieldListUnit unit;
        // The constructor has already set the value to -1, and no reset follows this new range.
        // The same holds for the second unit below, which is why the GROUP1 case expects -1 and
        // not 95.
        unit.Host->SetRange(0, 95, 95);
        unit.BindDatabaseNode(&doc, element);
        if (c.Set) {
            unit.Host->SetIDText(QString::fromLatin1(c.Set));
            unit.SaveToDatabase(true);
        } else {
            element.append_child("Host").text().set(c.Stored);
        }
        // A fresh unit does the reading, so what it shows can come only from the document and not
        // from values the first unit still holds.
        TFieldListUnit reread;
        reread.Host->SetRange(0, 95, 95);
        reread.BindDatabaseNode(&doc, element);
        reread.LoadFromDatabase(true);
        EXPECT_EQ(reread.Host->GetIDText(), QString::fromLatin1(c.IDText));
        EXPECT_EQ(reread.Host->GetValue(), c.Value);
    }
}

// Fields over one element: the first element of a name wins, and an element
// removed while the fields are saved is never handed to a later field.
TEST(DatabaseBinding, FieldsFindTheirElementsWhileOthersChangeThem)
{
    // Ref and Same are both stored in <Val>, because names match in any case. Ref stands before
    // Same in the list, so it is saved first and can remove the element that Same would otherwise
    // use.
    class TTwoWays : public TObjectBase
    {
    public:
        TTwoWays()
        {
            First = NewField<TFieldString>("First");
            First->SetDatabaseElementName("Name");
            Ref = NewField<TFieldIntegerID>("Ref");
            Ref->SetDatabaseElementName("Val");
            Ref->SetIDElementName("ValID");
            Ref->SetRange(0, 100, 0);
            Same = NewField<TFieldString>("Same");
            Same->SetDatabaseElementName("VAL");
            // A braced list in a range-based for needs a single element type, hence the casts to
            // the common base class.
            for (TFieldDynamic* field : {static_cast<TFieldDynamic*>(First), static_cast<TFieldDynamic*>(Ref),
                                         static_cast<TFieldDynamic*>(Same)})
                GetFieldList()->AddField(field);
        }
        TFieldString* First;
        TFieldIntegerID* Ref;
        TFieldString* Same;
    };
    TCountingDocument doc;
    pugi::xml_node element = doc.DocumentElement().append_child("Obj");
    // Both <NAME> and <Name> match the element name of First. Their different texts show which was
    // taken: the first in document order, not the one whose spelling fits exactly.
    AppendParsed(element, "<NAME>first</NAME><Name>second</Name><Val>7</Val>");

    TTwoWays object;
    TXMLNode none;
    object.GetFieldList()->LoadFromDatabaseNode(&doc, element, true, none);
    EXPECT_EQ(object.First->GetValue(), "first");
    EXPECT_EQ(object.Ref->GetValue(), 7);
    EXPECT_EQ(object.Same->GetValue(), "7");

    // The ID replaces <Val>; the next field then makes a new element.
    object.Ref->SetIDText("UNIT3");
    object.Same->SetValue("after");
    object.GetFieldList()->SaveToDatabaseNode(&doc, element, true, none);
    // The new element is spelled <VAL>, the way Same names it, and stands at the end. <NAME> was
    // found rather than created, so it keeps the spelling it had, and the second <Name> is left
    // alone.
    EXPECT_EQ(Raw(element), "<Obj><NAME>first</NAME><Name>second</Name><ValID>UNIT3</ValID><VAL>after</VAL></Obj>");
}

// Element names beyond ASCII are matched with their case folded too.
TEST(DatabaseBinding, FieldsFindElementsOfNamesBeyondAsciiInAnyCase)
{
    class TCounter : public TObjectBase
    {
    public:
        TCounter()
        {
            Count = NewField<TFieldString>("Count");
            // The field asks for the capital letter U+00C4 while the document has the small
            // U+00E4. Folding only A to Z would miss the match and create a second element.
            Count->SetDatabaseElementName(QStringLiteral("Z\u00c4HLER"));
            GetFieldList()->AddField(Count);
        }
        TFieldString* Count;
    };
    TCountingDocument doc;
    pugi::xml_node element = doc.DocumentElement().append_child("Obj");
    // The two bytes C3 A4 are the small letter in UTF-8. A hex escape in a literal runs on through
    // any hex digits after it, so these names work only because the next letter, h, is not one.
    AppendParsed(element, "<Other>1</Other><Z\xc3\xa4hler>42</Z\xc3\xa4hler><Z\xc3\xa4hler>43</Z\xc3\xa4hler>");
    TCounter object;
    TXMLNode none;
    object.GetFieldList()->LoadFromDatabaseNode(&doc, element, true, none);
    EXPECT_EQ(object.Count->GetValue(), "42");
    object.Count->SetValue("44");
    // The save writes to the first of the two matching elements, the same one the load read; 43
    // must stay as it is.
    object.GetFieldList()->SaveToDatabaseNode(&doc, element, true, none);
    EXPECT_EQ(Raw(element),
              "<Obj><Other>1</Other><Z\xc3\xa4hler>44</Z\xc3\xa4hler><Z\xc3\xa4hler>43</Z\xc3\xa4hler></Obj>");
}

// A field list's load and save over one element find the same elements as
// fields that each walk the children on their own: elements in the fields'
// order or not, names in other cases, repeated names, names shared by two
// fields, other nodes between the elements, missing elements and names
// beyond ASCII.
TEST(DatabaseBinding, FieldListFindsWhatEachFieldFindsAlone)
{
    class TNamedFields : public TObjectBase
    {
    public:
        explicit TNamedFields(const QStringList& elementNames)
        {
            for (int i = 0; i < elementNames.size(); ++i) {
                // The field names F0, F1 and so on are made from the index because the element
                // names may repeat within a case. Fields is kept in the order of the list, so an
                // index means the same field on both sides.
                TFieldString* field = NewField<TFieldString>(QStringLiteral("F%1").arg(i));
                field->SetDatabaseElementName(elementNames[i]);
                GetFieldList()->AddField(field);
                Fields.push_back(field);
            }
        }
        std::vector<TFieldString*> Fields;
    };
    struct TCase
    {
        const char* Children;
        QStringList Names;
    };
    const QString umlaut = QStringLiteral("Z\u00e4hler");
    // A case pairs the children of an element with the element names of the fields, in field
    // order. No expected values are given: the fields that walk the children on their own supply
    // them. In the third case, for example, D has no element, so both ways have to create one
    // after C.
    const std::vector<TCase> cases = {
        {"<A>1</A><B>2</B><C>3</C>", {"A", "B", "C"}},
        {"<A>1</A><B>2</B><C>3</C>", {"C", "B", "A"}},
        {"<A>1</A><B>2</B><C>3</C>", {"B", "C", "A", "D"}},
        {"<a>1</a><B>2</B><c>3</c>", {"A", "b", "C"}},
        {"<A>1</A><a>2</a><B>3</B>", {"A", "B"}},
        {"<A>1</A><B>2</B><A>3</A>", {"A", "B", "a"}},
        {"<A>1</A><B>2</B>", {"A", "A", "B", "B"}},
        {"<X>0</X><A>1</A><!--c--><B>2</B>t<?p?><C>3</C>", {"A", "B", "C"}},
        {"<A>1</A><C>3</C>", {"A", "B", "C", "B"}},
        {"", {"A", "B"}},
        {"<AB>1</AB><A>2</A><ABC>3</ABC>", {"A", "AB", "ABC", "Ab"}},
        {"<Other>1</Other><Z\xc3\xa4hler>2</Z\xc3\xa4hler><Z\xc3\x84HLER>3</Z\xc3\x84HLER>",
         {"Other", umlaut, umlaut.toUpper()}},
        {"<A>1</A><Z\xc3\xa4hler>2</Z\xc3\xa4hler><B>3</B>", {"A", umlaut, "B"}},
        {"<_x-1.y>1</_x-1.y><_X-1.Y>2</_X-1.Y><at>3</at><AT>4</AT>", {"_x-1.Y", "At", "aT"}},
        // Longer names: whole blocks of eight, differences of case or letter
        // in the first block, in the second and in the tail.
        {"<SettingValue01>1</SettingValue01><settingvalue02>2</settingvalue02><SETTINGVALUE01x>3</SETTINGVALUE01x>",
         {"settingvalue01", "SettingValue02", "SettingValue01X", "SettingValue0", "SettingValue011"}},
        {"<ABCDEFGHIJKLMNOP>1</ABCDEFGHIJKLMNOP><Abcdefgh>2</Abcdefgh><ABCDEFGHIJKLMNOQ>3</ABCDEFGHIJKLMNOQ>",
         {"abcdefghijklmnop", "ABCDEFGH", "abcdefghijklmnoq", "Abcdefg", "Abcdefgh1"}},
        {"<Abcdefgh>1</Abcdefgh><Abcdefgh>2</Abcdefgh><Abcdefgi>3</Abcdefgi>", {"Abcdefgi", "abcdefgh", "Abcdefgh"}},
        {"<Grenzwert\xc3\xa4nderung>1</Grenzwert\xc3\xa4nderung><Abcdefg\xc3\xa4>2</Abcdefg\xc3\xa4>",
         {QStringLiteral("GRENZWERT\u00c4NDERUNG"), QStringLiteral("Abcdefg\u00e4"), "Abcdefgh"}},
        // The last element asked first (every child passed on the way), then
        // the others in order, a repeated name met again at the cursor, and
        // a name that stands nowhere.
        {"<A>1</A><B>2</B><A>3</A><C>4</C>", {"C", "A", "B", "a", "C", "E", "b"}},
        {"<!--c--><A>1</A>t<B>2</B><!--d--><C>3</C>x", {"B", "A", "B", "C", "A", "C"}},
        {"<A>1</A><B>2</B><C>3</C><B>4</B><D>5</D>", {"D", "B", "C", "B", "A"}},
        // Names whose only difference lies in one block: the first eight, the
        // middle, the last eight, and in short names the overlapping halves.
        {"<abcdefghIJKLMNOPqrstuvwx>1</abcdefghIJKLMNOPqrstuvwx>"
         "<abcdefghIJKLMNOQqrstuvwx>2</abcdefghIJKLMNOQqrstuvwx>"
         "<abcdefgiIJKLMNOPqrstuvwx>3</abcdefgiIJKLMNOPqrstuvwx>"
         "<abcdefghIJKLMNOPqrstuvwy>4</abcdefghIJKLMNOPqrstuvwy>",
         {"ABCDEFGHijklmnoqQRSTUVWX", "abcdefghijklmnopqrstuvwy", "abcdefgiijklmnopqrstuvwx",
          "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvw"}},
        {"<abcde>1</abcde><abcdE>2</abcdE><abcdf>3</abcdf><ab>4</ab><AB>5</AB><abcd>6</abcd><abce>7</abce>",
         {"ABCDF", "abce", "Ab", "ABCD", "abcde", "aB", "x", "ABCDE"}},
        // Signs that differ from each other only as capitals do from small
        // letters are still different names (the elements are added).
        {"", {"a`b", "a{b", "a@b", "a[b", "A@B", "a{B"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Children);
        // Loading and saving both change the document, so the list and the separate fields each
        // get their own copy of the children.
        TCountingDocument listDoc;
        TCountingDocument aloneDoc;
        pugi::xml_node listElement = listDoc.DocumentElement().append_child("Obj");
        pugi::xml_node aloneElement = aloneDoc.DocumentElement().append_child("Obj");
        AppendParsed(listElement, c.Children);
        AppendParsed(aloneElement, c.Children);
        TNamedFields byList(c.Names);
        TNamedFields alone(c.Names);
        TXMLNode none;
        byList.GetFieldList()->LoadFromDatabaseNode(&listDoc, listElement, true, none);
        // The separate fields are loaded in list order. Missing elements are appended as they are
        // met, so another order would give another document and the comparison below would fail.
        for (TFieldString* field : alone.Fields)
            field->LoadFromDatabaseNode(&aloneDoc, aloneElement, true, none);
        for (std::size_t i = 0; i < alone.Fields.size(); ++i)
            EXPECT_EQ(byList.Fields[i]->GetValue(), alone.Fields[i]->GetValue()) << i;
        EXPECT_EQ(Raw(listElement), Raw(aloneElement));

        for (std::size_t i = 0; i < alone.Fields.size(); ++i) {
            // The new value names the field's index, which shows who wrote where. With the names
            // A, A, B, B the fields 0 and 1 share one element; saved in order, it ends up with v1,
            // and v3 stands in the other.
            byList.Fields[i]->SetValue(QStringLiteral("v%1").arg(i));
            alone.Fields[i]->SetValue(QStringLiteral("v%1").arg(i));
        }
        byList.GetFieldList()->SaveToDatabaseNode(&listDoc, listElement, true, none);
        for (TFieldString* field : alone.Fields)
            field->SaveToDatabaseNode(&aloneDoc, aloneElement, true, none);
        // Equal documents mean that each text went to the same element both ways, and that shared
        // and newly made elements agree too.
        EXPECT_EQ(Raw(listElement), Raw(aloneElement));
    }
}

// ID fields among plain ones, read by their list as each reads alone: the ID
// element or the value element, either, both or neither there, in the order
// the fields stand or another, and an ID element asked for where a child of
// another field stands.
TEST(DatabaseBinding, FieldListFindsTheIDOrValueEachIDFieldFindsAlone)
{
    // ID fields and plain fields alternate: A, AN, B, BN, C, CN. When an ID field looks for AID
    // where the next child is <AN>, it must not take or skip that child in a way that makes the
    // plain field after it miss its own element.
    class TIDFields : public TObjectBase
    {
    public:
        TIDFields()
        {
            for (const char* name : {"A", "B", "C"}) {
                auto* field = NewField<TFieldIntegerID>(QString::fromLatin1(name));
                field->SetDatabaseElementName(QString::fromLatin1(name));
                field->SetIDElementName(QString::fromLatin1(name) + QStringLiteral("ID"));
                field->SetRange(-1, 100, -1);
                field->ResetToDefault();
                GetFieldList()->AddField(field);
                IDs.push_back(field);
                auto* plain = NewField<TFieldInteger>(QString::fromLatin1(name) + QStringLiteral("N"));
                plain->SetDatabaseElementName(QString::fromLatin1(name) + QStringLiteral("N"));
                plain->SetRange(0, 100, 0);
                GetFieldList()->AddField(plain);
                Plain.push_back(plain);
            }
        }
        std::vector<TFieldIntegerID*> IDs;
        std::vector<TFieldInteger*> Plain;
    };
    // The cases are value elements alone, ID elements alone, both in varying order, the children
    // nearly reversed, neither kind, repeated elements with names in another case, and an empty
    // element. With neither kind present the ID fields fall back to their default without creating
    // anything.
    const char* const cases[] = {
        "<A>1</A><AN>11</AN><B>2</B><BN>12</BN><C>3</C><CN>13</CN>",
        "<AID>X</AID><AN>11</AN><BID>Y</BID><BN>12</BN><CID>Z</CID><CN>13</CN>",
        "<A>1</A><AID>X</AID><AN>11</AN><BN>12</BN><B>2</B><CN>13</CN><cid>Z</cid><C>3</C>",
        "<CN>13</CN><C>3</C><BID>Y</BID><BN>12</BN><AN>11</AN><A>1</A>",
        "<AN>11</AN><BN>12</BN><CN>13</CN>",
        "<A>1</A><A>4</A><AID>X</AID><aid>W</aid><BN>12</BN><b>2</b><CN>13</CN><CID>Z</CID><C>3</C>",
        "",
    };
    for (const char* children : cases) {
        SCOPED_TRACE(children);
        TCountingDocument listDoc;
        TCountingDocument aloneDoc;
        pugi::xml_node listElement = listDoc.DocumentElement().append_child("Obj");
        pugi::xml_node aloneElement = aloneDoc.DocumentElement().append_child("Obj");
        AppendParsed(listElement, children);
        AppendParsed(aloneElement, children);
        TIDFields byList;
        TIDFields alone;
        TXMLNode none;
        byList.GetFieldList()->LoadFromDatabaseNode(&listDoc, listElement, true, none);
        // The pairs are loaded in turn, ID field and then plain field, which is the order of the
        // field list. Loading all IDs first and the plain fields afterwards would no longer repeat
        // what the list does.
        for (std::size_t i = 0; i < alone.IDs.size(); ++i) {
            alone.IDs[i]->LoadFromDatabaseNode(&aloneDoc, aloneElement, true, none);
            alone.Plain[i]->LoadFromDatabaseNode(&aloneDoc, aloneElement, true, none);
        }
        for (std::size_t i = 0; i < alone.IDs.size(); ++i) {
            EXPECT_EQ(byList.IDs[i]->GetIDText(), alone.IDs[i]->GetIDText()) << i;
            EXPECT_EQ(byList.IDs[i]->GetValue(), alone.IDs[i]->GetValue()) << i;
            EXPECT_EQ(byList.Plain[i]->GetValue(), alone.Plain[i]->GetValue()) << i;
        }
        EXPECT_EQ(Raw(listElement), Raw(aloneElement));
    }
}

// Integer, boolean and IP address fields read their database texts as the
// general text readers read them: plain texts, texts around them with
// spaces, signs, other number forms, texts beyond ASCII, and elements whose
// text is missing or follows other nodes.
TEST(DatabaseBinding, FieldsReadValueTextsAsTheTextReadersDo)
{
    // The integers include both ends of the 32-bit range, 2147483647 and -2147483648, and the
    // numbers one step beyond. U+00A0 is a no-break space and U+0661 an Arabic-Indic digit:
    // characters that Unicode-aware code may treat as blank or digit while code looking at plain
    // bytes does not.
    const std::vector<QString> texts = {"0",
                                        "7",
                                        "-7",
                                        "007",
                                        "-0",
                                        "123456789",
                                        "-123456789",
                                        "1234567890",
                                        "2147483647",
                                        "-2147483648",
                                        "2147483648",
                                        "-2147483649",
                                        " 12",
                                        "12 ",
                                        "\t12\n",
                                        "+12",
                                        "$1F",
                                        "0x1f",
                                        "1e3",
                                        "",
                                        " ",
                                        "-",
                                        "--1",
                                        "1-",
                                        "12a",
                                        "T",
                                        "t",
                                        "true",
                                        " True ",
                                        "FALSE",
                                        "f",
                                        "-1",
                                        "1",
                                        "yes",
                                        "TRUEX",
                                        "TRUE\r\n",
                                        QStringLiteral("\u00a0T"),
                                        QStringLiteral("tru\u00e9"),
                                        QStringLiteral("\u0661\u0662"),
                                        "1.2.3.4",
                                        "255.255.255.255",
                                        "256.1.1.1",
                                        "0001.2.3.4",
                                        "1..2.3",
                                        "1.2.3",
                                        "1.2.3.4.5",
                                        ".1.2.3",
                                        "1.2.3.4.",
                                        " 1.2.3.4",
                                        "1.2.3.4 ",
                                        "99999999999.1.1.1",
                                        "10.0.0.01",
                                        QStringLiteral("\u0661.2.3.4"),
                                        QStringLiteral("10.0.0.1\u00a0"),
                                        "- 1",
                                        "-1 ",
                                        "TRU",
                                        "FALS",
                                        "fAlSe",
                                        "FALSE1",
                                        "00",
                                        "F\t",
                                        "1.2.3.4a",
                                        "1.2.3.256",
                                        "1.2.3.0255",
                                        "1.2.3.-4",
                                        "1.2.3.4\n"};
    TObjectBase owner;
    auto* integer = owner.NewField<TFieldInteger>("Int");
    // The range covers all of qint32, so no readable number can be turned away for its size. The
    // default 77 is not among the texts, so getting it always means that the text was not read as
    // a number.
    integer->SetRange(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), 77);
    auto* boolean = owner.NewField<TFieldBoolean>("Bool");
    auto* address = owner.NewField<TFieldIPAddress>("IP");
    // Compares the three ways of reading one element with the general text readers, which serve as
    // the reference. The text is passed besides the element because the reference readers work on
    // the string itself.
    const auto check = [&](TXMLNode element, const QString& text) {
        const std::string label = text.toStdString();
        qint32 number = 0;
        integer->ReadDatabaseValue(nullptr, element);
        EXPECT_EQ(integer->GetValue(), TryTextToInt(text.trimmed(), number) ? number : 77) << label;

        // The boolean words after trimming and upper-casing, read by the
        // configuration reader (which trims) from the upper-cased text.
        pugi::xml_document upper;
        TXMLBase::SetNodeText(upper.append_child("e"), text.toUpper());
        // A text that is no boolean word gives the default. Trying both defaults separates such a
        // text from one that really means false or true, which with a single default could agree
        // by chance.
        for (bool defaultValue : {false, true}) {
            boolean->SetDefault(defaultValue);
            EXPECT_EQ(TXMLBase::ReadNodeBoolean(element, defaultValue),
                      TXMLBase::ReadConfigBoolean(upper.child("e"), defaultValue))
                << label;
        }

        TIPAddress expected = 0;
        // The parser returns 0 when it could read the address. For other texts the field has to
        // throw and not quietly take some value; it is the field list's load that turns a refusal
        // into the default.
        if (ParseIPAddressText(text, expected) == 0) {
            address->ReadDatabaseValue(nullptr, element);
            EXPECT_EQ(address->GetValue(), expected) << label;
        } else {
            EXPECT_THROW(address->ReadDatabaseValue(nullptr, element), Exception) << label;
        }
    };
    for (const QString& text : texts) {
        pugi::xml_document doc;
        TXMLNode element = doc.append_child("e");
        TXMLBase::SetNodeText(element, text);
        check(element, text);
        // The text after a comment is still the element's text.
        TXMLNode commented = doc.append_child("c");
        commented.append_child(pugi::node_comment).set_value("n");
        TXMLBase::SetNodeText(commented, text);
        check(commented, text);
    }
    // This element was never given a text, so it has no child node at all. It must read like an
    // empty string.
    pugi::xml_document empty;
    check(empty.append_child("e"), QString());
}

TEST(DatabaseBinding, PerFieldHelpers)
{
    TCountingDocument doc;
    pugi::xml_node element = doc.DocumentElement().append_child("Settings");
    // <Keep> belongs to no field. It has to survive the saves, and it shows where the helpers put
    // their elements in relation to what is already there.
    element.append_child("Keep").text().set("x");
    TPerFieldObject object;
    object.Text->SetValue("a < b");
    // -1 is allowed as a value although the range starts at 0, and it is the one saved as an empty
    // text: the result below has <Count></Count>.
    object.Count->SetValue(-1);
    object.Ratio->SetValue(0.25);
    object.Flag->SetValue(true);
    object.Server->SetValue(0x0A000001);
    object.BindDatabaseNode(&doc, element);
    object.SaveToDatabase(false);
    EXPECT_EQ(doc.Saves, 1);
    // <Server> stands before <Keep> although its field is handled last, while the other four
    // follow in the order of the helpers. The ID field's element is thus placed at the front.
    // 0x0A000001 is written as 10.0.0.1.
    EXPECT_EQ(Raw(element), "<Settings><Server>10.0.0.1</Server><Keep>x</Keep><Text>a &lt; b</Text><Count></Count>"
                            "<Ratio>0.25</Ratio><Flag>1</Flag></Settings>");

    // Setting an ID swaps the element: <Server> goes, and <ServerID> takes the place at the front.
    // The save is deep, so the count of file saves stays at 1.
    object.Server->SetIDText("GATEWAY");
    object.SaveToDatabase(true);
    EXPECT_EQ(doc.Saves, 1);
    EXPECT_STREQ(element.first_child().name(), "ServerID");
    EXPECT_FALSE(element.child("Server"));

    struct Case
    {
        const char* count;
        const char* ratio;
        const char* flag;
        qint32 expectedCount;
        double expectedRatio;
        bool expectedFlag;
    };
    // The limits are 0 to 100 for the count and -1 to 1 for the ratio. 101 and 2 fall outside and
    // give the defaults 10 and 0.5, while -1 and 1 are still accepted. An empty count reads as -1
    // but -7 gives 10. For the flag, T and -1 mean true, and the unknown word yes gives false.
    const Case cases[] = {
        {"42", "-0.5", "T", 42, -0.5, true}, {"101", "2", "false", 10, 0.5, false}, {"", "x", " 0 ", -1, 0.5, false},
        {"-1", "1", "yes", -1, 1, false},    {"-7", "0", "-1", 10, 0, true},
    };
    for (const Case& c : cases) {
        // The three elements exist because of the saves above. On a missing child, pugixml's set
        // does nothing, and the case would then test a leftover value.
        element.child("Count").text().set(c.count);
        element.child("Ratio").text().set(c.ratio);
        element.child("Flag").text().set(c.flag);
        object.LoadFromDatabase(true);
        EXPECT_EQ(object.Count->GetValue(), c.expectedCount) << c.count;
        EXPECT_EQ(object.Ratio->GetValue(), c.expectedRatio) << c.ratio;
        EXPECT_EQ(object.Flag->GetValue(), c.expectedFlag) << c.flag;
    }
    EXPECT_EQ(object.Server->GetIDText(), "GATEWAY");
}

TEST(DatabaseBinding, IPAddressIDFieldReadsIDThenValueThenDefault)
{
    TCountingDocument doc;
    pugi::xml_node element = doc.DocumentElement().append_child("Settings");
    TPerFieldObject object;
    object.BindDatabaseNode(&doc, element);
    struct Case
    {
        const char* xml;
        const char* id;
        quint32 address;
    };
    const Case cases[] = {
        {"<serverid>GW</serverid><Server>10.0.0.9</Server>", "GW", 0x01020304},
        {"<Server>10.0.0.9</Server>", "", 0x0A000009},
        {"<Server>not an address</Server>", "", 0xC0A8017B},
        {"", "OLD", 0xC0A8017B}, // the reset keeps the ID text
    };
    for (const Case& c : cases) {
        // Each case starts from an element that holds nothing but its own fragment; otherwise a
        // <ServerID> from the case before would win again.
        element.remove_children();
        AppendParsed(element, c.xml);
        // The object is reused, so ID text and address are set to known old values before every
        // load. They show which of the two the load changed.
        object.Server->SetIDText("OLD");
        object.Server->SetValue(0x01020304);
        object.LoadFromDatabase(true);
        EXPECT_EQ(object.Server->GetIDText(), c.id) << c.xml;
        EXPECT_EQ(object.Server->GetValue(), c.address) << c.xml;
    }
}

TEST(DatabaseBinding, ItemElementsMirrorTheList)
{
    TCountingDocument doc;
    pugi::xml_node listElement = doc.DocumentElement().append_child("Units");
    // Elements other than "tr" stand before and after the rows. A save of the list may replace the
    // rows but has to leave these two alone.
    listElement.append_child("IDNumb").text().set("3");
    for (int i = 0; i < 5; ++i)
        listElement.append_child("tr").append_child("Name").text().set(("old" + std::to_string(i)).c_str());
    listElement.append_child("Trailer");

    TUnitList list;
    list.BindDatabaseNode(&doc, listElement);
    for (const char* name : {"a", "b", "c"}) {
        auto unit = std::make_unique<TFieldListUnit>(&list);
        unit->Name->SetValue(name);
        list.Add(std::move(unit));
    }
    // Five old rows meet three items, so the save must remove the surplus as well as write the new
    // texts.
    list.SaveToDatabase(true);
    const TXMLNodeArray rows = TXMLBase::FindChildElements(listElement, "tr", true);
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // After the save, item and row agree by position, and each item is bound to the very
        // element that now holds its fields.
        EXPECT_EQ(list.Unit(i)->GetDatabaseNode(), rows[i]);
        EXPECT_EQ(TXMLBase::GetNodeText(rows[i].child("Name")), list.Unit(i)->Name->GetValue());
    }
    EXPECT_STREQ(listElement.first_child().name(), "IDNumb");
    EXPECT_TRUE(listElement.child("Trailer"));
    EXPECT_EQ(doc.Saves, 0);

    // Loading rebuilds the items from the elements, each bound and announced.
    TRecordingView view;
    TUnitList loaded;
    loaded.AddObserver(&view);
    loaded.Add(std::make_unique<TFieldListUnit>(&loaded)); // replaced by the load
    loaded.BindDatabaseNode(&doc, listElement);
    // A shallow load leaves the list as it was, so the item added by hand is still the only one.
    loaded.LoadFromDatabase(false);
    EXPECT_EQ(loaded.GetCount(), 1);
    // No element is called "TR", so the load finds nothing and leaves the list empty. Unlike the
    // elements of fields, rows are not matched in any case.
    loaded.LoadItemsFromElements(true, "TR"); // names compare exactly
    EXPECT_EQ(loaded.GetCount(), 0);
    loaded.LoadFromDatabase(true);
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(loaded.Unit(2)->Name->GetValue(), "c");
    EXPECT_EQ(loaded.Unit(2)->GetDatabaseNode(), rows[2]);
    // The view was already attached when the item above was added by hand, yet the count is that
    // of the three loaded rows. The last message carries the index of the last row, so the items
    // are announced in order.
    EXPECT_EQ(view.CountOf(omItemAdded), 3);
    EXPECT_EQ(view.Messages.back().Index, 2);
}

// A row whose deep save is its field list's save into its element, so that
// a rewrite of the list may keep the element: every kind of field, two that
// store an ID or a value, one kept out of the database.
class TRow : public TObjectBase
{
public:
    explicit TRow(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        Name = Add<TFieldString>("Name");
        Address = Add<TFieldInteger>("Address");
        Address->SetRange(1, 127, 5);
        Address->ResetToDefault();
        Code = Add<TFieldByte>("Code");
        Gain = Add<TFieldDouble>("Gain");
        Gain->SetRange(0, 10, 1.5);
        Gain->ResetToDefault();
        Enabled = Add<TFieldBoolean>("Enabled");
        Host = Add<TFieldIntegerHashID>("Host");
        Host->SetIDElementName(QStringLiteral("HostID"));
        Host->SetRange(-1, 127, -1);
        Host->ResetToDefault();
        Server = Add<TFieldIPAddressID>("Server");
        Server->SetIDElementName(QStringLiteral("ServerID"));
        Key = Add<TFieldString>("Key");
        Key->SetHexEncoded(true);
        // No member points to this field. A case further down looks it up by its name "Hidden" to
        // take it into the database.
        Add<TFieldString>("Hidden")->SetInDatabase(false);
    }
    // Unlike TFieldListUnit, a row hands its node to the field list at each call instead of
    // binding the list, so nothing has to be bound again when a rewrite gives the row another
    // element.
    void SaveToDatabase(bool deep) override
    {
        TXMLNode element;
        if (IsDatabaseBound())
            GetFieldList()->SaveToDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
    }
    void LoadFromDatabase(bool deep) override
    {
        TXMLNode element;
        if (IsDatabaseBound())
            GetFieldList()->LoadFromDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
    }
    // Writes the fields into an element that may already hold older content, and returns true to
    // report that this was done. It must leave the same result as SaveToDatabase into an empty
    // element, so a value stored there outside the field list would have to be written here too.
    bool RewriteDatabaseElement(TXMLBase* document, TXMLNode element) override
    {
        GetFieldList()->RewriteDatabaseNode(document, element);
        return true;
    }
    // Values that differ from row to row.
    void Fill(int i)
    {
        // The characters <, & and > need escaping in XML, so the comparisons also cover texts
        // whose stored form differs from the value.
        Name->SetValue(QStringLiteral("row %1 <&>").arg(i));
        Address->SetValue(10 + i);
        Code->SetValue(i);
        Gain->SetValue(0.25 * i);
        Enabled->SetValue(i % 2 == 0);
        // Row 1 stores an ID and the other rows a number, so a list of three has both <HostID> and
        // <Host> in it. Row 0, for example, gets "#20" and is stored as <Host>20</Host>.
        Host->SetIDText(i == 1 ? QStringLiteral("Gateway") : QStringLiteral("#%1").arg(20 + i));
        Server->SetValue(0x0A000001u + quint32(i));
        Key->SetValue(QStringLiteral("k\u00E9y%1").arg(i));
    }

    TFieldString* Name;
    TFieldInteger* Address;
    TFieldByte* Code;
    TFieldDouble* Gain;
    TFieldBoolean* Enabled;
    TFieldIntegerHashID* Host;
    TFieldIPAddressID* Server;
    TFieldString* Key;

private:
    template <class T> T* Add(const char* name)
    {
        T* field = NewField<T>(QString::fromLatin1(name));
        field->SetDatabaseElementName(QString::fromLatin1(name));
        GetFieldList()->AddField(field);
        return field;
    }
};

// A field saved into the element of another (names compare in any case).
class TMeetingRow : public TRow
{
public:
    explicit TMeetingRow(IObjectInterface* owner = nullptr) : TRow(owner)
    {
        Other = NewField<TFieldInteger>(QStringLiteral("Other"));
        // NAME matches the <Name> element that the first field has just written. Other stands
        // later in the list, so its number replaces the text: after a save, <Name> holds 7 instead
        // of the row's name.
        Other->SetDatabaseElementName(QStringLiteral("NAME"));
        Other->SetRange(0, 1000, 7);
        Other->ResetToDefault();
        GetFieldList()->AddField(Other);
    }
    TFieldInteger* Other;
};

// An ID field whose save removes the element of another field before it
// (its ID element's name in another case).
class TRemovingRow : public TRow
{
public:
    explicit TRemovingRow(IObjectInterface* owner = nullptr) : TRow(owner)
    {
        Late = NewField<TFieldIntegerID>(QStringLiteral("Late"));
        Late->SetDatabaseElementName(QStringLiteral("Late"));
        // Late has no ID text, so its save stores a number and removes its ID element. That name
        // matches <Address>, which the Address field wrote a moment earlier, so a saved row ends
        // up without an <Address>.
        Late->SetIDElementName(QStringLiteral("ADDRESS"));
        GetFieldList()->AddField(Late);
    }
    TFieldIntegerID* Late;
};

template <class TItem> class TRowList : public TObjectListBase
{
public:
    // The list fills itself with the given number of rows, whose values follow from their index.
    // With 0 it starts empty, ready for a load or for rows added by the caller.
    explicit TRowList(int rows)
    {
        SetItemClass(&MakeObjectOfClass<TItem>);
        SetMaxCount(100);
        for (int i = 0; i < rows; ++i) {
            auto row = std::make_unique<TItem>(this);
            row->Fill(i);
            Add(std::move(row));
        }
    }
    void LoadFromDatabase(bool deep) override { LoadItemsFromElements(deep, QStringLiteral("tr")); }
    void SaveToDatabase(bool deep) override { RewriteItemElements(deep, QStringLiteral("tr")); }
    TItem* Row(int index) const { return static_cast<TItem*>(GetItem(index)); }
};

// A deep save of a list over elements its last save left, then changed in
// the document or in the model, leaves the same document as a save that
// builds every item element anew; the item elements stay where they may.
template <class TItem>
void ExpectRewriteAsBuiltAnew(const char* name, bool kept,
                              const std::function<void(pugi::xml_node rows, TRowList<TItem>& list)>& change,
                              const std::function<void(TItem& row, int index)>& rename = {})
{
    SCOPED_TRACE(name);
    TCountingDocument doc;
    pugi::xml_node rows = doc.DocumentElement().append_child("Rows");
    // An element before the rows has to stay in place whether the rows are kept or replaced.
    rows.append_child("Head").text().set("h");
    TRowList<TItem> list(3);
    list.BindDatabaseNode(&doc, rows);
    // This first save creates the row elements and binds the items to them. The change that
    // follows then works on elements the list itself has left.
    list.SaveToDatabase(true);
    if (rename)
        for (int i = 0; i < list.GetCount(); ++i)
            rename(*list.Row(i), i);
    change(rows, list);
    // The handles are noted after the change and before the save under test. An item just added
    // has no element yet, so its entry is an empty node, which cannot match the element it gets
    // later.
    std::vector<TXMLNode> before;
    for (int i = 0; i < list.GetCount(); ++i)
        before.push_back(list.Row(i)->GetDatabaseNode());

    // The same document and values, each item element built anew.
    TCountingDocument anew;
    // The changed rows are copied by way of their text before the list under test is saved, so
    // both saves start from the same content. The copy lies in a document of its own and shares no
    // nodes with the first.
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(Raw(rows).c_str()));
    pugi::xml_node anewRows = anew.DocumentElement().append_copy(parsed.document_element());
    TRowList<TItem> anewList(0);
    for (int i = 0; i < list.GetCount(); ++i) {
        auto row = std::make_unique<TItem>(&anewList);
        TFieldListDynamic* from = list.Row(i)->GetFieldList();
        TFieldListDynamic* to = row->GetFieldList();
        // Values are carried over field by field and matched by index. That works because both
        // rows are of the same class and so have the same fields in the same order.
        for (int f = 0; f < from->GetCount(); ++f) {
            TFieldDynamic::TSavedValue value;
            from->GetField(f)->SaveValue(value);
            to->GetField(f)->RestoreValue(value);
        }
        // The new row has no element yet, so the renaming touches only its fields. The elements
        // were already renamed in the document that was copied.
        if (rename)
            rename(*row, i);
        anewList.Add(std::move(row));
    }
    anewList.BindDatabaseNode(&anew, anewRows);
    // The new items are bound to no row elements, so this save has none to keep and builds each
    // one. Its result is the reference for the comparison below.
    anewList.SaveToDatabase(true);

    list.SaveToDatabase(true);
    EXPECT_EQ(Raw(rows), Raw(anewRows));
    for (int i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list.Row(i)->GetDatabaseNode().parent(), rows) << i;
        // The expectation holds for all rows alike: either every item still has its old element or
        // every item has a new one. A rewrite that kept some rows and replaced others would fail
        // either way.
        EXPECT_EQ(SameNode(list.Row(i)->GetDatabaseNode(), before[std::size_t(i)]), kept) << i;
    }
    EXPECT_EQ(doc.Saves, 0);
}

TEST(DatabaseBinding, ARewriteKeepsItemElementsAndLeavesWhatABuildAnewLeaves)
{
    using TChange = std::function<void(pugi::xml_node, TRowList<TRow>&)>;
    // Gives the row element at index i by stepping over the "tr" siblings. Past the last row the
    // result is an empty node, because pugixml returns one for a sibling that is not there.
    const auto row = [](pugi::xml_node rows, int i) {
        pugi::xml_node tr = rows.child("tr");
        while (i-- > 0)
            tr = tr.next_sibling("tr");
        return tr;
    };
    // Kept says whether the rows may stay the same elements. It is false where the run of rows
    // itself is broken: something after or between them, a row spelled TR, or more or fewer rows
    // than items. Changes inside a row leave it true, since its content can be put right in place.
    const struct
    {
        const char* Name;
        bool Kept;
        TChange Change;
    } cases[] = {
        {"nothing changed", true, [](pugi::xml_node, TRowList<TRow>&) {}},
        {"every value changed in the model", true,
         [](pugi::xml_node, TRowList<TRow>& list) {
             // Filling with 7, 8 and 9 also turns the host of row 1 from the ID "Gateway" into the
             // number 28, so <HostID> has to give way to <Host> there.
             for (int i = 0; i < 3; ++i)
                 list.Row(i)->Fill(7 + i);
         }},
        {"an empty text", true, [](pugi::xml_node, TRowList<TRow>& list) { list.Row(0)->Name->SetValue(""); }},
        {"texts changed in the document", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) {
             row(rows, 0).child("Name").text().set("other");
             row(rows, 1).child("Address").text().set("junk");
             row(rows, 2).child("Enabled").text().set("");
         }},
        {"texts that begin or end as the value", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) {
             row(rows, 0).child("Address").text().set("1");
             row(rows, 1).child("Address").text().set("110");
             row(rows, 2).child("Code").text().set("2 ");
             row(rows, 1).child("Code").text().set("01");
             row(rows, 0).child("Enabled").text().set("11");
             // This leaves an empty text node in place, which is a different state from an element
             // without any child.
             row(rows, 2).child("Enabled").first_child().set_value("");
             row(rows, 1).child("Name").text().set("row 1 <&> ");
             row(rows, 2).child("Name").text().set("row 2");
             row(rows, 0).child("Server").text().set("10.0.0.10");
             row(rows, 1).child("Gain").text().set("0.2");
         }},
        {"a text beyond ASCII held as its low bytes", true,
         [row](pugi::xml_node rows, TRowList<TRow>& list) {
             // The letter is U+00E9, stored in UTF-8 as the two bytes C3 A9. The document gets the
             // single byte E9 instead. Comparing characters with bytes one by one would find them
             // equal and keep the wrong text.
             list.Row(0)->Name->SetValue(QStringLiteral("caf\u00E9"));
             row(rows, 0).child("Name").text().set("caf\xE9");
         }},
        {"an element emptied or closed", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) {
             row(rows, 0).child("Name").remove_children();
             row(rows, 1).child("Gain").remove_children();
         }},
        {"an ID set, one cleared", true,
         [](pugi::xml_node, TRowList<TRow>& list) {
             // All three changes swap an element for its counterpart: row 0 goes from <Host> to
             // <HostID>, row 1 from <HostID> to <Host>, and row 2 from <Server> to <ServerID>. The
             // new element must stand where a fresh row would have it.
             list.Row(0)->Host->SetIDText("Router");
             list.Row(1)->Host->SetIDText("#5");
             list.Row(2)->Server->SetIDText("Far");
         }},
        {"an element in another case", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) { row(rows, 1).child("Address").set_name("address"); }},
        {"an element more", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) {
             // No field is stored in <Extra>, so a row built anew does not have it. The kept row
             // must lose it both from the middle and from the end.
             row(rows, 0).insert_child_after("Extra", row(rows, 0).child("Code"));
             row(rows, 2).append_child("Extra");
         }},
        {"a second element of a name", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) {
             row(rows, 1).insert_copy_after(row(rows, 1).child("Name"), row(rows, 1).child("Name"));
         }},
        {"an element missing", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) { row(rows, 0).remove_child("Gain"); }},
        {"two elements swapped", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) {
             // The fields are stored in list order, Address before Code. A rewrite that finds each
             // element by name and only sets the text would leave the swapped order behind.
             row(rows, 2).insert_move_before(row(rows, 2).child("Code"), row(rows, 2).child("Address"));
         }},
        {"attributes", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) {
             // Attributes on the row or on a field's element have no counterpart in a row built
             // anew, so they must be gone after the rewrite.
             row(rows, 0).append_attribute("a").set_value("1");
             row(rows, 1).child("Code").append_attribute("b").set_value("2");
         }},
        {"other nodes in a field element", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) {
             // A comment, a CDATA section and a child element stand beside the text here. The
             // first text node still equals the value, so looking at that alone would not notice
             // them.
             row(rows, 0).child("Name").append_child(pugi::node_comment).set_value("c");
             row(rows, 1).child("Name").append_child(pugi::node_cdata).set_value("d");
             row(rows, 2).child("Name").append_child("Inner");
         }},
        {"text in a row", true,
         [row](pugi::xml_node rows, TRowList<TRow>&) { row(rows, 1).prepend_child(pugi::node_pcdata).set_value("t"); }},
        {"an element after the rows", false,
         [](pugi::xml_node rows, TRowList<TRow>&) { rows.append_child("Trailer"); }},
        {"a node between the rows", false,
         [row](pugi::xml_node rows, TRowList<TRow>&) { rows.insert_child_after("Between", row(rows, 1)); }},
        {"a row element named in another case", false,
         [row](pugi::xml_node rows, TRowList<TRow>&) { row(rows, 1).set_name("TR"); }},
        {"a row the list does not hold", false,
         [](pugi::xml_node rows, TRowList<TRow>&) { rows.append_copy(rows.last_child()); }},
        {"an item added", false,
         [](pugi::xml_node, TRowList<TRow>& list) {
             auto added = std::make_unique<TRow>(&list);
             added->Fill(9);
             list.Add(std::move(added));
         }},
    };
    for (const auto& c : cases)
        ExpectRewriteAsBuiltAnew<TRow>(c.Name, c.Kept, c.Change);

    // Fields whose elements meet are saved as a build anew saves them, also
    // over an element of each name.
    ExpectRewriteAsBuiltAnew<TMeetingRow>("a field saved into another's element", true,
                                          [](pugi::xml_node rows, TRowList<TMeetingRow>&) {
                                              // The first save has put both fields into <Name>. A
                                              // further <NAME> gives each row two elements that
                                              // match both fields, and the first of them has to
                                              // win again.
                                              for (pugi::xml_node tr : rows.children("tr"))
                                                  tr.append_child("NAME").text().set("3");
                                          });
    ExpectRewriteAsBuiltAnew<TRemovingRow>("an ID field that removes another's element", true,
                                           [](pugi::xml_node rows, TRowList<TRemovingRow>&) {
                                               // The first save left the rows without an <Address>,
                                               // because Late removed it. This puts one back where
                                               // the Address field would write it, so the rewrite
                                               // meets an element that one field fills and a later
                                               // one removes.
                                               for (pugi::xml_node tr : rows.children("tr"))
                                                   tr.insert_child_after("Address", tr.child("Name")).text().set("4");
                                           });
}

// Gives a row's field another element name (its ID element name when
// `idElement`); the element of the old name in a bound row's element is
// renamed too, so that the row may stand as saved under the new names.
void NameAnew(TObjectBase& row, TFieldDynamic* field, const QString& name, bool idElement = false)
{
    // The old name has to be read before the field gets the new one, as it is needed to find the
    // element. A row may have no such element: one that stores a number has no <HostID>, and then
    // only the field changes.
    const QString old = idElement ? field->GetIDElementName() : field->GetDatabaseElementName();
    if (idElement)
        field->SetIDElementName(name);
    else
        field->SetDatabaseElementName(name);
    if (row.IsDatabaseBound())
        if (pugi::xml_node child = row.GetDatabaseNode().child(old.toUtf8().constData()))
            child.set_name(name.toUtf8().constData());
}

// The names of a row's fields proven distinct hold for the rows after it
// while the fields carry the same names: each way a row's fields are named
// or placed anew after the last save, the document named alike.
TEST(DatabaseBinding, ARewriteOfFieldsNamedAnewLeavesWhatABuildAnewLeaves)
{
    using TRename = std::function<void(TRow&, int)>;
    // Limits a renaming to a single row. The helper calls it for the list under test and for the
    // reference list with the same index, so the same row is changed in both. The arguments are
    // captured by value because the returned function outlives this call.
    const auto inRow = [](int only, std::function<void(TRow&)> rename) {
        return TRename([only, rename](TRow& row, int i) {
            if (i == only)
                rename(row);
        });
    };
    // A renaming that touches one row makes it differ from its neighbours, so a result worked out
    // for the row before must not be used for it or for the row after. Several cases make two
    // fields meet in one element, through a value name or an ID name, ahead of or behind the field
    // they meet.
    const struct
    {
        const char* Name;
        TRename Rename;
    } cases[] = {
        {"a name given anew in the middle row",
         inRow(1, [](TRow& row) { NameAnew(row, row.Address, QStringLiteral("Where")); })},
        {"a name given anew in every row", [](TRow& row, int) { NameAnew(row, row.Gain, QStringLiteral("Factor")); }},
        {"the same name given again as another text",
         inRow(0, [](TRow& row) { NameAnew(row, row.Code, QString::fromLatin1("Code")); })},
        {"a name another field has in another case",
         inRow(1, [](TRow& row) { NameAnew(row, row.Address, QStringLiteral("nAME")); })},
        {"a later field named as an earlier one",
         inRow(2, [](TRow& row) { NameAnew(row, row.Key, QStringLiteral("Address")); })},
        {"a name beyond ASCII", inRow(0, [](TRow& row) { NameAnew(row, row.Enabled, QStringLiteral("Aktiv\u00E9")); })},
        {"an ID element named as an earlier field",
         inRow(1, [](TRow& row) { NameAnew(row, row.Host, QStringLiteral("CODE"), true); })},
        {"an ID element named as a later field",
         inRow(2, [](TRow& row) { NameAnew(row, row.Host, QStringLiteral("key"), true); })},
        {"an ID element named as its own value element",
         inRow(0, [](TRow& row) { NameAnew(row, row.Server, QStringLiteral("server"), true); })},
        {"an ID element given anew",
         inRow(1, [](TRow& row) { NameAnew(row, row.Host, QStringLiteral("Peer"), true); })},
        {"an ID element name too long to compare",
         inRow(1, [](TRow& row) { NameAnew(row, row.Host, QString(70, QLatin1Char('h')), true); })},
        {"a value element name too long to compare",
         inRow(1, [](TRow& row) { NameAnew(row, row.Host, QString(70, QLatin1Char('v'))); })},
        {"a field kept out of the database", inRow(1, [](TRow& row) { row.Code->SetInDatabase(false); })},
        {"a field taken into the database under another's name",
         inRow(2,
               [](TRow& row) {
                   TFieldDynamic* hidden = row.GetFieldList()->FieldByName(QStringLiteral("Hidden"));
                   hidden->SetInDatabase(true);
                   hidden->SetDatabaseElementName(QStringLiteral("NAME"));
                   // The row under test gets an element to match its newly stored field. The
                   // reference row is not bound when this runs, so the step is skipped for it.
                   if (row.IsDatabaseBound())
                       row.GetDatabaseNode().append_child("NAME");
               })},
        {"a field under a parent path",
         inRow(0, [](TRow& row) { row.Gain->AddDatabaseParentNodeDesc(QStringLiteral("Scale")); })},
    };
    // The change to the document stays empty, so the renaming is the only difference between the
    // first save and the one under test.
    for (const auto& c : cases)
        ExpectRewriteAsBuiltAnew<TRow>(
            c.Name, true, [](pugi::xml_node, TRowList<TRow>&) {}, c.Rename);
}

TEST(DatabaseBinding, ARewriteOverRowsReadFromAFileWritesOnlyWhatChanged)
{
    // Rows as a read keeps them (each element's text inside the element).
    TCountingDocument doc;
    pugi::xml_node rows = doc.DocumentElement().append_child("Rows");
    TRowList<TRow> made(2);
    made.BindDatabaseNode(&doc, rows);
    made.SaveToDatabase(true);
    const std::string saved = Raw(rows);
    TCountingDocument file;
    file.LoadFromBytes(QByteArray::fromStdString(Raw(doc.DocumentElement())));
    pugi::xml_node fileRows = file.DocumentElement().child("Rows");
    // The rest of the test depends on this: the text has to be held by the element itself and not
    // by a child node. Otherwise name.value() below would be empty and comparing it would prove
    // nothing.
    ASSERT_TRUE(TXMLBase::HasEmbeddedText(fileRows.child("tr").child("Name")));

    TRowList<TRow> list(0);
    list.BindDatabaseNode(&file, fileRows);
    list.LoadFromDatabase(true);
    ASSERT_EQ(list.GetCount(), 2);
    const pugi::xml_node name = list.Row(1)->GetDatabaseNode().child("Name");
    // The address of the stored characters is kept, not a copy. EXPECT_EQ on two char pointers
    // compares the addresses, so it notices a text that was written again even if the content is
    // the same.
    const char* text = name.value();
    list.SaveToDatabase(true);
    EXPECT_EQ(Raw(fileRows), saved);
    EXPECT_EQ(list.Row(1)->GetDatabaseNode().child("Name"), name);
    EXPECT_EQ(name.value(), text); // the same text, not written again

    list.Row(1)->Name->SetValue("renamed");
    list.Row(0)->Address->SetValue(99);
    list.SaveToDatabase(true);
    // The list built in memory gets the same two changes. Its document holds the texts in child
    // nodes, yet both must come out as the same XML.
    made.Row(1)->Name->SetValue("renamed");
    made.Row(0)->Address->SetValue(99);
    made.SaveToDatabase(true);
    EXPECT_EQ(Raw(fileRows), Raw(rows));

    // A text of its own beside an element's embedded text: the row is built
    // anew, as a save into an empty element writes it.
    for (const char* element : {"Address", "Enabled", "Name"}) {
        SCOPED_TRACE(element);
        list.Row(0)->GetDatabaseNode().child(element).append_child(pugi::node_pcdata).set_value("x");
        list.SaveToDatabase(true);
        EXPECT_EQ(Raw(fileRows), Raw(rows));
    }
}

TEST(DatabaseBinding, AddingAndDeletingItemsKeepsTheDocumentInStep)
{
    TCountingDocument doc;
    pugi::xml_node listElement = doc.DocumentElement().append_child("Units");
    TUnitList list;
    list.BindDatabaseNode(&doc, listElement);
    auto unit = std::make_unique<TFieldListUnit>(&list);
    unit->Name->SetValue("new");
    // The list takes over the unit, so the test goes on with the returned pointer. The new row is
    // bound and already holds the name, without a separate save of the list.
    TObjectBase* added = list.AddItem(std::move(unit), "tr", nullptr, true);
    EXPECT_EQ(added->GetDatabaseNode(), listElement.child("tr"));
    EXPECT_STREQ(listElement.child("tr").child("Name").child_value(), "new");
    // Deleting the item removes its element as well. The pointer from the step before is not used
    // after this.
    list.DeleteAt(0, true, true, nullptr);
    EXPECT_FALSE(listElement.child("tr"));
    // At least one file save is asked for over both steps together; the test does not fix which of
    // them makes it.
    EXPECT_GE(doc.Saves, 1);
}

TEST(DatabaseBinding, ItemsLinkedByID)
{
    TCountingDocument doc;
    pugi::xml_node unitElement = doc.DocumentElement().append_child("Unit");
    // The points look for IO elements with an ID, and the elements here are spelled io or IO, with
    // id or ID. The attribute n is there to tell the three apart once an item has been linked.
    AppendParsed(unitElement, "<io id='X' n='first'/><IO ID='x' n='other case'/><io ID='X' n='second'/><Note/>");

    TIOList list;
    TIOPoint* x = list.AddPoint("X");
    TIOPoint* y = list.AddPoint("Y");
    list.Add(std::make_unique<TObjectBase>(&list)); // no type name: left alone
    // An empty node gives nothing to search and nowhere to add, so the points stay unbound.
    list.BindItemsByID(&doc, TXMLNode());
    EXPECT_FALSE(x->IsDatabaseBound());

    list.BindItemsByID(&doc, unitElement);
    // Two elements carry the ID X, and the first in document order is taken. Nothing matches Y, so
    // a new element is made for it at the very end, after <Note>.
    EXPECT_STREQ(x->GetDatabaseNode().attribute("n").value(), "first");
    EXPECT_EQ(Raw(y->GetDatabaseNode()), "<IO ID=\"Y\"/>");
    EXPECT_EQ(unitElement.last_child(), y->GetDatabaseNode());

    // Binding again adds nothing.
    list.BindItemsByID(&doc, unitElement);
    // The last argument false makes the search ignore case: it counts the three given elements,
    // spelled io and IO, and the one made for Y. A fifth would mean that binding again had added a
    // duplicate.
    EXPECT_EQ(TXMLBase::FindChildElements(unitElement, "io", false).size(), 4u);
}

TEST(DatabaseBinding, LinkingThousandsOfItemsFindsEach)
{
    TCountingDocument doc;
    pugi::xml_node unitElement = doc.DocumentElement().append_child("Unit");
    TIOList list;
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("DIN%1").arg(i);
        list.AddPoint(name);
        // Elements exist for the even numbers only, so 2500 items must find theirs and 2500 must
        // get a new one. The total of 5000 below rules out both duplicates and gaps.
        if (i % 2 == 0)
            TXMLBase::AddElementWithAttribute(unitElement, "IO", -1, name, "ID");
    }
    list.BindItemsByID(&doc, unitElement);
    EXPECT_EQ(TXMLBase::FindChildElements(unitElement, "IO", true).size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        const TObjectBasic* item = list.GetItem(i);
        // Many of the names begin alike, such as DIN1, DIN10 and DIN100, so each item has to be
        // matched by its whole ID.
        EXPECT_EQ(QString::fromUtf8(item->GetDatabaseNode().attribute("ID").value()), item->GetName());
    }
}

TEST(DatabaseBinding, CallsWithoutDocumentOrNodeDoNothing)
{
    TCountingDocument doc;
    TFieldListUnit unit;
    TXMLNode none;
    // Each call lacks something different: the load has no node, the save has no document, and the
    // unit and the list after them were never bound. The save is shallow, the kind that otherwise
    // writes the file.
    unit.GetFieldList()->LoadFromDatabaseNode(&doc, TXMLNode(), true, none);
    unit.GetFieldList()->SaveToDatabaseNode(nullptr, doc.DocumentElement(), false, none);
    unit.SaveToDatabase(false);
    unit.LoadFromDatabase(true);
    TIOList list;
    list.LoadItemsFromElements(true, "tr");
    list.RewriteItemElements(true, "tr");
    EXPECT_EQ(doc.Saves, 0);
    // The one real document must come out untouched, with no element created and no file saved.
    // The empty prompt record shows that the calls did not report anything to the user either.
    EXPECT_EQ(Raw(doc.DocumentElement()), "<Root/>");
    EXPECT_TRUE(TestPrompt().Records().empty());
}

} // namespace
