#pragma once

#include <QString>

// The files of the attachments: one folder per person entry, named by its id,
// directly under the attachments folder. Every file is stored encrypted
// (AttachmentCipher), owner-only: folders 0700, files 0600.
//
// The attachments folder may sit on a shared drive where anyone can plant a
// link: a person folder or a file that is a symbolic link, or that resolves
// outside the attachments folder, is refused and never followed.
class AttachmentFolder
{
public:
    explicit AttachmentFolder(const QString& root);

    // The attachments folder of the settings, read at each use; the default
    // folder when the setting is empty.
    static AttachmentFolder fromSettings();
    static QString defaultRoot();

    QString root() const { return m_root; }
    QString personFolder(int personneId) const;
    QString filePath(int personneId, const QString& fileName) const;

    // A name that can only name a file directly inside a person folder: not
    // empty, not "." nor "..", no path separator, no "..", no control
    // character. Names read from the data are checked before any use.
    static bool isConfinedFileName(const QString& fileName);
    // What the list shows: the file name up to its first ".".
    static QString baseName(const QString& fileName);

    // Whether the person folder already holds an entry of that name (a
    // dangling link counts).
    bool contains(int personneId, const QString& fileName) const;

    // Every operation below returns false with a French reason in `error`.

    // Encrypts `source` into the person folder under `fileName`, creating the
    // folder when needed. The file appears whole or not at all.
    bool add(const QString& source, int personneId, const QString& fileName, QString* error) const;
    // Writes the clear content of an attachment to `target`, whole or not at
    // all, owner-only. Files attached in clear by older versions are copied.
    bool saveClearCopy(int personneId, const QString& fileName, const QString& target, QString* error) const;
    // Removes one file; a file already gone counts as removed.
    bool remove(int personneId, const QString& fileName, QString* error) const;
    // Removes the files of a person folder one by one, then the folder.
    bool removePersonFolder(int personneId, QString* error) const;
    // Encrypts in place a file attached in clear, under a temporary name
    // renamed over it on success. `changed` tells whether it was in clear.
    bool encryptInPlace(int personneId, const QString& fileName, bool* changed, QString* error) const;

    // Whether `path` would be written inside the attachments folder (links
    // and ".." resolved).
    bool holds(const QString& path) const;

    // The checked path of an existing attachment file, or empty with a reason.
    QString existingFile(int personneId, const QString& fileName, QString* error) const;

private:
    // The person folder, refused when it is a link or leads elsewhere; with
    // `create`, made owner-only when missing. Empty with a reason on refusal.
    QString checkedPersonFolder(int personneId, bool create, QString* error) const;

    QString m_root;
};
