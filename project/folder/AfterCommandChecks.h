// Checks that run after every command that succeeded in a change scope,
// once it has stored everything: what must hold between any two commands
// (a count kept beside the project's data equal to a fresh count of it).
// The program installs none; the tests install theirs.
#pragma once

#include <QList>

#include <functional>

class TProject;

using TAfterCommandCheck = std::function<void(TProject* project)>;

inline QList<TAfterCommandCheck>& AfterCommandChecks()
{
    static QList<TAfterCommandCheck> checks;
    return checks;
}

inline void RunAfterCommandChecks(TProject* project)
{
    for (const TAfterCommandCheck& check : AfterCommandChecks())
        check(project);
}
