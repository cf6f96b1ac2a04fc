/*
 * Asks where to save the recovery sheet, starting in the documents folder, writes it through
 * writePdf, then shows either a saved notice or the error; the caller only gets true or false.
 */
#include "recoverysheetprompt.h"

#include "outputfile.h"
#include "recoverysheetpdf.h"
#include "savednotice.h"
#include "startfolders.h"
#include "userprompt.h"

namespace RecoverySheet {

bool saveWithPrompt(QWidget* parent, const QString& dataFile)
{
    const QString target = UserPrompt::saveFileName(
        parent, QStringLiteral("Enregistrer la fiche de secours"),
        StartFolders::documents() + QStringLiteral("/Ledgora - fiche de secours.pdf"), QStringLiteral("PDF (*.pdf)"));
    // An empty name is a cancelled dialog: false, with nothing written and nothing shown.
    if (target.isEmpty())
        return false;
    // An earlier sheet is replaced once the user agreed; any other file is refused.
    if (OutputFile::isEarlierOutput(target, OutputFile::Kind::Pdf) && !UserPrompt::confirmReplace(parent, target))
        return false;
    QString error;
    if (writePdf(target, dataFile, &error)) {
        SavedNotice::show(parent, target);
        return true;
    }
    UserPrompt::error(parent, error);
    return false;
}

} // namespace RecoverySheet
