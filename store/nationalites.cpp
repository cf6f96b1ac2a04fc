#include "registerstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

void References::loadNationalites()
{
    loadNationalites(QCoreApplication::applicationDirPath() + QDir::separator() + QStringLiteral("nationalites.lst"));
}

void References::loadNationalites(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char('|'));
        const bool ue = fields.size() > 1 && fields.at(1) == QLatin1String("UE");
        const FieldMap nationalite{{QStringLiteral("label"), fields.at(0)},
                                   {QStringLiteral("is_eu"), ue ? QStringLiteral("1") : QStringLiteral("0")}};
        if (ue)
            m_nationalitesUE.append(nationalite);
        m_nationalites.append(nationalite);
    }
}

void References::setNationalites(const FieldMapList& all, const FieldMapList& european)
{
    m_nationalites = all;
    m_nationalitesUE = european;
}
