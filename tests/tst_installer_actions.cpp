// The MSI's own actions, as far as they run outside Windows Installer:
// the command line they give gondola-config, the data an immediate action
// hands a deferred one, and the machine's settings folder taken over.
#include "db/settings/MachineFolder.h"
#include "installer/ActionData.h"
#include "installer/ArgumentQuoting.h"

#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

#include <shellapi.h>

class InstallerActions : public QObject {
    Q_OBJECT

private slots:
    void argumentsArriveWhole_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("a server and a path") << QStringLiteral("servidor:/dados/LOJA.FDB");
        QTest::newRow("a closing backslash") << QStringLiteral("servidor:C:\\Dados\\");
        QTest::newRow("two closing backslashes") << QStringLiteral("\\\\servidor\\dados\\\\");
        QTest::newRow("a quote inside") << QStringLiteral("ETI\"QUETAS");
        QTest::newRow("backslashes before a quote") << QStringLiteral("a\\\\\"b");
        QTest::newRow("blanks") << QStringLiteral("  dois  espaços ");
        QTest::newRow("empty") << QString();
        QTest::newRow("accents and a tab") << QStringLiteral("Gôndola\tAção");
    }
    // Parsed back as every Windows program (and Qt) parses its command line.
    void argumentsArriveWhole()
    {
        QFETCH(QString, value);
        const std::wstring line = L"gondola-config.exe set " + quotedArgument(value.toStdWString()) + L" fim";
        int count = 0;
        wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
        QVERIFY(arguments);
        const QStringList parsed = [&] {
            QStringList list;
            for (int i = 0; i < count; ++i)
                list << QString::fromWCharArray(arguments[i]);
            return list;
        }();
        LocalFree(arguments);
        QCOMPARE(parsed, (QStringList{QStringLiteral("gondola-config.exe"), QStringLiteral("set"), value,
                                      QStringLiteral("fim")}));
    }

    void fieldsArriveAsGiven()
    {
        const std::vector<std::optional<std::wstring>> fields{L"C:\\Program Files\\Gondola\\", std::nullopt,
                                                              L"12:-x:", std::wstring(), std::wstring{L'a', L'\0', L'b'}};
        QCOMPARE(unpackFields(packFields(fields)), std::optional(fields));
        QCOMPARE(unpackFields(std::wstring()), std::optional(std::vector<std::optional<std::wstring>>{}));
        for (const wchar_t* broken : {L"5:abc", L"x", L"3", L"-3abc", L"99999999999:a"})
            QVERIFY2(!unpackFields(broken), qPrintable(QString::fromWCharArray(broken)));
    }

    // A folder nobody made yet, and one a clerk made first with a
    // gondola.ini of theirs: taken over, the file's text kept. Wine keeps no
    // rights it is given (it reports rights made up from the Unix file
    // modes), so what the folder's rights become is not read back here.
    void machineFolderTakenOver_data()
    {
        QTest::addColumn<bool>("madeByAClerk");
        QTest::newRow("missing") << false;
        QTest::newRow("made by a clerk") << true;
    }
    void machineFolderTakenOver()
    {
        QFETCH(bool, madeByAClerk);
        QTemporaryDir programData;
        QVERIFY(programData.isValid());
        const QString folder = programData.filePath(QStringLiteral("gondola"));
        const QByteArray text = "[database]\nlocation=outro:/x.fdb\n";
        if (madeByAClerk) {
            QVERIFY(QDir().mkpath(folder));
            QFile ini(folder + QStringLiteral("/gondola.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size());
        }
        qputenv("ProgramData", QDir::toNativeSeparators(programData.path()).toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("ProgramData"); });
        QCOMPARE(QString::fromStdWString(MachineFolder::path()), QDir::toNativeSeparators(folder));
        QCOMPARE(QString::fromStdWString(MachineFolder::protect()), QString());
        QVERIFY(QFileInfo(folder).isDir());
        QFile ini(folder + QStringLiteral("/gondola.ini"));
        if (madeByAClerk) {
            QVERIFY(ini.open(QIODevice::ReadOnly));
            QCOMPARE(ini.readAll(), text);
        } else {
            QVERIFY(!ini.exists());
        }
    }
};

QTEST_GUILESS_MAIN(InstallerActions)
#include "tst_installer_actions.moc"
