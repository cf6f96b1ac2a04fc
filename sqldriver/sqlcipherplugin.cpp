#include "sqlcipherdriver.h"

#include <QSqlDriverPlugin>

// Makes the driver available to QSqlDatabase under the name "SQLITECIPHER".
class SqlCipherDriverPlugin : public QSqlDriverPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QSqlDriverFactoryInterface" FILE "sqlcipher.json")

public:
    QSqlDriver* create(const QString& name) override
    {
        if (name == QLatin1String("SQLITECIPHER"))
            return new SqlCipherDriver;
        return nullptr;
    }
};

#include "sqlcipherplugin.moc"
