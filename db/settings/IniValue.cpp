#include "db/settings/IniValue.h"

#include "base/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringDecoder>

#include <optional>

namespace {

// QSettings escapes a backslash as "\\" and a quote as "\"" (and control
// characters, which no setting holds); any other backslash is a person's.
bool writtenByHand(QStringView raw)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\'))
            continue;
        if (i + 1 == raw.size() || (raw[i + 1] != QLatin1Char('\\') && raw[i + 1] != QLatin1Char('"')))
            return true;
        ++i;
    }
    return false;
}

QString asWritten(QString raw)
{
    if (raw.size() >= 2 && raw.startsWith(QLatin1Char('"')) && raw.endsWith(QLatin1Char('"')))
        raw = raw.mid(1, raw.size() - 2);
    return raw;
}

QString decodeLine(const QByteArray& bytes, const QString& path, int line)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(line);
    QStringDecoder ansi(QStringDecoder::System);
    return ansi.decode(bytes);
#else
    throw DatabaseError(QStringLiteral("A linha %1 de %2 não está em UTF-8: grave o arquivo em UTF-8.")
                            .arg(line)
                            .arg(QDir::toNativeSeparators(path)));
#endif
}

} // namespace

QHash<QString, IniValue> readIniSection(const QString& path, const QString& section)
{
    QHash<QString, IniValue> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QHash<QString, QString> raws;
    bool inSection = false;
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        QByteArray bytes = file.readLine();
        if (number == 1 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // The structure is ASCII; only a value needs decoding.
        const QString line = QString::fromLatin1(bytes).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QLatin1Char('[') + section + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSection || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        // The last one counts, as in QSettings.
        const QString decoded = decodeLine(bytes, path, number).trimmed();
        raws.insert(key, decoded.mid(decoded.indexOf(QLatin1Char('=')) + 1).trimmed());
        values.insert(key, IniValue{QString(), path, number});
    }
    // QSettings' own reading of what it wrote, the names found without case
    // (the last group and key of that name count); the file is parsed once,
    // and only when some value needs it.
    std::optional<QHash<QString, QString>> written;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString& raw = raws.value(it.key());
        if (writtenByHand(raw)) {
            it->text = asWritten(raw);
            continue;
        }
        if (!written) {
            written.emplace();
            QSettings settings(path, QSettings::IniFormat);
            for (const QString& group : settings.childGroups()) {
                if (group.compare(section, Qt::CaseInsensitive) != 0)
                    continue;
                settings.beginGroup(group);
                for (const QString& name : settings.childKeys())
                    written->insert(name.toLower(), settings.value(name).toString());
                settings.endGroup();
            }
        }
        it->text = written->value(it.key());
    }
    return values;
}
