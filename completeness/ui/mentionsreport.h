#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The printed list of the entries that lack legal mentions: one HTML page
// (the web engine cuts it into sheets, repeating the column heads), every
// value escaped. `rows` are the list's rows as displayed: reference, name,
// qualification, missing mentions.
namespace MentionsReport {

QString build(const QString& societe, const QList<QStringList>& rows, const QDate& today = QDate::currentDate());

} // namespace MentionsReport
