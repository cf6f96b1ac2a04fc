#pragma once

#include <QPoint>
#include <QWidget>

// A strip that drags the window holding `dragTarget` with the left button.
class CustomTitleBar : public QWidget
{
    Q_OBJECT

public:
    // Built without parent: the form's layout adopts it.
    explicit CustomTitleBar(QWidget* dragTarget = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* dragTarget;
    QPoint dragOffset;
};
