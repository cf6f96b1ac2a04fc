#pragma once

#include <QString>

// The per-user data folder ".../MIRZOL/Ledgora/" under the generic data
// location: web-engine storage, data-file backups, temporary print files.
QString userDataFolder();

// The attachments folder when the settings name none.
QString defaultAttachmentsFolder();
