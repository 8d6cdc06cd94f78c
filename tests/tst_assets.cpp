// The committed pictures: exactly what assetgen draws, and in the formats the window needs.

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so callers have
// to check the size or emptiness before they trust the content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// ASSETS_DIR has to expand to a string literal, since it is joined to the slash at compile time.
QByteArray committed(const QString &name)
{
    return readFile(QStringLiteral(ASSETS_DIR "/") + name);
}

// Goes through uchar because plain char may be signed: 0xFF would otherwise widen to 0xFFFFFFFF
// instead of 255. The index must lie within the array, so tests check sizes before reading.
unsigned u8(const QByteArray &b, qsizetype i)
{
    return uchar(b.at(i));
}

unsigned le16(const QByteArray &b, qsizetype i)
{
    return u8(b, i) | u8(b, i + 1) << 8;
}

// Low half first: the bytes E8 02 00 00 give 0x02E8 | 0 << 16, which is 744.
unsigned le32(const QByteArray &b, qsizetype i)
{
    return le16(b, i) | le16(b, i + 2) << 16;
}

// JPEG stores its numbers high byte first, unlike the icon format: 02 74 reads as 0x0274, which is
// 628.
unsigned be16(const QByteArray &b, qsizetype i)
{
    return u8(b, i) << 8 | u8(b, i + 1);
}

} // namespace

class TestAssets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void generatorReproducesCommittedFile_data();
    void generatorReproducesCommittedFile();
    void backgroundIsBaselineJfifColourJpeg();
    void iconFileIsOne32x32ImageInTheStandard16Colours();
    void iconDecodesToATransparentYellowFace();
    void largerIconsAreThePictureInSquaresOfPixels_data();
    void largerIconsAreThePictureInSquaresOfPixels();

private:
    // Filled once by initTestCase() and only read afterwards; the directory is deleted together
    // with the test object.
    QTemporaryDir generated;
};

// Qt Test calls this before the other slots and runs none of them if it fails, so the comparisons
// never see a half-filled directory.
void TestAssets::initTestCase()
{
    QVERIFY(generated.isValid());
    QProcess gen;
    gen.start(QStringLiteral(ASSETGEN_PATH), {generated.path()});
    // False both when the program could not be started and when it is still running after 60
    // seconds. The exit status is compared before the exit code, because the code means something
    // only after a normal exit.
    QVERIFY2(gen.waitForFinished(60000), qPrintable(gen.errorString()));
    QCOMPARE(gen.exitStatus(), QProcess::NormalExit);
    QVERIFY2(gen.exitCode() == 0, gen.readAllStandardError().constData());
}

void TestAssets::generatorReproducesCommittedFile_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"background.jpg", "phystest.ico", "phystest.png", "phystest-64.png", "phystest-128.png"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestAssets::generatorReproducesCommittedFile()
{
    QFETCH(QString, name);
    const QByteArray want = committed(name);
    const QByteArray got = readFile(generated.filePath(name));
    // Without this, a file missing on both sides would compare as two equal empty arrays and pass.
    QVERIFY(!want.isEmpty());
    if (got != want) {
        qsizetype at = 0;
        // Stops at the shorter length when one file is a prefix of the other: 700 bytes that match
        // the start of 766 report byte 700.
        while (at < got.size() && at < want.size() && got[at] == want[at])
            ++at;
        QFAIL(qPrintable(QStringLiteral("assetgen wrote %1 bytes, the committed file has %2; "
                                        "first difference at byte %3; rerun assetgen on assets/")
                             .arg(got.size())
                             .arg(want.size())
                             .arg(at)));
    }
}

void TestAssets::backgroundIsBaselineJfifColourJpeg()
{
    const QByteArray j = committed("background.jpg");
    QVERIFY(j.size() > 1000);
    QCOMPARE(be16(j, 0), 0xFFD8u); // SOI
    QVERIFY(j.endsWith("\xFF\xD9"));

    // Walk the marker segments up to the start of scan.
    bool jfif = false;
    unsigned frame = 0, frames = 0, precision = 0, height = 0, width = 0, components = 0;
    // Invariant of the walk: pos is at the 0xFF that opens a segment, starting right behind the
    // two bytes of SOI.
    qsizetype pos = 2;
    for (;;) {
        // Two marker bytes and two length bytes must be there to read; running off the end also
        // ends the loop when no scan is found.
        QVERIFY2(pos + 4 <= j.size(), "no start of scan");
        QCOMPARE(u8(j, pos), 0xFFu);
        const unsigned marker = u8(j, pos + 1);
        if (marker == 0xDA)
            break;
        // The length counts its own two bytes but not the marker. With a length of 16 at position
        // 2, the body is 14 bytes from 6 and the next marker is at 20. A length below 2 would wrap
        // len - 2 around.
        const unsigned len = be16(j, pos + 2);
        QVERIFY(len >= 2 && pos + 2 + qsizetype(len) <= j.size());
        const QByteArray body = j.mid(pos + 4, len - 2);
        // The explicit 5 keeps the terminating zero in the comparison, and position 2 means
        // directly behind SOI.
        if (marker == 0xE0 && pos == 2)
            jfif = body.startsWith(QByteArray("JFIF\0", 5));
        // SOF0..SOF15 apart from DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            // The fields hold the last frame header met, so the later check for exactly one frame
            // is what ties them to the whole picture.
            ++frames;
            frame = marker;
            precision = u8(body, 0);
            height = be16(body, 1);
            width = be16(body, 3);
            components = u8(body, 5);
        }
        pos += 2 + len;
    }
    QVERIFY2(jfif, "APP0 JFIF does not follow SOI");
    QCOMPARE(frames, 1u);
    QCOMPARE(frame, 0xC0u); // baseline, not progressive (C2) or extended
    QCOMPARE(precision, 8u);
    QCOMPARE(width, 628u);
    QCOMPARE(height, 452u);
    QCOMPARE(components, 3u);

    // Strong blue at the top left, near white at the bottom right: also catches swapped channels.
    const QImage img = QImage::fromData(j, "JPG");
    QVERIFY(!img.isNull());
    // Both points lie two pixels in from their corner: the last pixel of 628 x 452 is (627, 451).
    const QRgb topLeft = img.pixel(2, 2), bottomRight = img.pixel(625, 449);
    QVERIFY2(qBlue(topLeft) - qRed(topLeft) > 100, "top left is not a strong blue");
    QVERIFY2(std::min({qRed(bottomRight), qGreen(bottomRight), qBlue(bottomRight)}) > 230,
             "bottom right is not near white");
}

void TestAssets::iconFileIsOne32x32ImageInTheStandard16Colours()
{
    const QByteArray ico = committed("phystest.ico");
    // 22 bytes of directory, then 744 of image: 40 header, 16 * 4 palette, 32 * 32 / 2 pixels and
    // 32 * 4 mask. Checking this first keeps all the fixed offsets below in range.
    QCOMPARE(ico.size(), 766);
    // ICONDIR: reserved, icon type, one image.
    QCOMPARE(le16(ico, 0), 0u);
    QCOMPARE(le16(ico, 2), 1u);
    QCOMPARE(le16(ico, 4), 1u);
    // Its entry: 32 x 32, 16 colours, 1 plane, 4 bpp, 744 bytes at offset 22.
    QCOMPARE(u8(ico, 6), 32u);
    QCOMPARE(u8(ico, 7), 32u);
    QCOMPARE(u8(ico, 8), 16u);
    QCOMPARE(le16(ico, 10), 1u);
    QCOMPARE(le16(ico, 12), 4u);
    QCOMPARE(le32(ico, 14), 744u);
    QCOMPARE(le32(ico, 18), 22u);
    // BITMAPINFOHEADER: height doubled for the AND mask, uncompressed 4 bpp.
    QCOMPARE(le32(ico, 22), 40u);
    QCOMPARE(le32(ico, 26), 32u);
    QCOMPARE(le32(ico, 30), 64u);
    QCOMPARE(le16(ico, 34), 1u);
    QCOMPARE(le16(ico, 36), 4u);
    QCOMPARE(le32(ico, 38), 0u);

    // RGBQUADs (blue, green, red, 0) of black, maroon, green, olive, navy, purple, teal, silver,
    // gray, red, lime, yellow, blue, fuchsia, aqua, white.
    constexpr std::array<QRgb, 16> standard{
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        // The palette follows the directory and the header, 22 + 40 = 62, so entry 15 starts at
        // 122.
        const qsizetype q = 62 + 4 * i;
        const QRgb entry = u8(ico, q + 2) << 16 | u8(ico, q + 1) << 8 | u8(ico, q);
        QVERIFY2(entry == standard[std::size_t(i)] && u8(ico, q + 3) == 0,
                 qPrintable(QStringLiteral("palette entry %1 is %2").arg(i).arg(entry, 6, 16)));
    }
}

void TestAssets::iconDecodesToATransparentYellowFace()
{
    // One common format makes pixel() values comparable whatever each decoder delivers. A null
    // image stays null when converted, so the null checks can follow.
    const QImage ico =
        QImage::fromData(committed("phystest.ico"), "ICO").convertToFormat(QImage::Format_ARGB32);
    const QImage png =
        QImage::fromData(committed("phystest.png"), "PNG").convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!ico.isNull());
    QVERIFY(!png.isNull());
    QCOMPARE(ico.size(), QSize(32, 32));
    QCOMPARE(png.size(), QSize(32, 32));

    for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
        QCOMPARE(qAlpha(ico.pixel(corner)), 0);
    QCOMPARE(ico.pixel(16, 12), qRgb(255, 255, 0));

    // The PNG is the same picture, and the face uses only its outline, disc and mouth colours.
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb i = ico.pixel(x, y), p = png.pixel(x, y);
            // Invisible pixels may carry any colour under zero alpha; folding them all to 0 keeps
            // that from counting as a difference or as an extra colour.
            const QRgb c = qAlpha(i) == 0 ? 0u : i;
            QVERIFY2(c == (qAlpha(p) == 0 ? 0u : p),
                     qPrintable(QStringLiteral("ico and png differ at %1,%2").arg(x).arg(y)));
            colours.insert(c);
        }
    // Equality works both ways: no stray colour, and none of these left out. Opaque black differs
    // from the transparent 0 by its alpha.
    const QSet<QRgb> face{0u, qRgb(0, 0, 0), qRgb(255, 255, 0), qRgb(255, 0, 0)};
    QCOMPARE(colours, face);
}

void TestAssets::largerIconsAreThePictureInSquaresOfPixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("64") << "phystest-64.png" << 64;
    QTest::newRow("128") << "phystest-128.png" << 128;
}

void TestAssets::largerIconsAreThePictureInSquaresOfPixels()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    const QImage small =
        QImage::fromData(committed("phystest.png"), "PNG").convertToFormat(QImage::Format_ARGB32);
    const QImage large =
        QImage::fromData(committed(name), "PNG").convertToFormat(QImage::Format_ARGB32);
    // Also fails for a picture that did not decode, whose size is 0 x 0.
    QCOMPARE(large.size(), QSize(size, size));
    // At 64 the scale is 2 and at 128 it is 4; integer division then sends (127, 5) of the large
    // picture to (31, 1) of the small one.
    const int scale = size / 32;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            QVERIFY2(large.pixel(x, y) == small.pixel(x / scale, y / scale),
                     qPrintable(QStringLiteral("differs at %1,%2").arg(x).arg(y)));
}

QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
