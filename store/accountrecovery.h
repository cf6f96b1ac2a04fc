#pragma once

#include <QString>

// An administrator who lost their password is given a new one with the
// recovery code printed on the recovery sheet (see AccountKeys): the code
// opens the register's key, which certifies the account's new signing key.
// The act is written to the journal, signed by that account.
namespace AccountRecovery {

// False with a French reason, nothing written, for an unknown or inactive
// account, one that is not an administrator, a password too short, or a
// wrong code. Leaves the account logged in on success.
bool recover(const QString& pseudo, const QString& code, const QString& newPassword, QString* error);

// Replaces the register's recovery code with `code`, journaled, for an
// administrator's session that holds the register's key (the recovery sheet
// is being written). False with a French reason.
bool renewCode(const QString& code, QString* error);

} // namespace AccountRecovery
