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
