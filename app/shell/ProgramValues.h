// The program-wide values the main window reads from its settings at start
// and the commands, pages and dialogs read afterwards: brand, product and
// title, folders, the production switch, whether a project is open, and the
// units the mapping edits ask to reprogram. One set for the process.
#pragma once

#include <QString>
#include <QStringList>

// The title the program has unless the settings give another (key TITLE).
QString BuiltInApplicationTitle();

// Program-wide values of the main window's unit, one set for the process.
struct TProgramValues
{
    // Key BRAND; kept by the project when its file is stamped.
    QString BrandText = QStringLiteral("Kavro");
    // Key BRANDSTR; names the per-user settings key and is written into
    // Project.ini as the application name.
    QString ProductString = QStringLiteral("Tarvix Configuration Utility");
    // Key VER_TEXT_VARIANT: shown after the build number.
    QString VersionTextVariant;
    QString ApplicationTitle = BuiltInApplicationTitle();
    // The program's folder and its file name without ending.
    QString ProgramFolder;
    QString ProgramName;
    // Program folder + "/" + key TEMPLATES; empty without templates.
    QString TemplateFolder;
    // Key TEST_TEMPLATES of the development settings.
    QString TestTemplateFolder;
    // Key REGISTRY_KEY.
    QString RegistryKeyOverride;
    // Start folder of the project dialogs.
    QString WorkingFolder;
    // A project is open and its tree built.
    bool ProjectOpen = false;
    // Key Production of MISC: no splash, "View Raw Config" shown.
    bool ProductionMode = false;
    // True after the main window's first show.
    bool FirstShow = false;
    // The IDs of the open project's units that mapping edits ask to
    // reprogram, each once, in the order they were added; and whether the
    // warning is due (UnitsToReprogram.h).
    QStringList UnitsToReprogram;
    bool ReprogramWarningDue = false;
};
TProgramValues& ProgramValues();
// Back to the values at program start (tests).
void ResetProgramValues();
// Sets the application title: the program's values and the title Qt gives
// message boxes.
void SetApplicationTitle(const QString& title);
