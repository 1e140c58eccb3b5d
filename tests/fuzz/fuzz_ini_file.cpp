// The settings reader and its in-place writer, on any bytes: no crash, and
// what set writes is read back as given while every other value stays.
// Input: a value (UTF-8), a NUL byte, then the file's bytes.
#include "db/settings/IniFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

const QString kSection = QStringLiteral("database");

std::optional<QString> readable(const IniFile& ini, const QString& key)
{
    const auto value = ini.value(kSection, key);
    if (!value || !value->problem.isEmpty())
        return std::nullopt;
    return value->text;
}

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray valueBytes = split < 0 ? QByteArray() : input.left(split);
    const QByteArray fileBytes = split < 0 ? input : input.mid(split + 1);
    IniFile ini = IniFile::parse(fileBytes, QStringLiteral("/fuzz/gondola.ini"));
    for (const char* key : {"location", "user", "role"})
        (void)ini.value(kSection, QLatin1String(key));
    (void)ini.sectionProblems(kSection);
    if (!ini.problem().isEmpty())
        return 0;
    require(ini.bytes() == fileBytes);

    const QString value = QString::fromUtf8(valueBytes);
    if (value.toUtf8() != valueBytes)
        return 0; // not text: the command line never hands such a value over
    const auto userBefore = readable(ini, QStringLiteral("user"));
    if (!ini.setValue(kSection, QStringLiteral("location"), value).isEmpty())
        return 0;
    const IniFile again = IniFile::parse(ini.bytes(), ini.path());
    require(again.problem().isEmpty());
    require(readable(again, QStringLiteral("location")) == value);
    require(readable(again, QStringLiteral("user")) == userBefore);
    IniFile removed = again;
    removed.remove(kSection, QStringLiteral("location"));
    const IniFile gone = IniFile::parse(removed.bytes(), ini.path());
    require(!gone.value(kSection, QStringLiteral("location")));
    require(readable(gone, QStringLiteral("user")) == userBefore);
    return 0;
}
