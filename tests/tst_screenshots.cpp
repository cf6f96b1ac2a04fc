// ledgora-screenshots, as `make screenshots` runs it: every picture the guide
// shows is written, from a real window (not blank, of a window's size).

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Whether the picture holds more than one colour: a window drawn, not an
// empty surface.
bool isDrawn(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void everyPictureOfTheGuide()
    {
        QTemporaryDir dir;
        const QString images = dir.filePath(QStringLiteral("images"));
        QProcess program;
        program.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-screenshots"), {images});
        QVERIFY(program.waitForFinished(600000));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 program.readAllStandardError().constData());

        // The pictures the guide names, read from its source.
        QFile guide(QStringLiteral(LEDGORA_GUIDE_SOURCE));
        QVERIFY(guide.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(guide.readAll());
        QStringList named;
        QRegularExpressionMatchIterator it
            = QRegularExpression(QStringLiteral("!\\[[^\\]]*\\]\\(images/([^)]+)\\)")).globalMatch(source);
        while (it.hasNext())
            named << it.next().captured(1);
        QVERIFY(named.size() >= 10);

        for (const QString& name : named) {
            const QImage image(QDir(images).filePath(name));
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY2(image.width() >= 150 && image.height() >= 80, qPrintable(name));
            QVERIFY2(isDrawn(image), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
