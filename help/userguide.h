#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The user guide (guide.html), built by `make guide` beside the program and
// installed with the package under /usr/share/doc/ledgora/guide.
namespace UserGuide {

// Where the guide is looked for, in this order: the folder "guide" beside the
// program (a build), the documentation folder of an installation relative to
// the program (/usr/lib/ledgora → /usr/share/doc/ledgora/guide), then the
// package's absolute one.
QStringList searchFolders(const QString& programFolder);

// The first guide.html found in `folders` (a regular file, not a link to
// elsewhere), or an empty string.
QString locate(const QStringList& folders);

// Opens the guide found in `folders` with the desktop's viewer; says in a
// French "Erreur" box when it is not installed or cannot be opened. True when
// it was handed to the viewer.
bool open(QWidget* parent, const QStringList& folders);

} // namespace UserGuide
