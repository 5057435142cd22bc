// A field told as one text: everything its class, its setters and its
// settings give it (names, tags, paths, limits, default, version, flags,
// caption, ID element, unit text, value tag, frame class) and its value.
// Two fields alike give the same text.
#pragma once

#include "foundation/objects/ObjectListBase.h"

#include <QString>
#include <QStringList>

namespace tarvix::test {

// Empty parts keep their bars, so the place of a text tells which part it is: element "E" with
// only an attribute "a" gives "E|a|", with only a value "a" it gives "E||a".
inline QString TagText(const TXMLTagDescription& tag)
{
    return tag.Element + u'|' + tag.Attribute + u'|' + tag.Value;
}

// Steps keep the order of the list, so the same tags in another order give another text. An empty
// path gives an empty text, while a path of one empty tag still gives "||".
inline QString PathText(const QList<TXMLTagDescription>& path)
{
    QStringList steps;
    for (const TXMLTagDescription& step : path)
        steps.append(TagText(step));
    return steps.join(u'/');
}

// Entries are added in a fixed order, the common ones first, then those of the special types. Each
// special type is found by its own cast and not by an else chain, so a field that is several of
// these types gets the entries of each, and one that is none of them ends after its value.
inline QString FieldPortrait(TFieldDynamic& field)
{
    QStringList parts;
    const auto add = [&parts](const char* what, const QString& text) {
        parts.append(QString::fromLatin1(what) + u'=' + text);
    };
    // Widening to qint64 lets counts, limits and flags share one form; a bool comes out as 1 or 0.
    const auto number = [](qint64 value) { return QString::number(value); };
    add("class", field.ClassName());
    add("name", field.GetFieldName());
    add("object name", field.GetName());
    add("element", field.GetDatabaseElementName());
    add("tag", TagText(field.GetXMLTagDescription()));
    add("config path", PathText(field.GetXMLConfigParentPath()));
    add("database path", PathText(field.GetDatabaseParentPath()));
    add("caption", field.GetCaption());
    add("ID element", field.GetIDElementName());
    add("version", number(field.GetMinConfigVersion()));
    // One digit for each flag, in the order of the calls below. With flags of 0 or 1, "0110000" is
    // a field that is in the config and in the database and nothing else. A new flag needs both a
    // marker and an arg call.
    add("flags", QString::fromLatin1("%1%2%3%4%5%6%7")
                     .arg(field.GetHexEncoded())
                     .arg(field.GetInConfig())
                     .arg(field.GetInDatabase())
                     .arg(field.GetUseCData())
                     .arg(field.GetValueInValChild())
                     .arg(field.GetReadOnly())
                     .arg(field.GetWriteDefault()));
    add("value tag", TagText(field.GetValueTagDescription()));
    add("unit", field.GetUnitText());
    // The address stands for the class, and a null pointer gives 0. Addresses can differ from run
    // to run, so compare portraits within one process and do not store them as expected text.
    add("frame", number(qint64(reinterpret_cast<quintptr>(field.GetFrameClass()))));
    add("saved", number(field.GetSaved()));
    add("tracks", number(field.GetTrackChanges()));
    TFieldDynamic::TSavedValue value;
    field.SaveValue(value);
    // All four members are written whatever the type of the field. A null ID text is written as
    // "(null)" to keep it apart from an empty one, which QString's == would treat as equal.
    add("value", number(value.Number) + u'|' + QString::number(value.Real) + u'|' + value.Text + u'|' +
                     (value.IDText.isNull() ? QStringLiteral("(null)") : value.IDText));
    if (auto* integer = dynamic_cast<TFieldInteger*>(&field)) {
        const TIntRange& range = integer->GetRange();
        add("range", number(range.Minimum) + u'|' + number(range.Maximum) + u'|' + number(range.Default));
    }
    if (auto* byte = dynamic_cast<TFieldByte*>(&field)) {
        const TIntRange& range = byte->GetRange();
        add("range", number(range.Minimum) + u'|' + number(range.Maximum) + u'|' + number(range.Default));
    }
    if (auto* boolean = dynamic_cast<TFieldBoolean*>(&field))
        add("default", number(boolean->GetDefault()));
    if (auto* real = dynamic_cast<TFieldDouble*>(&field)) {
        const TFloatRange& range = real->GetRange();
        add("range", QString::number(range.Minimum) + u'|' + QString::number(range.Maximum) + u'|' +
                         QString::number(range.Default));
    }
    if (auto* text = dynamic_cast<TFieldStringBase*>(&field)) {
        add("default", text->GetDefault());
        add("lengths", number(text->GetMinLength()) + u'|' + number(text->GetMaxLength()));
        add("expands", number(text->GetExpandLineFeedsOnRead()));
    }
    if (auto* address = dynamic_cast<TFieldIPAddress*>(&field))
        add("default", number(address->GetDefault()));
    if (auto* id = dynamic_cast<TFieldIntegerID*>(&field)) {
        add("default ID", id->GetDefaultIDText());
        add("ID text", id->GetIDText());
    }
    if (auto* hash = dynamic_cast<TFieldIntegerHashID*>(&field))
        add("lowest", number(hash->GetLowestNumber()));
    return parts.join(QStringLiteral("; "));
}

// The portraits of the fields in an object's field list, in its order.
inline QStringList ObjectPortrait(const TObjectBase& object)
{
    QStringList portraits;
    // An object without a field list gives an empty result, the same as one whose list holds no
    // fields.
    if (TFieldListDynamic* list = object.GetFieldList())
        for (int i = 0; i < list->GetCount(); ++i)
            portraits.append(FieldPortrait(*list->GetField(i)));
    return portraits;
}

} // namespace tarvix::test
