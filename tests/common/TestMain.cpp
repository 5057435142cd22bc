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

#if defined(TARVIX_TEST_GUI) || defined(TARVIX_TEST_SESSION)
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <string>

namespace {

// The calls that led here, one a line, names demangled (a build linked with
// -rdynamic names the program's own functions too).
std::string CallStack()
{
    std::string where;
    void* frames[48];
    const int count = backtrace(frames, 48);
    char** names = backtrace_symbols(frames, count);
    for (int i = 1; names && i < count; ++i) {
        std::string line = names[i];
        const auto open = line.find('(');
        const auto plus = open == std::string::npos ? open : line.find('+', open);
        if (plus != std::string::npos && plus > open + 1) {
            int status = 0;
            char* name = abi::__cxa_demangle(line.substr(open + 1, plus - open - 1).c_str(), nullptr, nullptr, &status);
            if (name) {
                line = name;
                std::free(name);
            }
        }
        where += "\n  @ " + line.substr(0, 200);
    }
    std::free(names);
    return where;
}

#if defined(TARVIX_TEST_SESSION)
using TApplicationBase = TTarvixApplication;
#else
using TApplicationBase = QApplication;
#endif

// The application of the window tests: it counts the events it is answering,
// so that a project write is judged where the program answers the user (a
// key, a click, a timer, a queued call) and not where a test arranges its
// project through the model before it acts.
class TCheckedApplication : public TApplicationBase
{
public:
    using TApplicationBase::TApplicationBase;

    bool notify(QObject* receiver, QEvent* event) override
    {
        ++Answering;
        struct TLeave
        {
            ~TLeave() { --Answering; }
        } leave;
        return TApplicationBase::notify(receiver, event);
    }

    static inline int Answering = 0;
};

} // namespace
#endif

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
    TCheckedApplication app(argc, argv);
#elif defined(TARVIX_TEST_GUI)
    TCheckedApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
#if defined(TARVIX_TEST_GUI) || defined(TARVIX_TEST_SESSION)
    // The window runs every change of a project as a command: a project file
    // written outside one while the program answers an event fails the test
    // that wrote it. TARVIX_WRITE_CHECK=0 turns the check off, =all extends
    // it to the writes a test makes itself; TARVIX_WRITE_CHECK_TRACE=1 adds
    // the calls that led to the write.
    constexpr bool WriteCheckByDefault = true;
    const QByteArray check = qgetenv("TARVIX_WRITE_CHECK");
    if (check.isEmpty() ? WriteCheckByDefault : check != "0")
        SetWriteOutsideCommandHandler(
            [all = check == "all", trace = qgetenv("TARVIX_WRITE_CHECK_TRACE") == "1"](const QString& path) {
                if (all || TCheckedApplication::Answering > 0)
                    ADD_FAILURE() << "A project file was written outside a command: " << path.toStdString()
                                  << (trace ? CallStack() : std::string());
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
