#include "importflow.h"

#include "csvfile.h"
#include "csvformat.h"
#include "csvimport.h"
#include "dialogsetup.h"
#include "dsnmapping.h"
#include "dsnreader.h"
#include "importdialog.h"
#include "outputfile.h"
#include "registerstore.h"
#include "startfolders.h"
#include "tablecsv.h"
#include "userprompt.h"
#include "xlsxexport.h"
#include "xlsxreader.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>

namespace {

QString written(const ImportPreview::Counts& counts)
{
    return QStringLiteral("Import enregistré : %1 nouvelle(s) fiche(s) en attente de validation, %2 modification(s),"
                          " %3 date(s) de sortie.")
        .arg(counts.newEntries)
        .arg(counts.changes)
        .arg(counts.exits);
}

} // namespace

ImportFlow::ImportFlow(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_db(RegisterStore::getInstance())
{
}

QString ImportFlow::startFolder() const
{
    return m_folder.isEmpty() ? StartFolders::documents() : m_folder;
}

void ImportFlow::rememberFolder(const QString& file)
{
    m_folder = QFileInfo(file).absolutePath();
}

void ImportFlow::importDsn()
{
    const QStringList paths
        = UserPrompt::openFileNames(m_window, QStringLiteral("Importer une DSN"), startFolder(),
                                    QStringLiteral("DSN (*.dsn *.txt *.edi);;Tous les fichiers (*)"));
    if (paths.isEmpty())
        return;
    rememberFolder(paths.first());
    // Every file is read whole first: one malformed file and nothing is proposed.
    ImportEntries entries;
    QStringList names;
    QStringList warnings;
    for (const QString& path : paths) {
        Dsn::File file;
        Dsn::Error error;
        const QString name = QFileInfo(path).fileName();
        if (!Dsn::readFile(path, &file, &error)) {
            const QString where = error.line > 0 ? QStringLiteral(", ligne %1").arg(error.line) : QString();
            UserPrompt::error(m_window,
                              QStringLiteral("Le fichier %1 ne peut pas être importé%2 : %3.\n\nRien n'a été"
                                             " importé.")
                                  .arg(name, where, error.reason));
            return;
        }
        entries << DsnMapping::entries(file, name);
        warnings << DsnMapping::notices(file, name);
        names << name;
    }
    ImportDialog dialog(m_window, m_db, m_db->session().companyId(), ImportDialog::Source::Dsn);
    QString error;
    const QString source = QStringLiteral("%1 : %2 contrat(s) lu(s). Société ouverte : %3.")
                               .arg(names.join(QStringLiteral(", ")))
                               .arg(entries.size())
                               .arg(m_db->session().companyName());
    if (!dialog.preview(entries, names, source, warnings, &error)) {
        UserPrompt::error(m_window, QStringLiteral("Le registre n'a pas pu être lu : ") + error);
        return;
    }
    prepareModalDialog(&dialog, QStringLiteral("Ledgora - Importer une DSN"), TitleButtons::NoHelp);
    if (dialog.exec() != QDialog::Accepted)
        return;
    emit registerChanged();
    UserPrompt::inform(m_window, QMessageBox::Information, QStringLiteral("Import"), written(dialog.written()));
}

void ImportFlow::importCsv()
{
    const QString path = UserPrompt::openFileName(
        m_window, QStringLiteral("Importer un tableau (CSV)"), startFolder(),
        QStringLiteral("Tableau CSV ou classeur Excel (*.csv *.txt *.xlsx);;Tous les fichiers (*)"));
    if (path.isEmpty())
        return;
    rememberFolder(path);
    CsvImport::Context context;
    context.interims = m_db->references().getInterims(-1);
    context.groupements = m_db->references().getGroupEmployeurs(-1);
    context.ecoles = m_db->references().getEcoles(-1);
    for (const FieldMap& nationalite : qAsConst(m_db->references().nationalites()))
        context.nationalites << nationalite.value(QStringLiteral("label"));
    for (const FieldMap& nationalite : qAsConst(m_db->references().nationalitesUE()))
        context.permitFree << nationalite.value(QStringLiteral("label"));
    CsvImport::Result result;
    Csv::Error error;
    const QString name = QFileInfo(path).fileName();
    if (!CsvImport::readFile(path, context, &result, &error)) {
        const QString where = error.line > 0 ? QStringLiteral(", ligne %1").arg(error.line) : QString();
        UserPrompt::error(m_window,
                          QStringLiteral("Le tableau %1 ne peut pas être importé%2 : %3.\n\nRien n'a été"
                                         " importé.")
                              .arg(name, where, error.reason));
        return;
    }
    QStringList warnings;
    if (!result.ignoredColumns.isEmpty())
        warnings << QStringLiteral("Colonnes inconnues, ignorées : ")
                + result.ignoredColumns.join(QStringLiteral(", "));
    for (const CsvImport::BadRow& bad : qAsConst(result.badRows))
        warnings << QStringLiteral("Ligne %1 non importée : %2").arg(bad.line).arg(bad.reason);
    ImportDialog dialog(m_window, m_db, m_db->session().companyId(), ImportDialog::Source::Spreadsheet);
    QString readError;
    // A workbook has no separator.
    const QString format = result.separator.isNull()
        ? result.encoding
        : QStringLiteral("%1, séparateur « %2 »").arg(result.encoding, result.separator);
    const QString source = QStringLiteral("%1 (%2) : %3 ligne(s) lue(s). Société ouverte : %4.")
                               .arg(name, format)
                               .arg(result.entries.size() + result.badRows.size())
                               .arg(m_db->session().companyName());
    if (!dialog.preview(result.entries, {name}, source, warnings, &readError)) {
        UserPrompt::error(m_window, QStringLiteral("Le registre n'a pas pu être lu : ") + readError);
        return;
    }
    prepareModalDialog(&dialog, QStringLiteral("Ledgora - Importer un tableau (CSV)"), TitleButtons::NoHelp);
    if (dialog.exec() != QDialog::Accepted)
        return;
    emit registerChanged();
    UserPrompt::inform(m_window, QMessageBox::Information, QStringLiteral("Import"), written(dialog.written()));
}

void ImportFlow::exportList(const QTableView* list)
{
    QString societe = m_db->session().companyName();
    societe.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    const QString proposed = StartFolders::documents() + QLatin1Char('/') + QStringLiteral("Liste-") + societe
        + QLatin1Char('-') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv");
    QString path = UserPrompt::saveFileName(m_window, QStringLiteral("Exporter (CSV)"), proposed,
                                            QStringLiteral("Tableau CSV (*.csv);;Classeur Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    const bool workbook = XlsxReader::isWorkbookName(path);
    const OutputFile::Kind kind = workbook ? OutputFile::Kind::Xlsx : OutputFile::Kind::Csv;
    if (OutputFile::isEarlierOutput(path, kind) && !UserPrompt::confirmReplace(m_window, path))
        return;
    XlsxExport::Sheet sheet{QStringLiteral("Liste"), {}, {}};
    const QList<QStringList> cells = TableCsv::shownCells(*list, &sheet.dateColumns);
    sheet.rows = cells;
    QString error;
    if (!(workbook ? XlsxExport::write(path, sheet, &error) : CsvFile::write(path, Csv::write(cells), &error))) {
        UserPrompt::error(m_window, QStringLiteral("La liste n'a pas été exportée : ") + error);
        return;
    }
    UserPrompt::inform(m_window, QMessageBox::Information, QStringLiteral("Exporter (CSV)"),
                       QStringLiteral("%1 ligne(s) exportée(s) dans %2").arg(cells.size() - 1).arg(path));
}
