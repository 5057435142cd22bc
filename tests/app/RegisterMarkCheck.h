// The check the window tests run after every command that succeeded: the
// register marks of the project's N8 units equal a fresh count of the
// mappings the project holds. Installed once per test program by
// InstallRegisterMarkCheck.
#pragma once

#include "n8model/mappings/RegisterMarkCount.h"
#include "project/folder/AfterCommandChecks.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

#include <gtest/gtest.h>

namespace tarvix::test {

// The differences of the project's marks, each a line; empty without
// project or when they agree.
inline QStringList RegisterMarkDifferencesOf(const TProject* project)
{
    const TUnits* units = project ? TUnits::AsUnits(project->GetUnits()) : nullptr;
    return units ? RegisterMarkDifferences(*units) : QStringList();
}

inline bool InstallRegisterMarkCheck()
{
    AfterCommandChecks().append([](TProject* project) {
        const QStringList differences = RegisterMarkDifferencesOf(project);
        if (differences.isEmpty())
            return;
        // A block of a thousand registers differs at each: the first few tell.
        constexpr int Shown = 8;
        QStringList shown = differences.mid(0, Shown);
        if (differences.size() > Shown)
            shown.append(QStringLiteral("... and ") + QString::number(differences.size() - Shown) +
                         QStringLiteral(" more"));
        ADD_FAILURE() << "After the command the register marks differ from a fresh count:\n"
                      << shown.join(QLatin1Char('\n')).toStdString();
    });
    return true;
}

} // namespace tarvix::test
