#pragma once

// Header only: for the test programs that link the main window.

#include "mainwindow.h"
#include "settings.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QStackedWidget>
#include <QtTest>

namespace TestSupport {

// Starts a main window on the register named in the settings and logs in as
// "admin" on the company `societe`, as a user does from the login page.
inline void startLoggedInAsAdmin(QScopedPointer<MainWindow>& window, int societe)
{
    Settings::setValue(Settings::lastSocieteId, societe);
    window.reset(new MainWindow);
    window->show();
    auto* pages = window->findChild<QStackedWidget*>(QStringLiteral("mainStackedWidget"));
    QVERIFY(pages);
    QTRY_COMPARE(pages->currentIndex(), 1);
    // The register opens behind the login page: the login is offered then.
    QTRY_VERIFY(window->findChild<QPushButton*>(QStringLiteral("bConnexion"))->isEnabled());
    window->findChild<QLineEdit*>(QStringLiteral("tPseudo"))->setText(QStringLiteral("admin"));
    window->findChild<QLineEdit*>(QStringLiteral("tPassword"))->setText(testAdminPassword());
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("bConnexion")), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 2);
}

} // namespace TestSupport
