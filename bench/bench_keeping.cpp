// Costs of keeping a register through the years, as ratios to a baseline
// measured in the same run:
//  - attaching a 10 MB file (encrypted into the person folder) and opening it
//    (decrypted to a private copy), against copying the same file with `cp`;
//  - restoring a 50 MB register from a backup (check, copy of the current
//    file, online backup into the live register), against opening it.
//
//   build/bench/bench_keeping [--attachments | --restore]
//
// The 50 MB register is generated once under build/bench/data/ (delete the
// file to generate it again). A quick run (benchmode.h) uses a 1 MB file and a
// 2 MB register made in a temporary folder.

#include "attachmentfolder.h"
#include "benchmode.h"
#include "openedcopies.h"
#include "registerstore.h"
#include "restore.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& before = {})
{
    QVector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

bool benchAttachments(const QTemporaryDir& dir)
{
    const QString source = dir.filePath(QStringLiteral("scan.pdf"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QByteArray chunk(1 << 20, '\0');
        QRandomGenerator generator(10);
        for (int mb = 0; mb < BenchMode::size(10, 1); ++mb) {
            generator.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
        }
    }
    const int runs = BenchMode::size(7, 1);
    int copies = 0;
    const double cp = medianMs(runs, [&] {
        QProcess::execute(QStringLiteral("cp"), {source, dir.filePath(QStringLiteral("copie%1.pdf").arg(++copies))});
    });
    const AttachmentFolder folder(dir.filePath(QStringLiteral("pieces")));
    int person = 0;
    QString error;
    bool ok = true;
    const double attach
        = medianMs(runs, [&] { ok = folder.add(source, ++person, QStringLiteral("scan.pdf"), &error) && ok; });
    const double open = medianMs(runs, [&] {
        ok = !OpenedCopies::open(folder.filePath(1, QStringLiteral("scan.pdf")), QStringLiteral("scan.pdf"), &error)
                  .isEmpty()
            && ok;
    });
    OpenedCopies::removeOwnCopies();
    if (!ok) {
        std::printf("Erreur : %s\n", qUtf8Printable(error));
        return false;
    }
    std::printf("Pièce jointe de %d Mo (médiane de %d) : cp %.1f ms, ajout chiffré %.1f ms (rapport %.2f),"
                " ouverture %.1f ms (rapport %.2f)\n",
                BenchMode::size(10, 1), runs, cp, attach, attach / cp, open, open / cp);
    return true;
}

// A register of about `megabytes` MB: drafts with long comments, in one
// write transaction of the store's.
bool generateRegister(const QString& path, int megabytes)
{
    RegisterStore* db = RegisterStore::getInstance();
    if (!TestSupport::createAndOpenRegister(path))
        return false;
    QSqlQuery(QStringLiteral("PRAGMA synchronous = OFF"));
    db->session().setCompanyId(db->references().insertSociete({{"nom", "Grande entreprise"}}));
    return db->inOneTransaction([&] {
        for (int i = 1; i <= megabytes * 256; ++i) {
            QString comment;
            for (int line = 0; comment.size() < 3800; ++line)
                comment += QStringLiteral("Entrée %1, ligne %2 du commentaire. ").arg(i).arg(line);
            if (db->persons().insertPersonne({{"nom", QStringLiteral("NOM%1").arg(i)},
                                              {"prenom", QStringLiteral("Prénom")},
                                              {"type_contrat", QStringLiteral("C.D.I")},
                                              {"date_entree", QStringLiteral("01/02/2015")},
                                              {"commentaire", comment}})
                <= 0)
                return false;
        }
        return true;
    });
}

bool benchRestore()
{
    RegisterStore* db = RegisterStore::getInstance();
    const QTemporaryDir quickFolder;
    const QString data = BenchMode::quick() ? quickFolder.path() + QLatin1Char('/')
                                            : QCoreApplication::applicationDirPath() + QStringLiteral("/data/");
    QDir().mkpath(data);
    const int megabytes = BenchMode::size(50, 2);
    const QString cached = data + QStringLiteral("restore-%1mb.ldg").arg(megabytes);
    if (!QFile::exists(cached)) {
        std::printf("  génération de %s...\n", qUtf8Printable(cached));
        std::fflush(stdout);
        QFile::remove(cached + QStringLiteral(".tmp"));
        if (!generateRegister(cached + QStringLiteral(".tmp"), megabytes)
            || !QFile::rename(cached + QStringLiteral(".tmp"), cached))
            return false;
    }
    // Worked on a copy: the cached file stays as generated.
    const QString live = data + QStringLiteral("restore-live.ldg");
    QFile::remove(live);
    QFile::copy(cached, live);
    const QString save = RegisterStore::backupFolderPath();
    QDir(save).removeRecursively();
    if (!db->openDataFile(live))
        return false;
    const int runs = BenchMode::size(5, 1);
    const double opening = medianMs(runs, [&] { db->openDataFile(live); });
    // The backup written back: the file as generated, under a backup's name.
    const QString backup = save + RegisterStore::backupStem(live) + QStringLiteral(".20240101000000.save.ldg");
    QFile::copy(cached, backup);
    bool ok = true;
    QString reason;
    const double restore = medianMs(runs, [&] {
        const Restore::Outcome outcome = Restore::fromCopy(backup);
        ok = ok && outcome.restored;
        reason = outcome.reason;
    });
    QDir(save).removeRecursively();
    QFile::remove(live);
    if (!ok) {
        std::printf("Erreur : %s\n", qUtf8Printable(reason));
        return false;
    }
    std::printf("Registre de %.1f Mo (médiane de %d) : ouverture %.1f ms, restauration %.1f ms (rapport %.2f)\n",
                QFileInfo(cached).size() / 1048576.0, runs, opening, restore, restore / opening);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    TestSupport::useTestInstallation(dir.path());
    const QStringList args = app.arguments();
    const bool all = !args.contains(QStringLiteral("--attachments")) && !args.contains(QStringLiteral("--restore"));
    if ((all || args.contains(QStringLiteral("--attachments"))) && !benchAttachments(dir))
        return 1;
    if ((all || args.contains(QStringLiteral("--restore"))) && !benchRestore())
        return 1;
    return 0;
}
