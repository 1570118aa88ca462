#include "FakePop3Server.h"
#include "MainWindowFixture.h"
#include "ResultCheck.h"
#include "base/accounts/AccountFile.h"
#include "base/settings/Language.h"
#include "base/summary/SummaryList.h"
#include "base/tray/StatusDisplay.h"
#include "engine/pop3/MailboxSession.h"
#include "gui/editor/Ucty.h"
#include "gui/main/Posterak.h"
#include "gui/settings/Info.h"
#include "gui/settings/Konfigurace.h"
#include "gui/summary/Summary.h"
#include "gui/summary/SummaryHost.h"
#include "gui/summary/Vlastnosti.h"
#include "gui/trust/CertificateWindow.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The windows as a user meets them: the main window over a data folder with accounts, the windows it opens,
// the summary with rows, the properties window busy and after a failed load.
enum class Scene {
    MainIdle,
    MainMaximised,
    MainChecking,
    MainDownloading,
    EditorWithFields,
    SummaryWithRows,
    PropertiesBusy,
    PropertiesFailed,
    Configuration,
    About,
    Certificate,
};

struct Fixture : testing::MainWindowFixture
{
    std::unique_ptr<Vlastnosti> properties;
    test::FakePop3Server server;

    Fixture()
    {
        QVERIFY_OK(AccountFile::write(
            dataFile(u"ucty.dat"_s),
            {{u"Práce"_s, u"pop3.firma.cz"_s, u"jana.novakova"_s, u"heslo-1"_s, u"5"_s, true},
             {u"Škola"_s, u"pop3s://pop3.skola.cz:1995"_s, u"student"_s, u"heslo-2"_s, u"30"_s, false}}));
        start();
    }

    QWidget* build(Scene scene)
    {
        switch (scene) {
        case Scene::MainIdle:
            return window.get();
        case Scene::MainMaximised:
            window->showMaximized();
            return window.get();
        case Scene::MainChecking:
            // The labels as the round and the hand-over show them, in the language of the run.
            window->program().display().setLabel(QCoreApplication::translate("RoundDisplay", "KONTROLA"));
            return window.get();
        case Scene::MainDownloading:
            window->program().display().setLabel(QCoreApplication::translate("SummaryEffects", "STAHOVÁNÍ"));
            return window.get();
        case Scene::EditorWithFields: {
            QWidget* editor = opened<Ucty>("mnu_define");
            editor->findChild<QPushButton*>(u"Command3"_s)->click();
            return editor;
        }
        case Scene::SummaryWithRows: {
            Summary* summary = window->summaryHost().ensureSummary();
            for (int n = 1; n <= 3; ++n) {
                summary->list().append({u"Práce"_s, u"Šimon Čermák %1 <simon@example.cz>"_s.arg(n),
                                        u"Předmět zprávy %1"_s.arg(n), n, u"pop3.firma.cz"_s, u"jana.novakova"_s,
                                        u"uid-%1"_s.arg(n)});
            }
            summary->show();
            return summary;
        }
        case Scene::PropertiesBusy:
        case Scene::PropertiesFailed:
            properties = std::make_unique<Vlastnosti>(window->program().accounts(), std::nullopt,
                                                      std::make_unique<pop3::MailboxSession>());
            properties->show();
            if (scene == Scene::PropertiesFailed) {
                auto* notice = properties->findChild<QLabel*>(u"Label4"_s);
                const QString busy = notice->text();
                properties->load();
                if (!QTest::qWaitFor([&] { return notice->text() != busy; })) {
                    return nullptr;
                }
            }
            return properties.get();
        case Scene::Configuration:
            return opened<Konfigurace>("configuration");
        case Scene::About:
            return opened<Info>("mnu_info");
        case Scene::Certificate: {
            // A server with a self-signed certificate, as the window finds it.
            server.useCertificate(test::ThrowAwayCertificate::selfSigned(dir.path(), u"server"_s, u"localhost"_s));
            server.setImplicitTls(true);
            if (!server.listen()) {
                return nullptr;
            }
            CertificateWindow* certificate =
                CertificateWindow::open(window.get(), u"Škola"_s, u"pop3s://localhost:%1"_s.arg(server.port()),
                                        window->program().pop().options());
            auto* again = certificate->findChild<QPushButton*>(u"again"_s);
            return QTest::qWaitFor([again] { return again->isEnabled(); }, 20000) ? certificate : nullptr;
        }
        }
        return nullptr;
    }
};

QString plain(QString text)
{
    return text.remove(QRegularExpression(u"&(?!&)"_s));
}

// The room a control's text needs, with the style's own margins and indicator, and the room it has. A label
// that wraps needs its height for its width instead.
struct Room
{
    int needed = 0;
    int available = 0;
};

std::optional<Room> horizontalRoom(const QWidget* control)
{
    const QStyle* style = control->style();
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        const int chrome = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        return Room{button->fontMetrics().horizontalAdvance(plain(button->text())) + chrome, button->width()};
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                              style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        return Room{box->fontMetrics().horizontalAdvance(plain(box->text())) + indicator, box->width()};
    }
    if (const auto* label = qobject_cast<const QLabel*>(control);
        label && !label->text().isEmpty() && !label->wordWrap()) {
        return Room{label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()};
    }
    return std::nullopt;
}

// What a person sees of a control: a label or a check box shows its text (and its box) on the window's own
// background, so only that part can cover a neighbour.
QRect painted(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control); label && !label->text().isEmpty()) {
        const QRect room = label->contentsRect();
        const QSize text = label->wordWrap() ? QSize(room.width(), label->heightForWidth(label->width()))
                                             : label->fontMetrics().size(0, label->text());
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text, room).translated(label->pos());
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        if (const std::optional<Room> room = horizontalRoom(box)) {
            return {box->pos(), QSize(std::min(room->needed, box->width()), box->height())};
        }
    }
    return control->geometry();
}

// The columns of a list whose titles do not fit between the header's margins.
QStringList cutTitles(const QTreeView* view)
{
    QStringList cut;
    const QHeaderView* header = view->header();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = 0; column < header->count(); ++column) {
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        if (header->fontMetrics().horizontalAdvance(title) + margins > header->sectionSize(column)) {
            cut.append(u"%1: the title \"%2\" is cut"_s.arg(view->objectName(), title));
        }
    }
    return cut;
}

// Where the pictures of each scene go, beside the end-to-end tests' own; named by the language (Czech, the
// source, without a mark) and the screen scale.
QString artifactPath(const QString& scene)
{
    const QString folder = qEnvironmentVariable("POSTERAK_ARTIFACTS", QStringLiteral(TESTS_BINARY_DIR "/artifacts"));
    QDir().mkpath(folder);
    const QString scale = QString::number(qRound(qApp->devicePixelRatio())) + u'x';
    QString name = scene.toLower();
    name.replace(u' ', u'-');
    const QString language = Language::fromEnvironment() == Language::Choice::English ? u"en-"_s : QString();
    return QDir(folder).filePath(u"layout-%1%2-%3.png"_s.arg(language, scale, name));
}

// What a user reaches with the keyboard or the mouse to act on: the controls a screen reader must name.
bool isInteractive(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool isControl(const QWidget* widget)
{
    return !widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_"_s);
}

QString pairName(const QWidget* a, const QWidget* b)
{
    return a->objectName() < b->objectName() ? a->objectName() + u'/' + b->objectName()
                                             : b->objectName() + u'/' + a->objectName();
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windows_data();
    void windows();
    void accessible_data();
    void accessible();
    void accentedCapitalsStandWhole();
};

void TestLayout::initTestCase()
{
    // The places are pixels at 96 dpi; the test must see what a user of an ordinary screen sees.
    QCOMPARE(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()), 96);
    // Run in each language (POSTERAK_LANG): English texts are longer than the Czech ones the places were made for.
    QVERIFY(Language::install(*qApp, Language::fromEnvironment()));
}

void TestLayout::windows_data()
{
    QTest::addColumn<Scene>("scene");
    // Pairs of controls drawn over each other on purpose: a busy notice in front of the list it covers.
    QTest::addColumn<QStringList>("layered");

    QTest::newRow("Posterak idle") << Scene::MainIdle << QStringList();
    QTest::newRow("Posterak maximised") << Scene::MainMaximised << QStringList();
    QTest::newRow("Posterak checking") << Scene::MainChecking << QStringList();
    QTest::newRow("Posterak downloading") << Scene::MainDownloading << QStringList();
    QTest::newRow("Ucty with its fields") << Scene::EditorWithFields << QStringList();
    QTest::newRow("Summary with rows") << Scene::SummaryWithRows << QStringList{u"Frame1/ListView1"_s};
    QTest::newRow("Vlastnosti busy") << Scene::PropertiesBusy << QStringList{u"Frame1/Text4"_s};
    QTest::newRow("Vlastnosti failed") << Scene::PropertiesFailed << QStringList{u"Frame1/Text4"_s};
    QTest::newRow("Konfigurace") << Scene::Configuration << QStringList();
    QTest::newRow("Info") << Scene::About << QStringList();
    QTest::newRow("Certifikat serveru") << Scene::Certificate << QStringList();
}

void TestLayout::windows()
{
    QFETCH(Scene, scene);
    QFETCH(QStringList, layered);

    Fixture f;
    QWidget* window = f.build(scene);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QList<QWidget*> controls = window->findChildren<QWidget*>();
    controls.removeIf([](const QWidget* widget) { return !isControl(widget) || widget->isHidden(); });
    QVERIFY(!controls.isEmpty());

    QStringList faults;
    for (QWidget* control : std::as_const(controls)) {
        const QString name = control->objectName();
        // Nothing is cut by the window's edge or by the frame a control sits in.
        if (!control->parentWidget()->rect().contains(control->geometry())) {
            faults.append(u"%1 leaves its parent"_s.arg(name));
        }
        if (const std::optional<Room> room = horizontalRoom(control); room && room->needed > room->available) {
            faults.append(
                u"%1: its text needs %2 pixels and has %3"_s.arg(name).arg(room->needed).arg(room->available));
        }
        if (const auto* view = qobject_cast<const QTreeView*>(control)) {
            faults.append(cutTitles(view));
        }
        if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().isEmpty()) {
            const int height =
                label->wordWrap() ? label->heightForWidth(label->width()) : label->fontMetrics().height();
            if (height > label->contentsRect().height()) {
                faults.append(u"%1: its text is %2 pixels high in %3"_s.arg(name).arg(height).arg(
                    label->contentsRect().height()));
            }
        }
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls.at(i);
            const QWidget* b = controls.at(j);
            if (a->parentWidget() == b->parentWidget() && !layered.contains(pairName(a, b)) &&
                painted(a).intersects(painted(b))) {
                faults.append(pairName(a, b) + u" overlap"_s);
            }
        }
    }
    // The picture is kept whatever the outcome, so a fault can be seen.
    QVERIFY(window->grab().save(artifactPath(QString::fromLatin1(QTest::currentDataTag()))));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
}

void TestLayout::accessible_data()
{
    windows_data();
}

// Every control a user can act on has a name a screen reader says, and the lists give their rows and cells.
void TestLayout::accessible()
{
    QFETCH(Scene, scene);

    Fixture f;
    QWidget* window = f.build(scene);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QStringList faults;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!isControl(control) || !control->isVisibleTo(window) || !isInteractive(control)) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty()) {
            faults.append(u"%1 has no accessible name"_s.arg(control->objectName()));
        }
        const auto* view = qobject_cast<const QAbstractItemView*>(control);
        if (!view || !accessible) {
            continue;
        }
        QAccessibleTableInterface* table = accessible->tableInterface();
        const QAbstractItemModel* model = view->model();
        if (!table || table->rowCount() != model->rowCount() || table->columnCount() != model->columnCount()) {
            faults.append(u"%1 does not give its rows"_s.arg(control->objectName()));
            continue;
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            QAccessibleInterface* cell = table->cellAt(row, 0);
            const QString shown = model->index(row, 0).data().toString();
            if (!cell || cell->text(QAccessible::Name) != shown) {
                faults.append(
                    u"%1 row %2 does not read \"%3\""_s.arg(control->objectName(), QString::number(row), shown));
            }
        }
    }
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        QList<QAction*> items = main->menuBar()->actions();
        for (const QMenu* menu : main->findChildren<QMenu*>()) {
            items.append(menu->actions());
        }
        for (const QAction* item : std::as_const(items)) {
            if (!item->isSeparator() && item->text().isEmpty()) {
                faults.append(u"menu item %1 has no text"_s.arg(item->objectName()));
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
}

// The háček of "Š" stands above the height a font reports: the row must hold it whole, with clear space above.
void TestLayout::accentedCapitalsStandWhole()
{
    Fixture f;
    auto* summary = qobject_cast<Summary*>(f.build(Scene::SummaryWithRows));
    QVERIFY(summary);
    QVERIFY(QTest::qWaitForWindowExposed(summary));
    auto* view = summary->findChild<QTreeView*>(u"ListView1"_s);
    const QModelIndex sender = view->model()->index(0, SummaryList::Od);
    QVERIFY(sender.data().toString().startsWith(u"Šimon"_s));

    const QRect cell = view->visualRect(sender);
    const QImage image = view->viewport()->grab(cell).toImage();
    const QColor background = image.pixelColor(image.width() - 1, 0);
    int top = -1;
    for (int y = 0; y < image.height() && top < 0; ++y) {
        for (int x = 0; x < image.width() / 2; ++x) {
            if (qGray(image.pixel(x, y)) < qGray(background.rgb()) - 64) {
                top = y;
                break;
            }
        }
    }
    QVERIFY2(top > 0, qPrintable(u"the highest ink of \"Šimon\" is at row %1 of the cell"_s.arg(top)));
}

} // namespace posterak

QTEST_MAIN(posterak::TestLayout)
#include "tst_layout.moc"
