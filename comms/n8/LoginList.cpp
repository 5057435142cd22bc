/*
 * Keeps an ordered set of name and password pairs and hands them out by index or at the cursor. A
 * new list holds one entry read from the settings, while SetLogins replaces the entries with
 * parsed texts. Moving the cursor is up to the caller, and a lookup outside the list gives an
 * empty string.
 */
#include "comms/n8/LoginList.h"

#include "foundation/settings/ConfigDBObject.h"

#include <algorithm>

namespace {

const QString LoginSection = QStringLiteral("N8");
const QString BuiltInLogin = QStringLiteral("vosk");

} // namespace

QString DefaultN8LoginName()
{
    return ReadIniString(LoginSection, QStringLiteral("LoginName"), BuiltInLogin);
}

QString DefaultN8LoginPassword()
{
    return ReadIniString(LoginSection, QStringLiteral("LoginPassword"), BuiltInLogin);
}

TLoginList::TLoginList() : DefaultName(DefaultN8LoginName())
{
    AddLogin(DefaultName, DefaultN8LoginPassword());
}

void TLoginList::AddLogin(const QString& name, const QString& password)
{
    const TEntry entry{name, password};
    // A repeated pair keeps its first place, so the order of trying does not change.
    if (std::find(FEntries.begin(), FEntries.end(), entry) == FEntries.end())
        FEntries.push_back(entry);
}

void TLoginList::SetLogins(const QStringList& entries)
{
    Clear();
    for (const QString& text : entries) {
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals < 0)
            AddLogin(text, QString());
        else
            AddLogin(text.left(equals), text.mid(equals + 1));
    }
}

void TLoginList::Clear()
{
    // The cursor stays where it is; after a refill, ResetCursor is needed to start at the first
    // entry.
    FEntries.clear();
}

void TLoginList::CopyFrom(const TLoginList& other)
{
    FEntries = other.FEntries;
    Cursor = other.Cursor;
    DefaultName = other.DefaultName;
}

std::unique_ptr<TLoginList> TLoginList::Clone() const
{
    auto copy = std::make_unique<TLoginList>();
    // Replaces the built-in entry the constructor has just added.
    copy->CopyFrom(*this);
    return copy;
}

QString TLoginList::Name(int index) const
{
    return index >= 0 && index < Count() ? FEntries[size_t(index)].Name : QString();
}

QString TLoginList::Password(int index) const
{
    return index >= 0 && index < Count() ? FEntries[size_t(index)].Password : QString();
}

QString TLoginList::CurrentName() const
{
    return Name(Cursor);
}

QString TLoginList::CurrentPassword() const
{
    return Password(Cursor);
}
