#include "userprompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>

namespace {

struct TestState
{
    bool enabled = false;
    QQueue<QString> answers;
    QList<UserPrompt::Shown> shown;
};

TestState& state()
{
    static TestState s;
    return s;
}

// In test mode: records the prompt and hands back the queued answer, if any.
bool testAnswer(const QString& kind, const QString& title, const QString& text, QString* answer,
                const QString& defaultButton = QString(), QMessageBox::Icon icon = QMessageBox::NoIcon)
{
    if (!state().enabled)
        return false;
    state().shown.append({kind, title, text, defaultButton, icon});
    *answer = state().answers.isEmpty() ? QString() : state().answers.dequeue();
    return true;
}

} // namespace

int UserPrompt::message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                        const QStringList& buttons, const QString& defaultButton)
{
    QString answer;
    if (testAnswer(QStringLiteral("message"), title, text, &answer, defaultButton, icon))
        return buttons.indexOf(answer);

    // A box without a title of its own is named after the program.
    QMessageBox box(icon, title.isEmpty() ? QStringLiteral("Ledgora") : title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons) {
        QPushButton* button = box.addButton(label, QMessageBox::AcceptRole);
        added.append(button);
        if (label == defaultButton) {
            box.setDefaultButton(button);
            box.setEscapeButton(button);
        }
    }
    box.exec();
    return added.indexOf(box.clickedButton());
}

bool UserPrompt::confirmReplace(QWidget* parent, const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return confirm(
        parent, QStringLiteral("Confirmation"),
        QStringLiteral("Le fichier %1 existe déjà. Voulez-vous le remplacer ?").arg(QDir::toNativeSeparators(path)),
        true);
}

bool UserPrompt::confirm(QWidget* parent, const QString& title, const QString& text, bool defaultNo)
{
    QString answer;
    if (testAnswer(QStringLiteral("message"), title, text, &answer, defaultNo ? QStringLiteral("Non") : QString(),
                   QMessageBox::Question))
        return answer == QLatin1String("Oui");

    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Oui"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Non"));
    box.setEscapeButton(QMessageBox::No);
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void UserPrompt::inform(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                        const QString& button)
{
    message(parent, icon, title, text, {button});
}

void UserPrompt::error(QWidget* parent, const QString& text)
{
    inform(parent, QMessageBox::Warning, QStringLiteral("Erreur"), text, QStringLiteral("Fermer"));
}

QString UserPrompt::text(QWidget* parent, const QString& title, const QString& label, const QString& okText,
                         const QString& cancelText, bool password, bool* ok)
{
    QString answer;
    if (testAnswer(QStringLiteral("text"), title, label, &answer)) {
        // A queued null answer stands for "Annuler".
        if (ok)
            *ok = !answer.isNull();
        return answer.isNull() ? QString() : answer;
    }

    QInputDialog dialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setOkButtonText(okText);
    dialog.setCancelButtonText(cancelText);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog.textValue() : QString();
}

QString UserPrompt::openFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
    QString answer;
    if (testAnswer(QStringLiteral("open"), title, dir, &answer))
        return answer;
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QStringList UserPrompt::openFileNames(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
    QString answer;
    if (testAnswer(QStringLiteral("open-several"), title, dir, &answer))
        return answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QFileDialog::getOpenFileNames(parent, title, dir, filter);
}

QString UserPrompt::saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter)
{
    QString answer;
    if (testAnswer(QStringLiteral("save"), title, dir, &answer))
        return answer;
    return QFileDialog::getSaveFileName(parent, title, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString UserPrompt::existingDirectory(QWidget* parent, const QString& title, const QString& dir)
{
    QString answer;
    if (testAnswer(QStringLiteral("folder"), title, dir, &answer))
        return answer;
    return QFileDialog::getExistingDirectory(parent, title, dir, QFileDialog::ShowDirsOnly);
}

void UserPrompt::setTestMode(bool on)
{
    state().enabled = on;
}

bool UserPrompt::testMode()
{
    return state().enabled;
}

void UserPrompt::queueAnswer(const QString& answer)
{
    state().answers.enqueue(answer);
}

QList<UserPrompt::Shown> UserPrompt::takeShown()
{
    QList<Shown> shown;
    shown.swap(state().shown);
    return shown;
}

void UserPrompt::reset()
{
    state().answers.clear();
    state().shown.clear();
}
