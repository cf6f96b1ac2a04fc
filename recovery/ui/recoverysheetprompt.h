#pragma once

class QString;
class QWidget;

namespace RecoverySheet {

// What the program asks: where to save the sheet, then writes it. False when
// cancelled or failed (the failure has been shown).
bool saveWithPrompt(QWidget* parent, const QString& dataFile);

} // namespace RecoverySheet
