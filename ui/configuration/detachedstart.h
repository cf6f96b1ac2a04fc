#pragma once

#include <QString>
#include <QStringList>

// Starts `program` as a process of its own that outlives this one, handing it
// none of this process's open files. An inherited socket would keep this
// process's helpers (the web engine's) waiting for it, long after this
// process has ended.
bool startDetachedWithoutOpenFiles(const QString& program, const QStringList& arguments = {});
