/*
 * Words what the gondola-config commands share: paths in the platform's form, a value's origin,
 * and a refusal.
 */
#include "config/Commands.h"

#include "config/ConsoleText.h"
#include "db/settings/ConnectionSettings.h"

#include <QDir>

QString iniPath() { return QDir::toNativeSeparators(ConnectionSettings::iniPath()); }

QString sourceOf(const QString& from)
{
    // A policy key is not a file path, so its separators stay untouched.
    if (from == ConnectionSettings::kPolicySource)
        return QStringLiteral("pela política de grupo, %1").arg(from);
    return QStringLiteral("de %1").arg(QDir::toNativeSeparators(from));
}

int refuse(const QString& why)
{
    err() << "gondola-config: " << why << " Nada foi alterado.\n";
    return 1;
}
