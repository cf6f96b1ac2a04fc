#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every message box, input box and file dialog of the program goes through
// here, so that a test can answer it instead of a person.
//
// In test mode a prompt never opens: it takes the next queued answer (a
// button text, a typed text or a path) and records what it would have shown.
// An unanswered prompt in test mode counts as cancelled.
class UserPrompt
{
public:
    struct Shown
    {
        QString kind; // "message", "text", "open", "open-several", "save", "folder"
        QString title;
        QString text;
        QString defaultButton; // of a message box: what Return chooses
        QMessageBox::Icon icon = QMessageBox::NoIcon; // of a message box
    };

    // A message box with French buttons; returns the index of the button
    // clicked, or -1 when the box was closed otherwise. `defaultButton`, one of
    // `buttons`, is what Return and Escape choose: a question whose "Oui"
    // destroys something names its "Non" here.
    static int message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                       const QStringList& buttons, const QString& defaultButton = QString());
    // The "Erreur" box with its one "Fermer" button and a warning icon, for a
    // refusal or for a failure the store reported (its reason is the text).
    static void error(QWidget* parent, const QString& text);
    // A question answered "Oui" or "Non" (Escape answers "Non"), in a fixed-size
    // box; true for "Oui". With defaultNo, Return answers "Non" too.
    static bool confirm(QWidget* parent, const QString& title, const QString& text, bool defaultNo = false);
    // Asked before a file is written over an existing one: true when nothing
    // is at `path` or the answer is "Oui" (Return and Escape answer "Non").
    static bool confirmReplace(QWidget* parent, const QString& path);
    // Shortcut for a box with one button.
    static void inform(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                       const QString& button = QStringLiteral("OK"));
    // A one-line text prompt; ok tells whether it was confirmed.
    static QString text(QWidget* parent, const QString& title, const QString& label, const QString& okText,
                        const QString& cancelText, bool password, bool* ok);
    static QString openFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter);
    // Several files at once; in test mode the queued answer holds them one a line.
    static QStringList openFileNames(QWidget* parent, const QString& title, const QString& dir, const QString& filter);
    static QString saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter);
    static QString existingDirectory(QWidget* parent, const QString& title, const QString& dir);

    // Test seam.
    static void setTestMode(bool on);
    static bool testMode();
    static void queueAnswer(const QString& answer);
    static QList<Shown> takeShown();
    static void reset();
};
