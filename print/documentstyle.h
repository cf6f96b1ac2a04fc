#pragma once

#include <QString>

// The type of every page printed or saved as PDF. Liberation Sans has Arial's
// metrics (Debian's fonts-liberation2, installed with the program); DejaVu
// Sans stands in where it is missing. Ligatures are off so that the text of a
// PDF holds exactly the letters printed: "Effectifs" or "Chauffeur" copied or
// searched in a PDF must not come back with an "ﬀ" glyph inside. The rule
// wins over a page's own style sheets (Bootstrap's headings inherit theirs).
inline QString documentFontRule()
{
    return QStringLiteral("*{ font-family: 'Liberation Sans', Arial, 'DejaVu Sans', sans-serif !important;"
                          " font-variant-ligatures: none !important;"
                          " font-feature-settings: 'liga' 0, 'clig' 0, 'dlig' 0 !important; }");
}
