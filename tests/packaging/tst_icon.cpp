#include <QDir>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QTest>

// The icon compiled into the program and the hicolor PNGs installed beside it.
class tst_Icon : public QObject
{
    Q_OBJECT

private slots:
    void resourceIconLoads_data();
    void resourceIconLoads();
    void themePngMatchesItsSize_data();
    void themePngMatchesItsSize();
    void smallIconIsDrawnForItsSize();
};

void tst_Icon::resourceIconLoads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::addRow("32") << QStringLiteral(":/icons/pellmora-32.png") << 32;
    QTest::addRow("48") << QStringLiteral(":/icons/pellmora-48.png") << 48;
    QTest::addRow("256") << QStringLiteral(":/icons/pellmora-256.png") << 256;
}

void tst_Icon::resourceIconLoads()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path + QStringLiteral(" is not in the linked resources")));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());

    // What main() falls back to when no icon theme has "pellmora".
    const QIcon icon = QIcon::fromTheme(QStringLiteral("pellmora-absent-from-every-theme"), QIcon(path));
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(size).isNull());
}

void tst_Icon::themePngMatchesItsSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void tst_Icon::themePngMatchesItsSize()
{
    QFETCH(int, size);
    const QString path =
        QDir(QStringLiteral(PELLMORA_ICON_DIR)).filePath(QStringLiteral("pellmora-%1.png").arg(size));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), QSize(size, size));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    // Corners stay transparent so the icon sits on any panel colour.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size - 1, 0)), 0);
}

// A 16 px icon scaled down from the large one smears every edge into half-transparent pixels and
// looks blurred on a panel; one drawn for its size puts each edge on the pixel grid.
void tst_Icon::smallIconIsDrawnForItsSize()
{
    const QString path = QDir(QStringLiteral(PELLMORA_ICON_DIR)).filePath(QStringLiteral("pellmora-16.png"));
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!image.isNull(), qPrintable(path));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            QVERIFY2(
                alpha == 0 || alpha == 255,
                qPrintable(
                    QStringLiteral("pixel %1,%2 is half transparent (alpha %3)").arg(x).arg(y).arg(alpha)));
        }
    }
}

QTEST_MAIN(tst_Icon)
#include "tst_icon.moc"
