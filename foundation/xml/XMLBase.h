// The XML document bound to one file on disk, and the node toolkit on which
// model objects are bound to elements.
//
// The DOM is pugixml: it keeps element and attribute order and CDATA
// sections, and it never loads external entities or a DTD, so a file that
// declares entities gets them as plain text, never resolved.
//
// Node references are pugixml handles. A handle to a node removed from the
// tree (or to any node of a document that was loaded again) must not be used;
// `DeleteXMLNode` clears the handle it is given.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "foundation/core/Globals.h"

#include <pugixml.hpp>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TVersionObj;
class TXMLRowText;

// Describes one element to find: by its name alone when `Attribute` is empty,
// else by its name and a key attribute whose text is `Value`.
struct TXMLTagDescription
{
    QString Element;
    QString Attribute;
    QString Value;

    bool operator==(const TXMLTagDescription&) const = default;
};

// The value child of a configuration item: element "val", no key attribute.
extern const TXMLTagDescription ValTagDescription;

using TXMLNode = pugi::xml_node;
using TXMLAttribute = pugi::xml_attribute;
using TXMLNodeArray = std::vector<pugi::xml_node>;

// The node a handle stands for (nil for a nil handle), read from the handle
// itself: pugixml's own tests and comparisons of handles are calls into the
// library, which loops over many nodes feel. Equal for handles to the same
// node; only compared, never followed.
class TXMLNodeIdentity : private pugi::xml_node
{
public:
    static const void* Of(const TXMLNode& node) noexcept { return node.*(&TXMLNodeIdentity::_root); }
};
inline bool IsNilNode(const TXMLNode& node) noexcept
{
    return TXMLNodeIdentity::Of(node) == nullptr;
}
inline bool SameNode(const TXMLNode& a, const TXMLNode& b) noexcept
{
    return TXMLNodeIdentity::Of(a) == TXMLNodeIdentity::Of(b);
}
// Whether an attribute handle is nil, read from the handle itself (as
// IsNilNode; pugixml's test is a call into the library).
inline bool IsNilAttribute(const TXMLAttribute& attribute) noexcept
{
    static_assert(std::is_trivially_copyable_v<TXMLAttribute> && sizeof(TXMLAttribute) == sizeof(std::uintptr_t));
    return std::bit_cast<std::uintptr_t>(attribute) == 0;
}
// A nil handle, made without pugixml's constructor (a call into the
// library): members and locals that objects made by the thousand start with.
inline TXMLNode NilNode() noexcept
{
    static_assert(std::is_trivially_copyable_v<TXMLNode> && sizeof(TXMLNode) == sizeof(std::uintptr_t));
    return std::bit_cast<TXMLNode>(std::uintptr_t(0));
}

// A handle as plain bits and back, without pugixml's constructor: for
// arrays of handles that are filled by the thousand and need no nil start.
inline std::uintptr_t NodeBits(const TXMLNode& node) noexcept
{
    return std::bit_cast<std::uintptr_t>(node);
}
inline TXMLNode NodeOfBits(std::uintptr_t bits) noexcept
{
    return std::bit_cast<TXMLNode>(bits);
}

class TXMLProject;

// The element children of a node that carry one name (exact case or not),
// walked in place: the nodes FindChildElements lists, without the list.
class TXMLChildElements
{
public:
    TXMLChildElements(TXMLNode node, const QString& name, bool matchCase);
    // The same for a name given as UTF-8.
    TXMLChildElements(TXMLNode node, std::string_view utf8Name, bool matchCase);
    // The first such child; nil when there is none.
    TXMLNode First() const;
    // The next such child after `child`; nil after the last.
    TXMLNode Next(TXMLNode child) const;
    // `child` when it is such a child, else the next one after it.
    TXMLNode From(TXMLNode child) const;
    int Count() const;

private:
    TXMLNode ElementFrom(TXMLNode found) const;

    TXMLNode FNode;
    // The name's UTF-8 up to its first NUL (as pugixml compares names).
    std::string FName;
    bool FMatchCase = true;
};

class TXMLBase
{
public:
    TXMLBase();
    virtual ~TXMLBase();
    TXMLBase(const TXMLBase&) = delete;
    TXMLBase& operator=(const TXMLBase&) = delete;

    // The document as the project's XML file; nil for any other document
    // (TXMLProject::AsXMLProject asks it of every document it is given).
    virtual TXMLProject* ProjectDocument() { return nullptr; }

    // ----- The document ---------------------------------------------------

    pugi::xml_document& XML() { return FDocument; }
    const pugi::xml_document& XML() const { return FDocument; }
    // The root element; a null node for an empty document.
    TXMLNode DocumentElement() const;
    // A new root element of that name, replacing any previous one.
    TXMLNode SetDocumentElement(const QString& name);
    // Empties the document (no root element).
    void Clear();
    bool IsEmpty() const { return !DocumentElement(); }

    // Encoding written into the declaration and used for saving ("UTF-16"
    // with a byte-order mark, "UTF-8", or any 8-bit encoding by name);
    // loading sets it to the encoding it detected. Saving raises `EXMLBase`
    // for an unknown name or a character the encoding cannot hold.
    const QString& Encoding() const { return FEncoding; }
    void SetEncoding(const QString& encoding) { FEncoding = encoding; }

    // The document's own file name: only the dialog operations and
    // `LoadFromFile`/`SaveToFile` use it; `Load` and `Save` use the held file.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& fileName) { FFileName = fileName; }

    // Parses a file without holding it and without `AfterLoad`.
    void LoadFromFile(const QString& path);
    // Writes the document to a file (safely, through a temporary file),
    // without holding it and without a date stamp. A document without a root
    // element is never written.
    void SaveToFile(const QString& path);
    // Parses bytes in any supported encoding; raises `EXMLBase` on bad input.
    void LoadFromBytes(const QByteArray& bytes, const QString& sourceName = QString());
    // The document as it would be written to its file.
    QByteArray SaveToBytes();

    // ----- Root attributes and versions ------------------------------------

    QString AppVersionAttrName = QStringLiteral("SWV");
    QString FileVersionAttrName = QStringLiteral("FV");
    QString DateAttrName = QStringLiteral("Date");
    QString BrandAttrName = QStringLiteral("Brand");

    virtual void WriteDate(const QDateTime& dateTime);
    virtual void AfterLoad() {}
    // Dotted text of the version objects; empty without them.
    virtual QString GetAppVersionText() const;
    virtual QString ReadAppVersionAttr() const;
    // Parses into the version object (when there is one) and, when the
    // subclass stores the version, writes the unchanged text to the root.
    virtual void SetAppVersion(const QString& text);
    virtual void WriteAppVersionAttr(const QString& text);
    virtual QString GetFileVersionText() const;
    virtual QString ReadFileVersionAttr() const;
    virtual void SetFileVersion(const QString& text);
    virtual void WriteFileVersionAttr(const QString& text);
    virtual bool StoresAppVersion() const { return false; }
    virtual bool StoresFileVersion() const { return false; }
    virtual bool CheckVersions() { return true; }
    virtual void StampDate();
    virtual void StampVersions() {}
    QString ReadBrandAttr() const;

    // ----- The held file ---------------------------------------------------

    // Reads the held file (opening and locking `HeldFileName` first when it
    // is not held), then `AfterLoad`. Any failure releases the file and
    // passes on: bad data raises `EXMLBase` and leaves the document as it was.
    virtual void Load();
    // Stamps the date (when the class asks for it) and writes the document:
    // into a new file beside the held one, flushed to the disk, locked and
    // renamed over it, so that a failure at any point leaves the previous
    // file whole; the new file is then the held one. Raises `EXMLBase`.
    virtual void Save();
    // Save dialog; saves to the chosen file with `SaveToFile`. True when saved.
    virtual bool SaveAsWithDialog(QString& fileName, bool warnOnOverwrite);
    // Binds the document to a chosen file that may not exist yet; an existing
    // one is loaded with `LoadFromFile`. True when a file was chosen.
    virtual bool SelectFileWithDialog(QString& fileName, bool warnIfExisting, bool showDialog, bool& newFile);
    // Open dialog; loads the chosen file with `LoadFromFile`. True when loaded.
    virtual bool OpenWithDialog(QString& fileName);
    virtual void CloseFile();

    void SetFileNameIfClosed(const QString& path);
    const QString& HeldFileName() const { return FHeldFileName; }
    void SetKeepFileOpen(bool keep);
    bool KeepFileOpen() const { return FKeepFileOpen; }
    // Opens and locks `HeldFileName` for reading and writing; a second opener
    // of the same file (in this process too) fails.
    void OpenFile();
    // The same, but a file that does not exist (as QFileInfo::exists answers,
    // asked only when the open fails) is no error: false, nothing held.
    bool OpenFileIfExists();
    bool IsFileOpen() const { return FHeldFd >= 0; }
    void SetModified(bool modified) { FModified = modified; }
    bool Modified() const { return FModified; }
    void SetAutoIndent();
    bool StampDateOnSave() const { return FStampDateOnSave; }
    // While set, the table rows that the configuration binding writes go
    // into text behind a placeholder node of their table (XMLRowText.h), and
    // saving the document writes them in its place: for a document built
    // only to be saved (a unit configuration). Such rows are no nodes; only
    // the saved bytes show them.
    void SetRowsAsText(bool rowsAsText) { FRowsAsText = rowsAsText; }
    bool RowsAsText() const { return FRowsAsText; }
    // The text that takes the next rows appended to `table`: the one behind
    // the table's last child when that is a placeholder, else a new one
    // behind a new placeholder. Nil unless rows go as text.
    TXMLRowText* RowTextFor(TXMLNode table);
    // While one lives, RowTextFor answers for its table from what it found
    // the first time, as long as the placeholder it found is still the
    // table's last child: for a loop that appends rows to one table.
    class TTableRows
    {
    public:
        TTableRows(TXMLBase* document, TXMLNode table);
        ~TTableRows();
        TTableRows(const TTableRows&) = delete;
        TTableRows& operator=(const TTableRows&) = delete;

    private:
        friend class TXMLBase;
        TXMLBase* FDocument;
        TXMLNode FTable;
        TXMLNode FPlaceholder;
        TXMLRowText* FText = nullptr;
        TTableRows* FOuter;
    };
    // Files this document writes are readable and writable by their owner
    // only (documents that carry passwords).
    void SetOwnerOnly(bool ownerOnly) { FOwnerOnly = ownerOnly; }
    bool OwnerOnly() const { return FOwnerOnly; }

    // How every document is parsed: declaration, comments and processing
    // instructions kept, a text of white space alone kept where it is an
    // element's only content, and an element's leading text kept in the
    // element itself rather than in a text node of its own (pugixml's
    // embedded text: a value element then costs one node, not two).
    static constexpr unsigned int ParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                                 pugi::parse_pi | pugi::parse_ws_pcdata_single |
                                                 pugi::parse_embed_pcdata;

    // ----- Node toolkit ------------------------------------------------------
    // Every helper takes the parent node first and answers nothing, empty text
    // or false when given no node. `matchCase` true compares names exactly,
    // false ignores case. Attribute values are always compared exactly.
    // Child indexes count every child node, whatever its type.
    //
    // An element's text is in one of two forms, and every helper reads and
    // changes both alike: a text child, or (in a parsed document) text
    // embedded in the element itself, which pugixml writes as it writes the
    // same text as the element's first child. Embedded text counts as the
    // element's first child (index 0) and always stays before its other
    // children; a helper that places a node before it, or that empties it,
    // first turns it into a text child. Where a helper answers "the text
    // child", for embedded text it answers the element itself: read it with
    // `value()`, change it with these helpers only.

    static bool HasEmbeddedText(TXMLNode node);
    // Turns embedded text into a text child, placed first; nothing else.
    static void MakeTextChild(TXMLNode node);
    // Removes every child and the embedded text.
    static void RemoveAllChildren(TXMLNode node);

    static TXMLNode FindChildOfType(TXMLNode node, int index, pugi::xml_node_type type);
    static TXMLNode GetTextChild(TXMLNode node, int index);
    static TXMLNode GetFirstTextChild(TXMLNode node);
    static TXMLNode GetCDataChild(TXMLNode node, int index);
    static TXMLNode GetFirstCDataChild(TXMLNode node);

    // The text of a node's value (UTF-8, as pugixml keeps it).
    static QString TextOfValue(const char* value);
    static QString GetNodeText(TXMLNode node);
    static QString GetCDataOrText(TXMLNode node);
    // The bytes GetCDataOrText reads: the first CDATA section's, else the
    // first text node's, else empty.
    static const char* CDataOrTextBytes(TXMLNode node);
    // CDataOrTextBytes of a node known to be an element (a row's cell).
    static const char* ElementCDataOrTextBytes(TXMLNode element)
    {
        // Without children the text is its own embedded one, if any.
        return IsNilNode(element.first_child()) ? element.value() : CDataOrTextBytes(element);
    }
    static TXMLNode SetNodeText(TXMLNode node, const QString& text);
    // The same for UTF-8 bytes.
    static TXMLNode SetNodeTextUtf8(TXMLNode node, const char* text);
    static TXMLNode ReplaceNodeText(TXMLNode node, const QString& text);
    static bool SetCDataText(TXMLNode node, const QString& text);
    static void RemoveCDataChildren(TXMLNode node);
    static void RemoveTextChildren(TXMLNode node);
    static TXMLNode SetValChildText(TXMLNode node, const QString& text);

    static TXMLNode FindChildElement(TXMLNode node, const QString& name, bool matchCase, int startIndex = 0);
    static TXMLNodeArray FindChildElements(TXMLNode node, const QString& name, bool matchCase, int startIndex = 0);
    // The number of element children named so (FindChildElements' count).
    static int CountChildElements(TXMLNode node, const QString& name, bool matchCase);
    static TXMLNode FindNamedChild(TXMLNode node, const QString& element, const QString& value, bool matchCaseAttribute,
                                   bool matchCaseElement, int startIndex = 0);
    static TXMLNode FindChildByAttribute(TXMLNode node, const QString& element, const QString& attribute,
                                         const QString& value, bool matchCaseAttribute, bool matchCaseElement,
                                         int startIndex = 0);
    static TXMLNode FindChildByDescription(TXMLNode node, const TXMLTagDescription& description,
                                           bool matchCaseAttribute, bool matchCaseElement, int startIndex = 0);
    static TXMLAttribute FindAttribute(TXMLNode node, const QString& name, bool matchCase);

    static TXMLNode FindOrAddChildElement(TXMLNode node, const QString& name, bool matchCase);
    static TXMLNode FindOrAddNamedChild(TXMLNode node, const QString& element, const QString& value,
                                        bool matchCaseAttribute, bool matchCaseElement);
    static TXMLNode FindOrAddChildByAttribute(TXMLNode node, const QString& element, const QString& attribute,
                                              const QString& value, bool matchCaseAttribute, bool matchCaseElement);
    static TXMLNode FindOrAddChildByDescription(TXMLNode node, const TXMLTagDescription& description,
                                                bool matchCaseAttribute, bool matchCaseElement);
    static TXMLAttribute FindOrAddAttribute(TXMLNode node, const QString& name, bool matchCase);
    static TXMLAttribute SetAttribute(TXMLNode node, const QString& name, bool matchCase, const QString& value);

    static TXMLNode AddElement(TXMLNode node, const QString& name, int index = -1);
    static TXMLNode AddNamedElement(TXMLNode node, const QString& element, int index, const QString& value);
    static TXMLNode AddElementWithAttribute(TXMLNode node, const QString& element, int index, const QString& value,
                                            const QString& attribute);
    static TXMLAttribute AddAttribute(TXMLNode node, const QString& name);
    // A detached element with attribute "name": it lives in the document and
    // is placed with `InsertNode`.
    TXMLNode CreateNamedElement(const QString& element, const QString& value);
    // Places a node made by `CreateNamedElement` (or moves any node of the
    // same document) under `parent`, appended for a negative index; answers
    // the placed node.
    static TXMLNode InsertNode(TXMLNode parent, TXMLNode child, int index = -1);
    static void SetTableAttributes(TXMLNode node, int columns, int rows);

    static int CompareNodeWithDescription(TXMLNode node, const TXMLTagDescription& description, bool matchCaseValue,
                                          bool matchCaseAttribute, bool matchCaseElement);
    static int CompareNodeWithAttribute(TXMLNode node, const QString& element, const QString& attribute,
                                        const QString& value, bool matchCaseValue, bool matchCaseAttribute,
                                        bool matchCaseElement);
    static int CompareNamedNode(TXMLNode node, const QString& element, const QString& value, bool matchCaseValue,
                                bool matchCaseAttribute, bool matchCaseElement);

    static QString ReadDescribedValueText(TXMLNode node, const TXMLTagDescription& description);
    static QString ReadItemValueText(TXMLNode node, const QString& name);

    static qint32 ReadIntegerInRange(TXMLNode node, qint32 minimum, qint32 maximum, qint32 defaultValue);
    static qint32 GetNodeIntegerInRange(TXMLNode node, const TIntRange& range);
    static qint32 ReadIntegerWithSpecial(TXMLNode node, qint32 minimum, qint32 maximum, qint32 defaultValue,
                                         qint32 special);
    static qint32 GetNodeIntegerWithSpecial(TXMLNode node, const TIntRange& range, qint32 special);
    static double ReadFloatInRange(TXMLNode node, double minimum, double maximum, double defaultValue);
    static double GetNodeFloatInRange(TXMLNode node, const TFloatRange& range);
    static bool ReadNodeBoolean(TXMLNode node, bool defaultValue);
    static bool ReadConfigBoolean(TXMLNode node, bool defaultValue);
    // The same, `text` being CDataOrTextBytes(node).
    static bool ReadConfigBoolean(TXMLNode node, const char* text, bool defaultValue);
    static TXMLNode SetNodeInteger(TXMLNode node, qint32 value);
    static TXMLNode SetNodeFloat(TXMLNode node, double value);
    static TXMLNode SetNodeBoolean(TXMLNode node, bool value);

    static int IndexOfXMLNode(TXMLNode node);
    static void DeleteXMLNode(TXMLNode& node);

protected:
    // The time that `StampDate` writes; a seam for tests.
    virtual QDateTime CurrentDateTime() const;
    void SetStampDateOnSave(bool stamp) { FStampDateOnSave = stamp; }
    // The versions of the root; a subclass that uses them creates both.
    std::unique_ptr<TVersionObj> FAppVersion;
    std::unique_ptr<TVersionObj> FFileVersion;

private:
    void ReleaseStream();
    // The document parsed is this one now, in that encoding.
    void TakeParsed(pugi::xml_document& parsed, const QString& encoding);
    // The document serialised as UTF-8 with `flags`, the rows of every
    // placeholder written in its place.
    QByteArray SaveUtf8(unsigned int flags);
    // The document as it is written to its file, handed to `writer` as it
    // is made.
    void SaveTo(pugi::xml_writer& writer);
    // The document written into the open file `fd`: 0, or the errno value of
    // the write that failed.
    int SaveToFileDescriptor(int fd);

    pugi::xml_document FDocument;
    // Holds elements made by `CreateNamedElement` until they are placed.
    pugi::xml_document FDetached;
    QString FEncoding = QStringLiteral("UTF-8");
    QString FFileName;
    QString FHeldFileName;
    int FHeldFd = -1;
    bool FKeepFileOpen = true;
    bool FModified = false;
    bool FStampDateOnSave = false;
    bool FAutoIndent = false;
    bool FOwnerOnly = false;
    bool FRowsAsText = false;
    // RowTextFor without a table being appended to.
    TXMLRowText* RowTextForNode(TXMLNode table);
    // The row texts are gone: no table being appended to answers from them.
    void ForgetRowTexts();
    // The row texts, numbered by their placeholders.
    std::vector<std::unique_ptr<TXMLRowText>> FRowTexts;
    // The table whose rows are being appended on this thread, innermost
    // first.
    static inline thread_local TTableRows* FTableRows = nullptr;
};
