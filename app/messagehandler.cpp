#include "messagehandler.h"

#include <QFile>
#include <QHash>
#include <QTextStream>
#include <QTime>

#include <cstdio>
#include <cstdlib>

namespace {

bool toFile = false;

QString levelWord(QtMsgType type)
{
    const QHash<int, QString> words{{QtDebugMsg, QStringLiteral("Debug")},
                                    {QtInfoMsg, QStringLiteral("Info")},
                                    {QtWarningMsg, QStringLiteral("Warning")},
                                    {QtCriticalMsg, QStringLiteral("Critical")},
                                    {QtFatalMsg, QStringLiteral("Fatal")}};
    return words.value(type);
}

void appendToLogFile(const QString& time, const QString& level, const QString& message, const char* file)
{
    QFile log(QStringLiteral("debug.log"));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // a log that cannot be written loses the message, never the program
    QTextStream out(&log);
    out << QStringLiteral("%1 %2: %3 (%4)").arg(time, level, message, QString::fromLocal8Bit(file)) << '\n';
}

void writeToStandardError(const QString& time, const QString& level, const QString& message,
                          const QMessageLogContext& context)
{
    const QByteArray t = time.toLocal8Bit();
    const QByteArray l = level.toLocal8Bit();
    const QByteArray m = message.toLocal8Bit();
    if (context.file)
        std::fprintf(stderr, "%s %s: %s (%s:%u, %s) \n", t.constData(), l.constData(), m.constData(), context.file,
                     static_cast<unsigned>(context.line), context.function ? context.function : "");
    else
        std::fprintf(stderr, "%s %s: %s \n", t.constData(), l.constData(), m.constData());
    std::fflush(stderr);
}

} // namespace

namespace MessageHandler {

void setLogToFile(bool file)
{
    toFile = file;
}

bool logToFile()
{
    return toFile;
}

void chooseDestinationFromEnvironment()
{
    setLogToFile(qEnvironmentVariableIsEmpty("QTDIR"));
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    const QString level = levelWord(type);
    if (toFile)
        appendToLogFile(time, level, message, context.file);
    else
        writeToStandardError(time, level, message, context);
    if (type == QtFatalMsg)
        std::abort();
}

void install()
{
    qInstallMessageHandler(handle);
}

} // namespace MessageHandler
