#pragma once

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QSizePolicy>
#include <QString>

// Which title-bar buttons a dialog keeps when it is opened.
enum class TitleButtons {
    Unchanged, // the system's usual buttons
    NoHelp, // no context-help button
    NoHelpNoClose // a step that must be finished: neither help nor close button
};

// Room for a title bar's icon and buttons beside the title.
constexpr int titleBarAllowance = 120;

// The width a dialog needs for its title not to be cut in the title bar
// (which usually shows it in bold).
inline int widthForTitle(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + titleBarAllowance;
}

// What every opener does before running a dialog modally: its title, its
// title-bar buttons and a fixed size policy. A dialog narrower than its title
// is widened to show it whole.
inline void prepareModalDialog(QDialog* dialog, const QString& title, TitleButtons buttons = TitleButtons::NoHelp)
{
    dialog->setWindowTitle(title);
    if (dialog->width() < widthForTitle(title))
        dialog->resize(widthForTitle(title), dialog->height());
    switch (buttons) {
    case TitleButtons::Unchanged:
        break;
    case TitleButtons::NoHelp:
        dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        break;
    case TitleButtons::NoHelpNoClose:
        dialog->setWindowFlags((dialog->windowFlags() | Qt::CustomizeWindowHint)
                               & ~(Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint));
        break;
    }
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
