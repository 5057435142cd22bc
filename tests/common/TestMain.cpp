// Test entry shared by every test executable.
#include <gtest/gtest.h>

#include <QtGlobal>

#ifdef TARVIX_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include "common/ScriptedPrompt.h"

int main(int argc, char** argv)
{
    // Every machine runs the tests in the same locale, whatever the user who
    // runs them has chosen (a comma decimal separator turns the "0.52" a test
    // types into an invalid entry): the C locale with UTF-8 text, for this
    // process and the peers it starts. Tests of another locale switch to it
    // themselves (TScopedLocale).
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
#ifdef TARVIX_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TARVIX_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // Every test starts with a prompt that refuses unexpected questions; tests
    // that expect questions script their answers on it.
    ::testing::AddGlobalTestEnvironment(new tarvix::test::TScriptedPromptEnvironment);
    return RUN_ALL_TESTS();
}
