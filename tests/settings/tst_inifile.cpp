#include "settings/IniFile.h"
#include "tests/common/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

using Write = QStringList; // section, key, value
using Writes = QList<Write>;

namespace {

QString dataFile(const QString &name)
{
    return QStringLiteral(PELLMORA_TEST_DATA "/") + name;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void countGrammar_data();
    void countGrammar();
    void readInteger();

    void readString_data();
    void readString();
    void readCutsAtCharacterBoundary_data();
    void readCutsAtCharacterBoundary();
    void readSections();
    void missingFileReadsDefaultsAndIsNotCreated();

    void writes_data();
    void writes();

private:
    QTemporaryDir FDir;
};

void TestIniFile::countGrammar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("expected");
    const std::optional<int> none;

    QTest::addRow("decimal") << "2" << std::optional(2);
    QTest::addRow("0x") << "0x2" << std::optional(2);
    QTest::addRow("0X") << "0X2" << std::optional(2);
    QTest::addRow("dollar") << "$2" << std::optional(2);
    QTest::addRow("x") << "x2" << std::optional(2);
    QTest::addRow("X") << "X1f" << std::optional(31);
    QTest::addRow("plus") << "+2" << std::optional(2);
    QTest::addRow("minus") << "-1" << std::optional(-1);
    QTest::addRow("leading spaces") << "  2" << std::optional(2);
    QTest::addRow("one leading space") << " 2" << std::optional(2);
    QTest::addRow("leading zeros") << "0000000000002" << std::optional(2);
    QTest::addRow("zero") << "0" << std::optional(0);
    QTest::addRow("signed hex") << "-$2" << std::optional(-2);
    QTest::addRow("int max") << "2147483647" << std::optional(INT_MAX);
    QTest::addRow("int min") << "-2147483648" << std::optional(INT_MIN);
    QTest::addRow("hex all ones") << "$FFFFFFFF" << std::optional(-1);
    QTest::addRow("hex top bit") << "0x80000000" << std::optional(INT_MIN);
    QTest::addRow("hex largest positive") << "$7fffffff" << std::optional(INT_MAX);
    QTest::addRow("hex leading zeros not significant") << "$000000001" << std::optional(1);

    QTest::addRow("above int max") << "2147483648" << none;
    QTest::addRow("below int min") << "-2147483649" << none;
    QTest::addRow("nine hex digits") << "$100000000" << none;
    QTest::addRow("empty") << "" << none;
    QTest::addRow("only spaces") << "   " << none;
    QTest::addRow("trailing space") << "2 " << none;
    QTest::addRow("word") << "two" << none;
    QTest::addRow("trailing letter") << "2a" << none;
    QTest::addRow("sign only") << "-" << none;
    QTest::addRow("space after sign") << "- 2" << none;
    QTest::addRow("two signs") << "+-2" << none;
    QTest::addRow("prefix only") << "0x" << none;
    QTest::addRow("dollar only") << "$" << none;
    QTest::addRow("sign after prefix") << "$-1" << none;
    QTest::addRow("hex digit in decimal") << "1F" << none;
    QTest::addRow("tab") << "\t2" << none;
    QTest::addRow("decimal point") << "2.0" << none;
    QTest::addRow("full-width digit") << QStringLiteral("２") << none;
}

void TestIniFile::countGrammar()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(TryStrToInt(text), expected);
}

void TestIniFile::readInteger()
{
    const QString path = FDir.filePath(QStringLiteral("integer.ini"));
    QVERIFY(WriteFile(path, "[S]\nGood= 0x10 \nBad=12abc\nEmpty=\n"));
    const TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("S", "Good", 7), 16);
    QCOMPARE(ini.ReadInteger("S", "Bad", 7), 7);
    QCOMPARE(ini.ReadInteger("S", "Empty", 7), 7);
    QCOMPARE(ini.ReadInteger("S", "Missing", 7), 7);
}

void TestIniFile::readString_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString rules = QStringLiteral("rules.ini");
    const QString def = QStringLiteral("<default>");
    QTest::addRow("blanks around names and value") << rules << "Settings"
                                                   << "ComputerCount"
                                                   << "2";
    QTest::addRow("letter case") << rules << "SETTINGS"
                                 << "computerCOUNT"
                                 << "2";
    QTest::addRow("double quotes taken off") << rules << "ComputerInfo1"
                                             << "ComputerName"
                                             << "Office PC";
    QTest::addRow("single quotes taken off") << rules << "ComputerInfo1"
                                             << "MacAddress"
                                             << "001B213A4F5C";
    QTest::addRow("unbalanced quote kept") << rules << "ComputerInfo1"
                                           << "Quoted"
                                           << "\"unbalanced";
    QTest::addRow("mixed quotes kept") << rules << "ComputerInfo1"
                                       << "Mixed"
                                       << "\"mixed'";
    QTest::addRow("empty value is not the default") << rules << "ComputerInfo1"
                                                    << "Empty"
                                                    << "";
    QTest::addRow("blank value") << rules << "ComputerInfo1"
                                 << "Blanks"
                                 << "";
    QTest::addRow("line without = is no key") << rules << "ComputerInfo1"
                                              << "no equals sign here" << def;
    QTest::addRow("key before any section") << rules << ""
                                            << "stray" << def;
    QTest::addRow("unknown section") << rules << "Unknown"
                                     << "Whatever"
                                     << "keep me";
    QTest::addRow("key only in a duplicate section") << rules << "ComputerInfo1"
                                                     << "ComputerName"
                                                     << "Office PC";
    QTest::addRow("later section") << rules << "ComputerInfo2"
                                   << "MacAddress"
                                   << "00E04C680001";
    QTest::addRow("missing section") << rules << "ComputerInfo9"
                                     << "ComputerName" << def;
    QTest::addRow("missing key") << rules << "Settings"
                                 << "Other" << def;
    QTest::addRow("CRLF line ends") << "crlf-no-final-eol.ini"
                                    << "ComputerInfo1"
                                    << "ComputerName"
                                    << "A";
    QTest::addRow("last line without line end") << "crlf-no-final-eol.ini"
                                                << "ComputerInfo1"
                                                << "MacAddress"
                                                << "0A0B0C0D0E0F";
    QTest::addRow("byte-order mark") << "bom.ini"
                                     << "Settings"
                                     << "ComputerCount"
                                     << "4";
    QTest::addRow("Shift-JIS value") << "windows-shift-jis.INI"
                                     << "ComputerInfo2"
                                     << "ComputerName" << QStringLiteral("ファイルサーバー");
    QTest::addRow("missing file") << "no-such-file.ini"
                                  << "Settings"
                                  << "ComputerCount" << def;
}

void TestIniFile::readString()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const TIniFile ini(dataFile(file));
    QCOMPARE(ini.ReadString(section, key, QStringLiteral("<default>")), expected);
}

void TestIniFile::readCutsAtCharacterBoundary_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    const QByteArray a2047(2047, 'a');
    const QString kai = QStringLiteral("会");
    QTest::addRow("ascii over the limit") << QByteArray(3000, 'a') << QString(a2047);
    QTest::addRow("ascii at the limit") << a2047 << QString(a2047);
    QTest::addRow("quotes not counted") << "\"" + a2047 + "\"" << QString(a2047);
    QTest::addRow("utf-8 two bytes across the limit")
        << QByteArray(2046, 'a') + "\xC3\xA9" << QString(QByteArray(2046, 'a'));
    QTest::addRow("utf-8 three bytes across the limit")
        << QByteArray(2045, 'a') + kai.toUtf8() + "zz" << QString(QByteArray(2045, 'a'));
    QTest::addRow("utf-8 ending at the limit")
        << QByteArray(2044, 'a') + kai.toUtf8() + "zz" << QString(QByteArray(2044, 'a')) + kai;
    QTest::addRow("shift-jis pair across the limit")
        << QByteArray(2046, 'a') + "\x89\xEF" << QString(QByteArray(2046, 'a'));
    QTest::addRow("shift-jis pair ending at the limit")
        << QByteArray(2045, 'a') + "\x89\xEFz" << QString(QByteArray(2045, 'a')) + kai;
}

void TestIniFile::readCutsAtCharacterBoundary()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    const QString path = FDir.filePath(QStringLiteral("long.ini"));
    QVERIFY(WriteFile(path, "[S]\r\nName=" + value + "\r\n"));
    const TIniFile ini(path);
    QCOMPARE(ini.ReadString("S", "Name", {}), expected);
}

void TestIniFile::readSections()
{
    const TIniFile ini(dataFile(QStringLiteral("rules.ini")));
    QCOMPARE(ini.ReadSections(), QStringList({"Settings", "computerinfo1", "Unknown", "ComputerInfo2"}));
}

void TestIniFile::missingFileReadsDefaultsAndIsNotCreated()
{
    const QString path = FDir.filePath(QStringLiteral("never-written.ini"));
    {
        TIniFile ini(path);
        QCOMPARE(ini.ReadString("Settings", "ComputerCount", "d"), "d");
        QCOMPARE(ini.ReadSections(), QStringList());
        QCOMPARE(ini.Contents(), QByteArray());
        ini.UpdateFile(); // nothing written, nothing to put on disk
    }
    QVERIFY(!QFile::exists(path));
}

void TestIniFile::writes_data()
{
    QTest::addColumn<QString>("input"); // empty: no file yet
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QString>("expected");

    QTest::addRow("replace in place, append key and section, keep the rest")
        << "rules.ini"
        << Writes{{"SETTINGS", "ComputerCount", "3"},       {"ComputerInfo1", "computername", "Desk"},
                  {"ComputerInfo1", "Added", "new"},        {"ComputerInfo1", "Empty", "x"},
                  {"ComputerInfo3", "ComputerName", "New"}, {"computerinfo2", "MacAddress", ""}}
        << "rules-written.expected.ini";
    QTest::addRow("CRLF file, last line without line end")
        << "crlf-no-final-eol.ini"
        << Writes{{"ComputerInfo1", "Extra", "1"}, {"ComputerInfo2", "ComputerName", "B"}}
        << "crlf-no-final-eol.expected.ini";
    QTest::addRow("LF file, last line without line end")
        << "lf-no-final-eol.ini" << Writes{{"Settings", "New", "x"}} << "lf-no-final-eol.expected.ini";
    QTest::addRow("header without line end")
        << "header-only.ini" << Writes{{"Settings", "ComputerCount", "7"}} << "header-only.expected.ini";
    QTest::addRow("byte-order mark kept")
        << "bom.ini" << Writes{{"Settings", "ComputerCount", "5"}, {"ComputerInfo1", "ComputerName", "x"}}
        << "bom.expected.ini";
    QTest::addRow("new file, line breaks and quotes")
        << ""
        << Writes{{"ComputerInfo1", "ComputerName", "a\r\nb\nc\r\rd"},
                  {"ComputerInfo1", "Next", "\"quoted\""}}
        << "new-file.expected.ini";
}

void TestIniFile::writes()
{
    QFETCH(QString, input);
    QFETCH(Writes, writes);
    QFETCH(QString, expected);

    const QString path = FDir.filePath(QStringLiteral("written.ini"));
    QFile::remove(path);
    if (!input.isEmpty())
        QVERIFY(WriteFile(path, ReadFile(dataFile(input))));
    const QByteArray before = ReadFile(path);
    const QByteArray wanted = ReadFile(dataFile(expected));
    QVERIFY(!wanted.isEmpty());

    TIniFile ini(path);
    for (const Write &w : writes)
        ini.WriteString(w[0], w[1], w[2]);
    QCOMPARE(ini.Contents(), wanted);
    QCOMPARE(ReadFile(path), before); // nothing on disk until UpdateFile
    ini.UpdateFile();
    QCOMPARE(ReadFile(path), wanted);

    // What was written reads back, line breaks as blanks, from this object and a fresh one.
    const TIniFile reread(path);
    for (const Write &w : writes) {
        QString value = w[2];
        value.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
        QCOMPARE(ini.ReadString(w[0], w[1], "<default>"), value);
        QCOMPARE(reread.ReadString(w[0], w[1], "<default>"), value);
    }
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
