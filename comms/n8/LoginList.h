// The login candidates of one connection attempt to an N8 unit.
//
// Each entry is a user name and a password ("name=password" as text); a
// cursor walks through them so that the login tries the remembered passwords
// one after the other before it asks the user. Two entries are the same only
// when name and password are equal exactly: passwords are case-sensitive.
//
// The built-in login (user name and password) comes from the settings file,
// section N8, keys LoginName and LoginPassword; neither is ever logged.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The built-in user name and password of N8 units ("vosk" unless the
// settings file says otherwise).
QString DefaultN8LoginName();
QString DefaultN8LoginPassword();

class TLoginList
{
public:
    // One entry: the built-in user name and password.
    TLoginList();

    // Adds name "=" password unless that exact entry is there; an empty
    // password still makes an entry.
    void AddLogin(const QString& name, const QString& password);
    // Clears the list and adds each "name=password" text not yet present
    // (the name ends at the first "=").
    void SetLogins(const QStringList& entries);
    void Clear();
    // Entries, cursor and default name.
    void CopyFrom(const TLoginList& other);
    std::unique_ptr<TLoginList> Clone() const;

    int Count() const { return int(FEntries.size()); }
    QString Name(int index) const;
    QString Password(int index) const;

    void ResetCursor() { Cursor = 0; }
    void Next() { ++Cursor; }
    bool HasCurrent() const { return Cursor >= 0 && Cursor < Count(); }
    // The entry at the cursor; empty without one.
    QString CurrentName() const;
    QString CurrentPassword() const;

    int Cursor = 0;
    // The user name used when no candidate is left.
    QString DefaultName;

private:
    struct TEntry
    {
        QString Name;
        QString Password;
        bool operator==(const TEntry&) const = default;
    };
    std::vector<TEntry> FEntries;
};
