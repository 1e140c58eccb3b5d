// gondola-config's command line, any arguments: no crash, and a set's
// location is read back as given. The settings live in a folder of the
// fuzzer's own, the credential store is out of reach (no session bus), and
// check, which would connect to whatever server an input names, is not run.
// Input: a first byte choosing the form, then the arguments split at NUL
// bytes (form 0), or a location (form 1: set --location VALUE).
#include "config/CommandLine.h"
#include "base/DatabaseError.h"
#include "db/settings/ConnectionSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir* g_folder = nullptr;

// As gondola-config's main runs it.
int run(const QStringList& arguments)
{
    try {
        return runConfigCommandLine(arguments);
    } catch (const DatabaseError&) {
        return 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QTemporaryDir folder;
    g_folder = &folder;
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("user")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", folder.filePath(QStringLiteral("machine")).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/gondola-fuzz-bus");
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    // Each input from no settings at all, so that a crash replays alone.
    for (const char* layer : {"user", "machine"})
        QDir(g_folder->filePath(QLatin1String(layer))).removeRecursively();
    if (data[0] % 2 == 1) {
        const QString location = QString::fromUtf8(rest);
        if (location.toUtf8() != rest)
            return 0;
        const int code = run({QStringLiteral("set"), QStringLiteral("--location"), location});
        // Written (0, or 3 where the store could not be asked): read back as given.
        if ((code == 0 || code == 3) && ConnectionSettings::load().location != location.trimmed())
            std::abort();
        return 0;
    }
    QStringList arguments;
    for (const QByteArray& part : rest.split('\0'))
        arguments << QString::fromUtf8(part);
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("check"))
        return 0;
    (void)run(arguments);
    return 0;
}
