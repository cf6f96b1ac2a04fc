// The recovery sheet: one page holding the installation key, from which a
// working ledgora.ini is written again; never a trace of the key in the log.

#include "installation.h"
#include "recoverysheet.h"
#include "recoverysheetpdf.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Function-local static, so every message kept by keepMessage lands in one list that lives for the
// whole run; the test clears it before each capture so earlier output is never scanned.
QStringList& logged()
{
    static QStringList messages;
    return messages;
}

// Message handler for qInstallMessageHandler that ignores the type and context and keeps only the
// text, so every message emitted while the sheet is written can be searched for the key
// afterwards.
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logged() << message;
}

// All six group and other permission bits; ANDed with a file's permissions, any nonzero result
// means someone besides the owner may read, write or run it.
constexpr QFileDevice::Permissions groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// What a person does with the printed sheet: writes the "[General]" line and
// the key's line, as printed, into a new text file.
QString rebuildIni(const QString& sheetText, const QString& path)
{
    // MultilineOption makes ^ and $ match at each line's edges, so this takes the first line of
    // the sheet text that starts with "dataFileKey=", whole, up to its end.
    const QRegularExpressionMatch line
        = QRegularExpression(QStringLiteral("^dataFileKey=.*$"), QRegularExpression::MultilineOption).match(sheetText);
    // No such line on the sheet: the empty string, which the caller treats as failure.
    if (!line.hasMatch())
        return {};
    QFile ini(path);
    if (!ini.open(QIODevice::WriteOnly))
        return {};
    // The line is copied exactly as the sheet shows it, with no quoting or escaping added, so the
    // test proves the printed form alone is enough to read the key back.
    ini.write("[General]\n" + line.captured(0).toUtf8() + "\n");
    return path;
}

// The key as read from the grouped lines under "Clé de l'installation :"
// (or another heading).
QString groupedKeyRead(const QString& sheetText, const QString& heading = QStringLiteral("Clé de l'installation :"))
{
    const QStringList lines = sheetText.split(QLatin1Char('\n'));
    // indexOf needs a line exactly equal to the heading; when it returns -1, the start >= 0 test
    // in the loop stops it at once and an empty key is returned.
    const int start = lines.indexOf(heading);
    QString key;
    // A line of one to four ASCII letters or digits per group, groups split by single spaces, e.g.
    // "5f3a 9c0e 7b21"; accented or punctuated text never matches.
    const QRegularExpression groups(QStringLiteral("^[0-9A-Za-z]{1,4}( [0-9A-Za-z]{1,4})*$"));
    for (int i = start + 1; start >= 0 && i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        // Blank lines between the heading and the first group are skipped. A blank line after
        // groups have been read fails the pattern and ends the key.
        if (line.isEmpty() && key.isEmpty())
            continue;
        if (!groups.match(line).hasMatch())
            break;
        key += line;
    }
    // Spaces between groups are dropped, so "0a1b 2c3d" gives back "0a1b2c3d".
    return key.remove(QLatin1Char(' '));
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the whole test object; each data row works in a subfolder named
    // after its data tag, and the command test works in "outil".
    QTemporaryDir m_dir;

private slots:
    // Test mode points QStandardPaths at test-specific locations, so the run leaves the user's
    // real folders alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void groupedKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("grouped");
        // 32 characters split into eight groups of four.
        QTest::newRow("generated key") << "0a1b2c3d4e5f60718293a4b5c6d7e8f9"
                                       << "0a1b 2c3d 4e5f 6071 8293 a4b5 c6d7 e8f9";
        // Six characters give one full group and a last group of two.
        QTest::newRow("length not a multiple of four") << "ABCDEF"
                                                       << "ABCD EF";
        // A key holding spaces or accented letters comes back unchanged, not regrouped.
        QTest::newRow("spaces kept whole") << "clé de test"
                                           << "clé de test";
        QTest::newRow("signs kept whole") << "a-b_c"
                                          << "a-b_c";
    }

    void groupedKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, grouped);
        QCOMPARE(RecoverySheet::groupedKey(key), grouped);
    }

    // The sheet of an installation, read back from the PDF, rebuilds a
    // ledgora.ini that opens the register.
    void sheetRebuildsTheInstallation_data()
    {
        QTest::addColumn<QString>("key");
        // A 48-character hex key: the groupable case, whose first three groups the PDF text is
        // checked for.
        QTest::newRow("generated key") << "5f3a9c0e7b21d4886a0f1e2d3c4b5a69788796a5b4c3d2e1";
        // A typed key with accents, spaces, a quote and a semicolon; if isGroupable refuses it,
        // only the dataFileKey line of the sheet is checked.
        QTest::newRow("typed key with accents and spaces") << "clé de test 'ledgora' ; été";
    }

    void sheetRebuildsTheInstallation()
    {
        QFETCH(QString, key);
        // A subfolder per data row, so the two rows never share an ini file or a register.
        const QString folder = m_dir.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        const QString ini = folder + "/ledgora.ini";
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("dataFileKey", key);
            settings.setValue("defaultAdminPassword", "défaut");
        }
        TestSupport::useBuiltPlugins();
        Installation::setFilePath(ini);
        const QString file = folder + "/Registre Durand.ldg";
        QVERIFY(TestSupport::createAndOpenRegister(file));
        // One company in the register; counting active companies after the reopen proves the data
        // came through under the rebuilt key.
        QVERIFY(RegisterStore::getInstance()->references().insertSociete(
                    {{"nom", "Durand"}, {"adresse", ""}, {"telephone", ""}})
                > 0);

        const QString pdf = folder + "/fiche.pdf";
        QString error;
        // Cleared first, so only messages from writing the sheet are examined.
        logged().clear();
        // The handler is swapped in only around writePdf and the previous one restored right
        // after, so test output before and after is not captured.
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        const bool written = RecoverySheet::writePdf(pdf, file, &error);
        qInstallMessageHandler(previous);
        QVERIFY2(written, qPrintable(error));
        // Each captured message must not hold the whole key as a substring.
        for (const QString& message : logged())
            QVERIFY2(!message.contains(key), "the key went to the log");

        QCOMPARE(TestSupport::pdfPageCount(pdf), 1);
        QVERIFY(!(QFileInfo(pdf).permissions() & groupOrOther));
        const QString text = TestSupport::pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Fiche de secours")));
        QVERIFY(text.contains(QStringLiteral("Registre Durand.ldg")));
        QVERIFY(text.contains(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        if (RecoverySheet::isGroupable(key)) {
            // The first three groups of the generated key; the block runs only for keys that
            // isGroupable accepts, so the typed key skips it.
            QVERIFY(text.contains(QStringLiteral("5f3a 9c0e 7b21")));
            QCOMPARE(groupedKeyRead(text), key);
        }

        // A new machine: nothing but the sheet's text.
        QDir().mkpath(folder + "/nouveau");
        // Rebuilt from the extracted text alone, as on a machine with nothing but the sheet.
        const QString rebuilt = rebuildIni(text, folder + "/nouveau/ledgora.ini");
        QVERIFY2(!rebuilt.isEmpty(), qPrintable(text));
        RegisterStore* db = RegisterStore::getInstance();
        // The default connection is closed so the register is opened again from scratch under the
        // rebuilt installation file.
        QSqlDatabase::database().close();
        Installation::setFilePath(rebuilt);
        // The rebuilt file must yield the very same key, accents and spaces included for the typed
        // row.
        QCOMPARE(Installation::dataFileKey(), key);
        QVERIFY2(db->openDataFile(file), qPrintable(db->lastError()));
        QCOMPARE(db->references().getSocietesActives().size(), 1);
        // The first ini is made current again so later tests see the installation they set up.
        Installation::setFilePath(ini);
    }

    void commandWritesTheSheet()
    {
        const QString folder = m_dir.filePath("outil");
        QVERIFY(QDir().mkpath(folder));
        TestSupport::useTestInstallation(folder);
        const QString file = folder + "/registre.ldg";
        QVERIFY(TestSupport::createAndOpenRegister(file));
        // Starts the tool with --installation pointing at the folder's ini, then the given args.
        // It writes the input to standard input and closes it, so any prompt past the input sees
        // end of file. It waits up to 120 seconds and returns the exit code with standard output
        // and error joined.
        const auto run = [&](const QStringList& args, const QByteArray& input = QByteArray()) {
            QProcess tool;
            tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                       QStringList{"--installation", folder + "/ledgora.ini"} + args);
            tool.write(input);
            tool.closeWriteChannel();
            tool.waitForFinished(120000);
            return qMakePair(tool.exitCode(),
                             QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError()));
        };
        const QString pdf = folder + "/fiche.pdf";
        // The test administrator password followed by a newline, as if typed at the prompt.
        const QByteArray admin = TestSupport::testAdminPassword().toUtf8() + "\n";
        // Only for an administrator of the register, with the password.
        QVERIFY(RegisterStore::getInstance()->accounts().insertAcces({{"pseudo", "saisie"},
                                                                      {"password", "secret"},
                                                                      {"actif", "1"},
                                                                      {"role", "Saisie"},
                                                                      {"societe_acces", "0"}})
                > 0);
        // No --account; a wrong password; no input at all; a non-administrator with its right
        // password.
        const QList<QPair<QStringList, QByteArray>> refusals{
            {{"recovery-sheet", file, "--pdf", pdf}, admin},
            {{"recovery-sheet", file, "--account", "admin", "--pdf", pdf}, "mauvais\n"},
            {{"recovery-sheet", file, "--account", "admin", "--pdf", pdf}, QByteArray()},
            {{"recovery-sheet", file, "--account", "saisie", "--pdf", pdf}, "secret\n"},
        };
        for (const auto& [args, input] : refusals) {
            const auto refused = run(args, input);
            // Exit code 1 or 4 is accepted for each refusal, and no PDF may be left behind.
            QVERIFY2(refused.first == 1 || refused.first == 4, qPrintable(refused.second));
            QVERIFY(!QFileInfo::exists(pdf));
        }
        // The sheet carries the register's fingerprint as verify prints it
        // when the sheet is made (its own recovery code's act comes after).
        const auto verified = run({"verify", file});
        // Captures the fingerprint text after "Empreinte du registre : ": a key part of 16 hex
        // digits, then a register number and 16 more hex digits.
        const QString fingerprint = QRegularExpression(QStringLiteral("Empreinte du registre : (clé [0-9a-f]{16} ;"
                                                                      " registre n° \\d+ : [0-9a-f]{16})"))
                                        .match(verified.second)
                                        .captured(1);
        QVERIFY2(!fingerprint.isEmpty(), qPrintable(verified.second));
        const auto written = run({"recovery-sheet", file, "--account", "admin", "--pdf", pdf}, admin);
        QVERIFY2(written.first == 0, qPrintable(written.second));
        // The tool's output must never contain the installation key.
        QVERIFY(!written.second.contains(TestSupport::testDataFileKey()));
        QCOMPARE(TestSupport::pdfPageCount(pdf), 1);
        const QString text = TestSupport::pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("registre.ldg")));
        QVERIFY(text.contains(QStringLiteral("dataFileKey=")));
        // simplified() folds line breaks and runs of spaces in the PDF text, so a wrapped line
        // still matches.
        QVERIFY2(text.simplified().contains(QStringLiteral("Empreinte du registre : ") + fingerprint),
                 qPrintable(text));
        // It names the installation file this installation reads.
        QVERIFY2(text.simplified().contains(
                     QStringLiteral("le fichier texte %1 ").arg(QDir::toNativeSeparators(folder + "/ledgora.ini"))),
                 qPrintable(text));

        // Never over the register itself, nor without --pdf.
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Pointing --pdf at the register itself gives exit code 4, and the register's bytes must
        // stay exactly as read before.
        QCOMPARE(run({"recovery-sheet", file, "--account", "admin", "--pdf", file}, admin).first, 4);
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        // Without --pdf the tool stops with exit code 1.
        QCOMPARE(run({"recovery-sheet", file, "--account", "admin"}, admin).first, 1);

        // The sheet's recovery code gives the administrator a new password;
        // a wrong code, or the code of a sheet printed before the newest,
        // changes nothing.
        const QString code = groupedKeyRead(text, QStringLiteral("Code de secours des administrateurs :"));
        // 32 characters once the spaces between groups are removed.
        QCOMPARE(code.size(), 32);
        const QByteArray newPassword = "un autre mot de passe 2026";
        // Counts newlines in the journal output as its rows; equal counts before and after prove a
        // refused attempt adds no entry.
        const auto journalRows = [&] { return run({"journal", file}).second.count(QLatin1Char('\n')); };
        const int rowsBefore = journalRows();
        // Standard input carries the code, then the new password. A refusal must give exit 4 and
        // "Code de secours refusé", add no journal row, and leave the old administrator password
        // working.
        const auto refusedCode = [&](const QString& wrong) {
            const auto refused
                = run({"recover", file, "--account", "admin"}, wrong.toUtf8() + "\n" + newPassword + "\n");
            QVERIFY2(refused.first == 4, qPrintable(refused.second));
            QVERIFY2(refused.second.contains(QStringLiteral("Code de secours refusé")), qPrintable(refused.second));
            QCOMPARE(journalRows(), rowsBefore);
            QCOMPARE(run({"info", file, "--account", "admin"}, admin).first, 0);
        };
        QString wrong = code;
        // Swaps the sixth character, 'A' for 'B' and anything else for 'A', so the code always
        // differs from the real one in exactly one place.
        wrong[5] = wrong.at(5) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        refusedCode(wrong);
        // Not an administrator: refused even with the right code.
        QCOMPARE(run({"recover", file, "--account", "saisie"}, code.toUtf8() + "\n" + newPassword + "\n").first, 4);

        const auto recovered
            = run({"recover", file, "--account", "admin"}, code.toLower().toUtf8() + "\n" + newPassword + "\n");
        QVERIFY2(recovered.first == 0, qPrintable(recovered.second));
        // The old password is refused (exit 4) and the new one accepted (exit 0).
        QCOMPARE(run({"info", file, "--account", "admin"}, admin).first, 4);
        QCOMPARE(run({"info", file, "--account", "admin"}, newPassword + "\n").first, 0);
        const QStringList journal = run({"journal", file}).second.split(QLatin1Char('\n'));
        // Exactly one journal line records the act, and it names the admin account.
        const QStringList act = journal.filter(QStringLiteral("mot de passe rétabli avec le code de secours"));
        QCOMPARE(act.size(), 1);
        QVERIFY2(act.first().contains(QStringLiteral(" | admin | ")), qPrintable(act.first()));
        // The act is signed by the account's new, certified key.
        const auto verifiedAfter = run({"verify", file});
        QVERIFY2(verifiedAfter.first == 0, qPrintable(verifiedAfter.second));
        // A new sheet, under the new password, takes the former code's place.
        QVERIFY(QFile::remove(pdf));
        QCOMPARE(run({"recovery-sheet", file, "--account", "admin", "--pdf", pdf}, newPassword + "\n").first, 0);
        const int rowsAfter = journalRows();
        // The first sheet's code is now refused and the journal gains no row.
        const auto stale = run({"recover", file, "--account", "admin"}, code.toUtf8() + "\nencore un autre 2026\n");
        QCOMPARE(stale.first, 4);
        QCOMPARE(journalRows(), rowsAfter);
    }
};

int main(int argc, char* argv[])
{
    // This attribute must be set before the application object is created, which is why main is
    // written out here instead of using a test macro.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
