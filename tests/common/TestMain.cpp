// Test entry shared by every test executable.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#if defined(TARVIX_TEST_SESSION)
#include "app/TarvixApplication.h"
#elif defined(TARVIX_TEST_GUI)
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include "common/ScriptedPrompt.h"
#include "foundation/core/WriteDoor.h"

int main(int argc, char** argv)
{
    // Every machine runs the tests in the same locale, whatever the user who
    // runs them has chosen (a comma decimal separator turns the "0.52" a test
    // types into an invalid entry): the C locale with UTF-8 text, for this
    // process and the peers it starts. Tests of another locale switch to it
    // themselves (TScopedLocale).
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    // Nor do they read or leave anything in the user's home (a file dialog
    // keeps its history there): the per-user folders are this run's own.
    QTemporaryDir user;
    if (user.isValid()) {
        const QDir folder(user.path());
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = folder.filePath(QString::fromLatin1(name));
            folder.mkdir(path, owner);
            qputenv(name, QFile::encodeName(path));
        }
    }
#if defined(TARVIX_TEST_GUI) || defined(TARVIX_TEST_SESSION)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    ::testing::InitGoogleTest(&argc, argv);
#if defined(TARVIX_TEST_SESSION)
    // A session test runs the program as it runs: its own application object,
    // real dialogs and message boxes.
    TTarvixApplication app(argc, argv);
#elif defined(TARVIX_TEST_GUI)
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
#if defined(TARVIX_TEST_GUI) || defined(TARVIX_TEST_SESSION)
    // The window runs every change of a project as a command: a project file
    // written outside one fails the test that wrote it. TARVIX_WRITE_CHECK=0
    // or 1 overrides the default.
    constexpr bool WriteCheckByDefault = false;
    const QByteArray check = qgetenv("TARVIX_WRITE_CHECK");
    if (check.isEmpty() ? WriteCheckByDefault : check != "0")
        SetWriteOutsideCommandHandler([](const QString& path) {
            ADD_FAILURE() << "A project file was written outside a command: " << path.toStdString();
        });
    else
        SetWriteOutsideCommandHandler([](const QString&) {});
#else
    // The model's own tests change projects without the window's commands.
    SetWriteOutsideCommandHandler([](const QString&) {});
#endif
#if !defined(TARVIX_TEST_SESSION)
    // Every test starts with a prompt that refuses unexpected questions; tests
    // that expect questions script their answers on it.
    ::testing::AddGlobalTestEnvironment(new tarvix::test::TScriptedPromptEnvironment);
#endif
    return RUN_ALL_TESTS();
}
