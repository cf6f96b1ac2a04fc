#pragma once

#include "webpage.h"

#include <QString>

class QWidget;

namespace WebPages {

// A new page whose view is a hidden child of `parent` (a hidden window of its
// own when `parent` is null: the caller then deletes the view). The first
// call loads the web engine plug-in (from the program's folder, then the
// plug-in folders) and points the engine's storage at the per-user data
// folder. Null when the plug-in cannot be loaded; `error` then says why, in
// French.
WebPage* create(QWidget* parent, QString* error, WebStorage storage = WebStorage::Shared);

} // namespace WebPages
