#pragma once

#include <QStringList>

// The lines of a statement; joined by line breaks when sent.
class TStrings {
public:
    TStrings() = default;
    TStrings(std::initializer_list<QString> lines) : m_lines(lines) {}

    void Clear() { m_lines.clear(); ++m_revision; }
    void Add(const QString& line) { m_lines << line; ++m_revision; }
    int Count() const { return int(m_lines.size()); }
    QString Text() const { return m_lines.join(QLatin1Char('\n')); }
    // Changes on every edit, so a user of the text knows to parse it again.
    quint64 revision() const { return m_revision; }

private:
    QStringList m_lines;
    quint64 m_revision = 0;
};
