#pragma once

#include <QStringList>

// `ledgora-admin attachments FILE [--folder DIR] [--encrypt]`: lists the
// attachment files of a register and, with --encrypt, encrypts in place those
// that older versions attached in clear.
namespace AttachmentsCommand {

int run(const QStringList& args);

} // namespace AttachmentsCommand
