// The layers of the source tree, read from its include lines: no folder
// includes a higher layer, the domain and everything under it stay free of
// widgets, and no two folders include each other.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The layers, lowest first. A file belongs to the longest folder of this table
// that holds it; any folder named "ui" (the common one, or a feature's own,
// such as backups/ui) belongs to the interface layer. A folder may include its
// own layer and those under it, never one above.
struct Layer
{
    // Checks the layer rules by scanning a tree of .h, .cpp and .ui files. layerViolations finds
    // each file's layer with placeOf and reads its include lines with includesOf. It matches
    // quoted includes to files in the tree by file name, then reports upward includes, widget
    // headers below the interface, forms in lower layers, files outside every layer, and folders
    // that reach each other through a graph of folder edges. rules writes small trees into a
    // temporary folder and compares the sentences it gets; sourceTreeKeepsItsLayers checks the
    // real tree named by LEDGORA_SOURCE_DIR. The widget header folders come from
    // LEDGORA_WIDGET_HEADER_DIRS, a list separated by '|'.
    const char* name;
    // Paths relative to the tree root; a folder may have more than one level, such as docs/guide.
    QStringList folders;
};
const QList<Layer>& layerTable()
{
    // A layer's position in this table is its rank, and every comparison between layers uses that
    // index.
    static const QList<Layer> table = {
        {"base", {"sqldriver", "sql", "settings"}},
        {"store", {"store", "audit"}},
        {"domain",
         {"attachments", "backups", "retention", "recovery", "import", "print", "completeness", "stats", "alerts"}},
        {"interface", {"ui", "webengine", "help"}},
        {"program", {"app", "tools", "docs/guide", "packaging"}},
    };
    return table;
}
// The index of "interface" in the table, so it has to change if the table is reordered.
const int interfaceLayer = 3;
// Layers up to this one link no widget library.
const int lastWidgetFreeLayer = 2;

// Folders of the tree that are not part of the program's layers.
const QStringList outsideLayers
    = {QStringLiteral("tests"),   QStringLiteral("bench"),        QStringLiteral("resources"),
       QStringLiteral("scripts"), QStringLiteral("node_modules"), QStringLiteral("docs")};

struct Place
{
    // -1 means that the file is in no layer.
    int layer = -1;
    // The file's own folder, not the table root it matched, so backups/ui/dialog.cpp has the
    // folder backups/ui.
    QString folder;
};

Place placeOf(const QString& relativeFile)
{
    const QString folder = QFileInfo(relativeFile).path();
    // The "ui" test comes first, so backups/ui goes to the interface layer even though backups is
    // a domain folder.
    if (folder.split(QLatin1Char('/')).contains(QStringLiteral("ui")))
        return {interfaceLayer, folder};
    Place best;
    int bestLength = -1;
    for (int layer = 0; layer < layerTable().size(); ++layer) {
        for (const QString& root : layerTable().at(layer).folders) {
            // Adding the slash keeps a root such as store from matching a folder named storefront.
            const bool inside = folder == root || folder.startsWith(root + QLatin1Char('/'));
            // The longest root wins, so a file in docs/guide gets the program layer. Because the
            // test is strictly greater, the first layer in the table wins when two roots are
            // equally long.
            if (inside && root.size() > bestLength) {
                best = {layer, folder};
                bestLength = root.size();
            }
        }
    }
    return best;
}

bool outside(const QString& relativeFile)
{
    for (const QString& folder : outsideLayers) {
        // A file under one of these folders is skipped only when placeOf gives it no layer;
        // docs/guide files are still checked because they belong to the program layer.
        if (relativeFile.startsWith(folder + QLatin1Char('/')) && placeOf(relativeFile).layer < 0)
            return true;
    }
    return false;
}

// The headers of the Qt modules that bring widgets: Qt Widgets itself, and
// Print Support and WebEngine Widgets, which link it.
const QStringList& widgetModuleFolders()
{
    // Built once from the build setting.
    static const QStringList folders
        = QString::fromUtf8(LEDGORA_WIDGET_HEADER_DIRS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    return folders;
}

bool isWidgetHeader(const QString& include)
{
    for (const QString& folder : widgetModuleFolders()) {
        // The module is the folder's last name, so a folder ending in QtWidgets matches
        // <QtWidgets/QProgressDialog>.
        const QString module = QFileInfo(folder).fileName();
        if (include == module || include.startsWith(module + QLatin1Char('/')))
            return true;
        // A bare name such as QDialog or qwidget.h counts when a file with that name exists in one
        // of the module folders.
        if (!include.contains(QLatin1Char('/')) && QFileInfo::exists(folder + QLatin1Char('/') + include))
            return true;
    }
    return false;
}

struct Include
{
    QString text; // as written, with its quotes or angle brackets
    QString name;
    bool quoted;
};

QList<Include> includesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be read gives no includes, so it produces no edges and no widget
    // failures.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Multiline mode lets ^ match at the start of each line, and \s* lets spaces sit around '#',
    // as in "#  include".
    static const QRegularExpression line(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"),
                                         QRegularExpression::MultilineOption);
    QList<Include> includes;
    auto match = line.globalMatch(QString::fromUtf8(file.readAll()));
    while (match.hasNext()) {
        const auto found = match.next();
        // Whether an include is quoted depends only on its opening character.
        const bool quoted = found.captured(1) == QLatin1String("\"");
        const QString name = found.captured(2);
        includes.append(
            {quoted ? QLatin1Char('"') + name + QLatin1Char('"') : QLatin1Char('<') + name + QLatin1Char('>'), name,
             quoted});
    }
    return includes;
}

// A build folder inside the tree, with its generated sources.
bool isBuildFolder(const QDir& tree, const QString& relativeFile)
{
    // Only the first folder of the path is checked, so a build folder is recognised only at the
    // top of the tree.
    const QString top = relativeFile.section(QLatin1Char('/'), 0, 0);
    return QFileInfo::exists(tree.filePath(top + QStringLiteral("/CMakeCache.txt")));
}

// Every failure of the rules in the tree at `root`, one sentence each naming
// the file and its include.
QStringList layerViolations(const QString& root)
{
    const QDir tree(root);
    QStringList sources;
    QStringList forms;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.ui")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = tree.relativeFilePath(path);
        // Files under hidden folders, under folders outside the layers, and inside build folders
        // are all skipped.
        if (relative.startsWith(QLatin1Char('.')) || outside(relative) || isBuildFolder(tree, relative))
            continue;
        (relative.endsWith(QLatin1String(".ui")) ? forms : sources).append(relative);
    }
    // Sorting fixes the order of the sentences: forms first, then sources by path, which is the
    // order the data rows expect.
    sources.sort();
    forms.sort();

    // Quoted includes are resolved by file name alone, so this map collects every source that
    // shares a name.
    QMultiMap<QString, QString> byName;
    for (const QString& file : sources)
        byName.insert(QFileInfo(file).fileName(), file);

    QStringList violations;
    const auto layerName = [](int layer) { return QString::fromLatin1(layerTable().at(layer).name); };
    for (const QString& form : forms) {
        const Place place = placeOf(form);
        // Forms in no layer are not reported, because only sources get the "in no layer" sentence.
        if (place.layer >= 0 && place.layer <= lastWidgetFreeLayer)
            violations << QStringLiteral("%1: a window form in the %2 layer").arg(form, layerName(place.layer));
    }

    // Folder -> included folder -> the include lines that make the edge.
    QMap<QString, QMap<QString, QStringList>> edges;
    for (const QString& file : sources) {
        const Place place = placeOf(file);
        if (place.layer < 0) {
            violations << QStringLiteral("%1: its folder is in no layer").arg(file);
            // Files in no layer are reported once, and their includes are not checked.
            continue;
        }
        const bool widgetFree = place.layer <= lastWidgetFreeLayer;
        for (const Include& include : includesOf(tree.filePath(file))) {
            const QString fileName = QFileInfo(include.name).fileName();
            // Files named ui_ are generated form headers. Both quoted and angled includes are
            // checked, and continue stops a widget include from also becoming an edge.
            if (widgetFree && (isWidgetHeader(include.name) || fileName.startsWith(QLatin1String("ui_")))) {
                violations << QStringLiteral("%1 includes %2: a widget header in the %3 layer")
                                  .arg(file, include.text, layerName(place.layer));
                continue;
            }
            // Angled includes are library headers and are never matched to files in the tree.
            if (!include.quoted)
                continue;
            // A name with no file in the tree gives no targets and is ignored. When one of the
            // candidates sits in the including file's folder, only that one is used; otherwise
            // every file with the name counts.
            QStringList targets = byName.values(fileName);
            const QString sameFolder = QFileInfo(file).path() + QLatin1Char('/') + fileName;
            if (targets.contains(sameFolder))
                targets = QStringList{sameFolder};
            for (const QString& target : targets) {
                const Place to = placeOf(target);
                // Includes within one folder make no edge; backups and backups/ui are different
                // folders.
                if (to.folder == place.folder)
                    continue;
                // Includes within the same layer or downwards are allowed, but they still become
                // edges below, so folders in one layer can still form a cycle.
                if (to.layer > place.layer)
                    violations << QStringLiteral("%1 includes %2 (%3): the %4 layer over the %5 layer")
                                      .arg(file, include.text, target, layerName(place.layer), layerName(to.layer));
                // The edge is recorded even when it is a violation, so a cycle that crosses layers
                // is reported as well.
                edges[place.folder][to.folder] << QStringLiteral("%1 includes %2").arg(file, target);
            }
        }
    }

    // Folders that reach each other through their includes.
    const auto reachable = [&](const QString& from) {
        // The search starts from the direct neighbours rather than the folder itself, so a folder
        // is in its own set only when its includes lead back to it.
        QSet<QString> seen;
        QStringList pending = edges.value(from).keys();
        while (!pending.isEmpty()) {
            const QString folder = pending.takeLast();
            if (!seen.contains(folder)) {
                seen.insert(folder);
                pending << edges.value(folder).keys();
            }
        }
        return seen;
    };
    // Only folders with outgoing edges get an entry; a folder that includes no other folder cannot
    // be part of a cycle.
    QMap<QString, QSet<QString>> reach;
    for (const QString& folder : edges.keys())
        reach.insert(folder, reachable(folder));
    QSet<QString> reported;
    for (const QString& folder : edges.keys()) {
        // Folders already named in a reported cycle are skipped, so each group of folders that
        // reach each other is reported once.
        if (reported.contains(folder) || !reach.value(folder).contains(folder))
            continue;
        QStringList cycle;
        // The keys come from a QMap, so the members appear in sorted order, as in "audit, store".
        for (const QString& other : edges.keys()) {
            if (reach.value(folder).contains(other) && reach.value(other).contains(folder))
                cycle << other;
        }
        QStringList lines;
        // For each ordered pair of members this takes the first include line that makes the edge.
        // Pairs with no direct edge give an empty string, which is removed afterwards.
        for (const QString& from : cycle) {
            for (const QString& to : cycle)
                lines << edges.value(from).value(to).value(0);
        }
        lines.removeAll(QString());
        violations << QStringLiteral("folders %1 include each other (%2)")
                          .arg(cycle.join(QStringLiteral(", ")), lines.join(QStringLiteral("; ")));
        for (const QString& member : cycle)
            reported.insert(member);
    }
    return violations;
}

void writeTree(const QString& root, const QMap<QString, QString>& files)
{
    // A failed QVERIFY here only returns from this helper, which is why rules checks
    // currentTestFailed before going on.
    for (auto file = files.begin(); file != files.end(); ++file) {
        const QString path = root + QLatin1Char('/') + file.key();
        // Creates the nested folders of each path first, such as backups/ui.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write(file.value().toUtf8()) == file.value().toUtf8().size());
    }
}

using Files = QMap<QString, QString>;

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        QTest::addColumn<Files>("files");
        // One sentence expected per failure, each holding these words.
        QTest::addColumn<QStringList>("expected");
        // Every include here goes down a layer or stays in its own layer. "catalog.h" has no file
        // in this tree, so it is ignored, and the interface layer may use widgets and forms.
        QTest::newRow("higher layers include lower ones")
            << Files{{"store/register.h", "#pragma once\n#include \"dialect.h\"\n"},
                     {"sql/dialect.h", "#pragma once\n"},
                     {"backups/catalog.cpp", "#include \"register.h\"\n#include <QSqlQuery>\n"},
                     {"backups/ui/dialog.cpp",
                      "#include \"catalog.h\"\n#include <QDialog>\n#include \"ui_dialog.h\"\n"},
                     {"backups/ui/dialog.ui", "<ui/>\n"},
                     {"ui/prompt.cpp", "#include <QMessageBox>\n"},
                     {"app/main.cpp", "#include \"dialog.h\"\n#include \"prompt.h\"\n"}}
            << QStringList();
        QTest::newRow("the store includes a domain header")
            << Files{{"store/register.cpp", "#include \"catalog.h\"\n"}, {"backups/catalog.h", "#pragma once\n"}}
            << QStringList{"store/register.cpp includes \"catalog.h\" (backups/catalog.h): the store layer over the "
                           "domain layer"};
        QTest::newRow("a domain includes its own dialog")
            << Files{{"backups/catalog.cpp", "#include \"dialog.h\"\n"}, {"backups/ui/dialog.h", "#pragma once\n"}}
            << QStringList{"backups/catalog.cpp includes \"dialog.h\" (backups/ui/dialog.h): the domain layer over "
                           "the interface layer"};
        QTest::newRow("a domain includes the common interface")
            << Files{{"print/job.cpp", "#include \"prompt.h\"\n"}, {"ui/prompt.h", "#pragma once\n"}}
            << QStringList{"print/job.cpp includes \"prompt.h\" (ui/prompt.h): the domain layer over the interface "
                           "layer"};
        QTest::newRow("the base includes the store")
            << Files{{"settings/settings.cpp", "#include \"register.h\"\n"}, {"store/register.h", "#pragma once\n"}}
            << QStringList{"settings/settings.cpp includes \"register.h\" (store/register.h): the base layer over the "
                           "store layer"};
        // QPrinter is reported through Print Support's header folder. The store layer is free of
        // widgets too, so <qwidget.h> fails there.
        QTest::newRow("widget headers below the interface")
            << Files{{"retention/dialog.h", "#include <QDialog>\n"},
                     {"print/job.cpp", "#  include <QtWidgets/QProgressDialog>\n#include <QPrinter>\n"},
                     {"store/view.cpp", "#include <qwidget.h>\n"},
                     {"import/form.cpp", "#include \"ui_form.h\"\n"}}
            << QStringList{"import/form.cpp includes \"ui_form.h\": a widget header in the domain layer",
                           "print/job.cpp includes <QtWidgets/QProgressDialog>: a widget header in the domain layer",
                           "print/job.cpp includes <QPrinter>: a widget header in the domain layer",
                           "retention/dialog.h includes <QDialog>: a widget header in the domain layer",
                           "store/view.cpp includes <qwidget.h>: a widget header in the store layer"};
        QTest::newRow("a window form in a domain folder")
            << Files{{"retention/retentiondialog.ui", "<ui/>\n"}}
            << QStringList{"retention/retentiondialog.ui: a window form in the domain layer"};
        // Both folders are in the store layer, so neither include goes upward; only the cycle is
        // reported.
        QTest::newRow("two folders of one layer include each other")
            << Files{{"audit/journal.cpp", "#include \"register.h\"\n"},
                     {"audit/journal.h", "#pragma once\n"},
                     {"store/register.h", "#pragma once\n"},
                     {"store/register.cpp", "#include \"journal.h\"\n"}}
            << QStringList{"folders audit, store include each other (audit/journal.cpp includes store/register.h; "
                           "store/register.cpp includes audit/journal.h)"};
        QTest::newRow("a folder in no layer")
            << Files{{"misc/thing.cpp", "\n"}} << QStringList{"misc/thing.cpp: its folder is in no layer"};
        // Files under tests and bench are skipped entirely, and the dialog header includes
        // nothing.
        QTest::newRow("tests and benchmarks may include anything")
            << Files{{"tests/tst_a.cpp", "#include <QDialog>\n#include \"dialog.h\"\n"},
                     {"bench/bench_a.cpp", "#include \"dialog.h\"\n"},
                     {"backups/ui/dialog.h", "#pragma once\n"}}
            << QStringList();
    }

    void rules()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        writeTree(root.path(), files);
        // Stops here when writeTree failed, so no comparison runs on a partial tree.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(layerViolations(root.path()), expected);
    }

    void sourceTreeKeepsItsLayers()
    {
        // The three module folders must exist; otherwise the file lookups in isWidgetHeader would
        // always miss.
        QVERIFY2(widgetModuleFolders().size() == 3, LEDGORA_WIDGET_HEADER_DIRS);
        for (const QString& folder : widgetModuleFolders())
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        const QString root = QString::fromUtf8(LEDGORA_SOURCE_DIR);
        // Checks for a known file first, so that a wrong root cannot give an empty scan that
        // passes with no violations.
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/store/registerstore.h")));
        const QStringList violations = layerViolations(root);
        // Every violation is printed, while only the first one goes into the failure message.
        for (const QString& violation : violations)
            qWarning("%s", qPrintable(violation));
        QVERIFY2(violations.isEmpty(), qPrintable(violations.value(0)));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
