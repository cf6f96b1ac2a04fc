#pragma once

#include <QTableWidget>

// Table of the person lists. Space toggles the check mark of the row's
// status cell and reports it with toggleSelection().
class MyTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit MyTableWidget(QWidget* parent = nullptr);

signals:
    void toggleSelection();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
