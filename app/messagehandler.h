#pragma once

#include <QtGlobal>

// Where the toolkit's messages go: "debug.log" in the working directory when
// QTDIR is unset or empty, the standard error stream otherwise.
namespace MessageHandler {

void setLogToFile(bool toFile);
bool logToFile();
// Reads QTDIR once at start and sets the destination accordingly.
void chooseDestinationFromEnvironment();
void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
void install();

} // namespace MessageHandler
