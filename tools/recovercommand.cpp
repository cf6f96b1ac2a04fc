#include "recovercommand.h"

#include "accountrecovery.h"
#include "admincommand.h"

#include <QTextStream>

using namespace Admin;

namespace RecoverCommand {

int run(const QStringList& args)
{
    const QString pseudo = accountName();
    if (args.size() != 1 || pseudo.isEmpty())
        return fail(Usage, u8("recover attend FICHIER --account NOM"));
    const QString code = readStdinLine();
    const QString password = readStdinLine();
    if (code.trimmed().isEmpty() || password.isEmpty())
        return fail(Refused,
                    u8("le code de secours puis le nouveau mot de passe sont lus sur l'entrée standard,"
                       " une ligne chacun. Rien n'a été écrit."));
    // The account proves itself with the code, not with a password.
    setAccount(QString(), QString(), false);
    if (const int opened = openRegister(args.first()); opened != Ok)
        return opened;
    QString error;
    if (!AccountRecovery::recover(pseudo, code, password, &error))
        return fail(Refused, error + u8(" Rien n'a été écrit."));
    out() << u8("Mot de passe du compte « ") << pseudo
          << u8(" » rétabli. Imprimez une nouvelle fiche de secours : son code de secours a servi.\n");
    return Ok;
}

} // namespace RecoverCommand
