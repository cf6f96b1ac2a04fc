#pragma once

#include <QString>

// The two-digit key of a French social-security number (NIR): 97 minus the
// 13-digit number modulo 97, Corsican departments "2A" and "2B" counted as
// 19 and 18. Only a hint: foreign workers may hold a provisional number.
enum class NirKey {
    NotApplicable, // not 15 characters of the NIR form
    Valid,
    Invalid
};

// Spaces are taken as separators and ignored.
NirKey nirKeyStatus(const QString& numero);

// The discreet text shown beside the number; empty when not applicable.
QString nirKeyLabel(NirKey status);
