#pragma once

#include <QIODevice>
#include <QString>

#include <functional>

// A file written whole or not at all, the one way the program writes a file
// that holds personal data (outputs, attachments, backups).
//
// The bytes go to a new temporary file beside the target ("NAME.XXXXXX.partiel",
// owner-only, created anew, never through a link). Every write is checked;
// commit() then syncs the file to the disk, closes it, lets the caller read it
// back, renames it over the target and syncs the folder, so that the new name
// survives a power cut. Until commit() succeeds the target is untouched; any
// failure, or destroying the object before commit(), removes the temporary file.
class WholeFile : public QIODevice
{
public:
    explicit WholeFile(const QString& target);
    ~WholeFile() override;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the temporary file and opens it for writing.
    bool open();
    // A check of the finished temporary file (its path) before it takes the
    // target's place, such as reading it back; false stops the commit.
    using Check = std::function<bool(const QString& temporaryPath)>;
    bool commit(const Check& check = {});
    // Gives up: the temporary file is removed, the target stays as it was.
    void cancel();

    QString target() const { return m_target; }
    QString temporaryPath() const { return m_temporary; }
    // The first failure in French ("disque plein", "accès refusé"...), empty
    // when none; a failed check leaves it to the check to say why.
    QString failure() const { return m_failure; }
    bool failed() const { return !m_failure.isEmpty(); }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(int errnoValue);
    void removeTemporary();

    QString m_target;
    QString m_temporary;
    QString m_failure;
    int m_descriptor = -1;
};

// Writes `bytes` to `target` as above. False with the French reason in `error`.
bool writeWholeFile(const QString& target, const QByteArray& bytes, QString* error);
