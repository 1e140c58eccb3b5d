// Wine hands a Windows program none of the variables whose names start with
// QT_ (QT_QPA_PLATFORM, QT_SCALE_FACTOR). tools/wine-test passes them on as
// GONDOLA_WINE_QT_...; they are put back here, before the test's
// application object reads them.
#include <QProcessEnvironment>
#include <QtGlobal>

namespace {

void restoreQtVariables()
{
    const QString prefix = QStringLiteral("GONDOLA_WINE_");
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys())
        if (name.startsWith(prefix))
            qputenv(name.mid(prefix.size()).toLatin1().constData(), environment.value(name).toUtf8());
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(restoreQtVariables)
