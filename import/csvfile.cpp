#include "csvfile.h"

#include "outputfile.h"

#include <QSqlDatabase>

namespace CsvFile {

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    // Never over the open register, its journal or its backups.
    const QString dataFile = QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName();
    const QString why = OutputFile::problem(path, dataFile, OutputFile::Kind::Csv);
    if (!why.isEmpty()) {
        *error = QString::fromUtf8("%1 : %2.").arg(path, why);
        return false;
    }
    QString reason;
    if (!OutputFile::writeWhole(path, bytes, OutputFile::Kind::Csv, &reason)) {
        *error = QString::fromUtf8("%1 n'a pas pu être écrit : %2").arg(path, reason);
        return false;
    }
    return true;
}

} // namespace CsvFile
