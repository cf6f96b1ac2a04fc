#include "registerstore.h"
#include "sqlrows.h"

bool RegisterStore::readSnapshot(const std::function<bool()>& reads)
{
    m_lastError.clear();
    // Inside another snapshot: its transaction already holds the instant.
    if (m_inSnapshot)
        return reads() || failed(m_lastError.isEmpty() ? failureReason(statementFailure()) : m_lastError);
    // In the file, a deferred transaction takes its shared lock at the first
    // read and keeps it to the end: no other program's change can land in
    // between. On the server, a repeatable-read transaction sees the one
    // instant of its first read, while others go on writing.
    if (!ServerSession::beginSnapshot(&statementFailure()))
        return failed();
    m_inSnapshot = true;
    bool read = false;
    {
        const ServerSession::ReadTransaction open;
        read = reads();
    }
    m_inSnapshot = false;
    if (!read) {
        const QString reason = m_lastError;
        QSqlQuery().exec(QStringLiteral("ROLLBACK"));
        return failed(reason.isEmpty() ? failureReason(statementFailure()) : reason);
    }
    // A read transaction changes nothing: its end only gives the lock back.
    if (!execPlain(QStringLiteral("COMMIT"))) {
        QSqlQuery().exec(QStringLiteral("ROLLBACK"));
        return failed();
    }
    return succeeded();
}

bool PersonEntries::headcount(int societeId, int* present, int* total)
{
    bool read = false;
    const FieldMap counts = readMaps(QStringLiteral("SELECT count(*) AS total,"
                                                    " count(CASE WHEN coalesce(date_sortie, '') = '' THEN 1 END)"
                                                    " AS present FROM personnes"
                                                    " WHERE societe_id = ? AND brouillon = 0"),
                                     {societeId}, &read)
                                .value(0);
    if (!read)
        return false;
    *present = counts.value(QStringLiteral("present")).toInt();
    *total = counts.value(QStringLiteral("total")).toInt();
    return true;
}
