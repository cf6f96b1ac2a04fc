// Writes the program's icon in the desktop's standard sizes, from the
// project's own picture:
//
//   ledgora-icons SOURCE.png FOLDER SIZE...   ->  FOLDER/<SIZE>x<SIZE>/apps/ledgora.png

#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE.png FOLDER SIZE...\n", argv[0]);
        return 1;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString target = folder.filePath(QStringLiteral("%1x%1/apps/ledgora.png").arg(size));
        const QImage scaled = source.convertToFormat(QImage::Format_ARGB32)
                                  .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (size <= 0 || !QDir().mkpath(QFileInfo(target).path()) || !scaled.save(target, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(target));
            return 1;
        }
    }
    return 0;
}
