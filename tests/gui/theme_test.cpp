// The desktop's colours: on a dark palette as on a light one, the navigation bar, the hint of an empty list, the
// busy lamp and the alert pop-up stand out from their background (no colour fixed for a light background), and a
// palette changed while the program runs reaches the navigation bar.

#include "mainwindowfixture.h"
#include "ui/desktopalert.h"

#include <QImage>
#include <QPalette>

class ThemeTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

    static QPalette Dark()
    {
        QPalette p;
        const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
        p.setColor(QPalette::Button, window);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Light, QColor(0x45, 0x45, 0x45));
        p.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x25));
        p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
        p.setColor(QPalette::Shadow, Qt::black);
        return p;
    }

    // How far the most distant pixel is, in grey level, from the picture's most common colour (its background).
    static int Contrast(const QImage& picture)
    {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        QRgb background = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        }
        int widest = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            widest = std::max(widest, std::abs(qGray(it.key()) - qGray(background)));
        return widest;
    }

    static QImage Picture(QWidget* widget) { return widget->grab().toImage(); }

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup()
    {
        f.Down();
        QApplication::setPalette(QPalette());
    }

    void theShellStandsOutOnLightAndDarkPalettes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theShellStandsOutOnLightAndDarkPalettes()
    {
        QFETCH(bool, dark);
        if (dark)
            QApplication::setPalette(Dark());
        MainWindow& form = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QColor window = QApplication::palette().color(QPalette::Window);
        QCOMPARE(form.palette().color(QPalette::Window), window);

        // Text: captions and hints are far from their background.
        QWidget* bar = f.Find<QWidget>(u"navBar"_s);
        QVERIFY2(Contrast(Picture(bar)) > 120, "navigation bar");
        form.Navigator().Show(Navigation::Place::FindFolders);
        auto* tree = f.Find<QTreeWidget>(u"foldersTree"_s);
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY2(Contrast(Picture(tree->viewport())) > 60, "empty-list hint");

        // The lamp, off and lit, shows on the status bar's background.
        BusyIndicator* lamp = form.CurrentActivity().Lamp();
        QVERIFY(!lamp->Lit());
        QVERIFY2(Contrast(Picture(lamp)) > 40, "lamp off");
        lamp->Start();
        QVERIFY(lamp->Lit());
        QVERIFY2(Contrast(Picture(lamp)) > 40, "lamp lit");
        lamp->Stop();

        // The pop-up alert: its own background follows the palette, its text stands out.
        DesktopAlert alert;
        alert.SetBackend(DesktopAlert::Backend::PopUp);
        alert.Show(u"\"Films\" has been changed!"_s, 0);
        QCOMPARE(alert.PopUps().size(), 1);
        QWidget* popUp = alert.PopUps().at(0);
        const QImage shown = Picture(popUp);
        QVERIFY2(Contrast(shown) > 120, "alert text");
        const QColor middle = shown.pixelColor(shown.width() / 2, 3);
        QVERIFY2(std::abs(qGray(middle.rgb()) - qGray(window.rgb())) < 40, "alert background");
        popUp->close();
    }

    // A theme switched while the program runs: the bar's own background follows.
    void thePaletteChangedWhileRunningReachesTheNavigationBar()
    {
        f.Start();
        QWidget* content = f.Find<QWidget>(u"NavBarContent"_s);
        QVERIFY(qGray(Picture(content).pixel(2, 2)) > 160);
        QApplication::setPalette(Dark());
        // Qt hands the change to the widgets only while its event loop runs (exec), which a test's does not: it is
        // handed over here as Qt does then.
        QEvent changed(QEvent::ApplicationPaletteChange);
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!widget->isWindow())
                QCoreApplication::sendEvent(widget, &changed);
        }
        QTRY_VERIFY(qGray(Picture(content).pixel(2, 2)) < 80);
    }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
