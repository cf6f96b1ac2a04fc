#pragma once

#include <QObject>
#include <QStringList>

class QTableView;
class QWidget;
class RegisterStore;

// What the menu entries and buttons of imports and exports do, from the
// choice of files to the last message: "Importer une DSN…", "Importer un
// tableau (CSV)…" and "Exporter (CSV)" of a person list.
class ImportFlow : public QObject
{
    Q_OBJECT

public:
    explicit ImportFlow(QWidget* window);

    // Into the company open in the store.
    void importDsn();
    void importCsv();
    // The rows and columns `list` shows, in the order it shows them.
    void exportList(const QTableView* list);

signals:
    // An import wrote into the register: the lists are out of date.
    void registerChanged();

private:
    QString startFolder() const;
    void rememberFolder(const QString& file);

    QWidget* m_window;
    RegisterStore* m_db;
    QString m_folder;
};
