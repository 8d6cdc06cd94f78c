// assetgen OUTDIR: draws the program's pictures and writes background.jpg, phystest.ico,
// phystest.png and the larger icons phystest-64.png and phystest-128.png into OUTDIR. Everything is
// computed from fixed numbers, so two runs on the same libraries give byte-identical files.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRadialGradient>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int bgWidth = 628;
constexpr int bgHeight = 452;
constexpr int jpegQuality = 85;
constexpr int dotsPerMeter = 3780; // 96 dpi, written explicitly so the header never varies

// ---------------------------------------------------------------------------------------------
// Small helpers

// A fixed-seed generator of our own: std:: distributions differ between standard libraries.
class Lcg
{
public:
    explicit Lcg(std::uint32_t seed) : state(seed) {}
    double unit() // [0, 1)
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    }

private:
    std::uint32_t state;
};

struct Rgb
{
    double r, g, b;
};

Rgb mix(const Rgb &a, const Rgb &b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Float image: the sky is composed in floats and quantised once, with dither, so the long
// gradients do not band.
struct Canvas
{
    int w, h;
    std::vector<Rgb> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(std::size_t(w_) * std::size_t(h_)) {}
    Rgb &at(int x, int y) { return px[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
};

using Mask = std::vector<float>;

// Three box passes approximate a Gaussian closely enough for soft light and shadows.
void boxBlur(Mask &m, int w, int h, int radius)
{
    if (radius <= 0)
        return;
    Mask tmp(m.size());
    const float norm = 1.0f / float(2 * radius + 1);
    auto pass = [&](const Mask &src, Mask &dst, bool horizontal) {
        const int len = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int line = 0; line < lines; ++line) {
            auto idx = [&](int i) {
                i = std::clamp(i, 0, len - 1);
                return horizontal ? std::size_t(line) * std::size_t(w) + std::size_t(i)
                                  : std::size_t(i) * std::size_t(w) + std::size_t(line);
            };
            float sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += src[idx(i)];
            for (int i = 0; i < len; ++i) {
                dst[idx(i)] = sum * norm;
                sum += src[idx(i + radius + 1)] - src[idx(i - radius)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(m, tmp, true);
        pass(tmp, m, false);
    }
}

// Renders a filled path antialiased into a coverage mask scaled by opacity.
Mask pathMask(int w, int h, const QPainterPath &path, double opacity)
{
    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 255));
        p.drawPath(path);
    }
    Mask m(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x)
            m[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                float(qAlpha(line[x]) / 255.0 * opacity);
    }
    return m;
}

void blendMask(Canvas &c, const Mask &m, const Rgb &colour)
{
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double a = std::clamp(double(m[std::size_t(y) * std::size_t(c.w) + x]), 0.0, 1.0);
            c.at(x, y) = mix(c.at(x, y), colour, a);
        }
}

QPointF bezier(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// A streak of light: a band along a cubic curve, widest in the middle and tapering to points.
QPainterPath streakPath(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                        double width)
{
    constexpr int steps = 96;
    std::vector<QPointF> left, right;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const QPointF a = bezier(p0, p1, p2, p3, std::max(0.0, t - 0.005));
        const QPointF b = bezier(p0, p1, p2, p3, std::min(1.0, t + 0.005));
        QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        d /= len;
        const QPointF normal(-d.y(), d.x());
        const double half = 0.5 * width * std::pow(std::sin(std::numbers::pi * t), 0.6);
        const QPointF c = bezier(p0, p1, p2, p3, t);
        left.push_back(c + normal * half);
        right.push_back(c - normal * half);
    }
    QPainterPath path(left.front());
    for (std::size_t i = 1; i < left.size(); ++i)
        path.lineTo(left[i]);
    for (std::size_t i = right.size(); i-- > 0;)
        path.lineTo(right[i]);
    path.closeSubpath();
    return path;
}

// ---------------------------------------------------------------------------------------------
// Background

struct Streak
{
    QPointF p0, p1, p2, p3;
    double width, opacity;
    int blur;
};

// Sweeping bands from lower left to upper right; the wide ones give haze, the thin ones the
// brighter lines of light inside it.
const std::array<Streak, 11> streaks{{
    {{-80, 300}, {120, 190}, {330, 110}, {720, -30}, 110, 0.30, 28},
    {{-60, 430}, {160, 300}, {380, 250}, {700, 120}, 90, 0.28, 26},
    {{40, 470}, {260, 380}, {470, 350}, {690, 260}, 120, 0.35, 30},
    {{-40, 250}, {140, 170}, {340, 120}, {560, 10}, 26, 0.45, 9},
    {{-20, 375}, {180, 270}, {400, 215}, {660, 110}, 22, 0.42, 8},
    {{90, 460}, {280, 360}, {470, 320}, {660, 220}, 30, 0.45, 10},
    {{-30, 205}, {150, 140}, {330, 90}, {520, -20}, 5, 0.55, 2},
    {{10, 330}, {200, 240}, {400, 180}, {640, 80}, 4, 0.60, 2},
    {{20, 400}, {220, 300}, {430, 250}, {680, 150}, 6, 0.50, 2},
    {{140, 470}, {330, 380}, {500, 330}, {670, 250}, 4, 0.55, 2},
    {{-50, 160}, {90, 110}, {250, 60}, {400, -30}, 14, 0.30, 5},
}};

void drawSky(Canvas &c)
{
    const std::array<Rgb, 5> stops{{
        {44, 108, 204},
        {92, 150, 224},
        {160, 198, 240},
        {222, 236, 250},
        {253, 254, 255},
    }};
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double u = x / double(c.w), v = y / double(c.h);
            // Half diagonal, half distance from the top left corner: curved bands of colour.
            const double diag = 0.55 * u + 0.45 * v;
            const double radial = std::hypot(u, v) / std::numbers::sqrt2;
            const double t = std::clamp(0.5 * diag + 0.5 * radial, 0.0, 1.0) * 1.05;
            const double scaled = std::min(t, 1.0) * double(stops.size() - 1);
            const auto i = std::min(std::size_t(scaled), stops.size() - 2);
            c.at(x, y) = mix(stops[i], stops[i + 1], smooth(scaled - double(i)));
        }
    for (const Streak &s : streaks) {
        Mask m = pathMask(c.w, c.h, streakPath(s.p0, s.p1, s.p2, s.p3, s.width), s.opacity);
        boxBlur(m, c.w, c.h, s.blur / 2);
        blendMask(c, m, {255, 255, 255});
    }
}

// The mouse sits in the bottom right corner, its front turned up and to the left.
QTransform mouseTransform()
{
    QTransform t;
    t.translate(540, 366);
    t.rotate(-32);
    return t;
}

// Body outline in mouse coordinates: front (negative y) narrower than the palm end.
QPainterPath mouseBody()
{
    QPainterPath p(QPointF(0, -72));
    p.cubicTo(26, -72, 40, -50, 42, -14);
    p.cubicTo(44, 28, 38, 72, 0, 72);
    p.cubicTo(-38, 72, -44, 28, -42, -14);
    p.cubicTo(-40, -50, -26, -72, 0, -72);
    p.closeSubpath();
    return p;
}

// The cable leaves the front of the mouse, loops out to the left and runs off the bottom edge.
QPainterPath cablePath()
{
    const QTransform t = mouseTransform();
    QPainterPath p(t.map(QPointF(0, -60)));
    p.cubicTo(t.map(QPointF(0, -110)), QPointF(440, 230), QPointF(400, 275));
    p.cubicTo(QPointF(350, 330), QPointF(300, 360), QPointF(340, 410));
    p.cubicTo(QPointF(370, 445), QPointF(420, 440), QPointF(440, 470));
    return p;
}

void drawShadows(Canvas &c)
{
    QPainterPathStroker stroker;
    stroker.setWidth(7);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath cable = stroker.createStroke(cablePath());
    cable.translate(5, 6);
    Mask cableShadow = pathMask(c.w, c.h, cable, 0.30);
    boxBlur(cableShadow, c.w, c.h, 2);
    blendMask(c, cableShadow, {40, 70, 120});

    QTransform t = mouseTransform();
    t *= QTransform::fromTranslate(10, 14);
    Mask body = pathMask(c.w, c.h, t.map(mouseBody()), 0.5);
    boxBlur(body, c.w, c.h, 8);
    blendMask(c, body, {30, 55, 100});
}

QImage quantise(Canvas &c)
{
    QImage img(c.w, c.h, QImage::Format_RGB32);
    Lcg noise(20240611u);
    for (int y = 0; y < c.h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < c.w; ++x) {
            const Rgb p = c.at(x, y);
            auto q = [&](double v) {
                return std::clamp(int(std::floor(v + noise.unit())), 0, 255);
            };
            line[x] = qRgb(q(p.r), q(p.g), q(p.b));
        }
    }
    return img;
}

void drawCable(QPainter &p)
{
    const QPainterPath cable = cablePath();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(138, 148, 166), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(cable);
    p.setPen(QPen(QColor(226, 231, 239), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(cable);
    // A highlight along the lit side makes the cable read as round.
    p.setPen(QPen(QColor(255, 255, 255), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(cable.translated(-1.2, -1.2));
}

void drawMouse(QPainter &p)
{
    p.save();
    p.setTransform(mouseTransform());

    // Strain relief where the cable enters.
    QLinearGradient relief(-6, 0, 6, 0);
    relief.setColorAt(0, QColor(150, 158, 172));
    relief.setColorAt(0.4, QColor(236, 239, 244));
    relief.setColorAt(1, QColor(170, 178, 192));
    p.setPen(QPen(QColor(130, 140, 158), 1));
    p.setBrush(relief);
    p.drawRoundedRect(QRectF(-5.5, -84, 11, 16), 3, 3);

    const QPainterPath body = mouseBody();
    QRadialGradient shade(QPointF(-14, -22), 100, QPointF(-18, -30));
    shade.setColorAt(0, QColor(255, 255, 255));
    shade.setColorAt(0.45, QColor(246, 248, 251));
    shade.setColorAt(0.8, QColor(208, 215, 227));
    shade.setColorAt(1, QColor(166, 177, 196));
    p.setPen(QPen(QColor(128, 138, 158), 1.4));
    p.setBrush(shade);
    p.drawPath(body);

    // Darker rim on the side away from the light.
    p.save();
    p.setClipPath(body);
    QLinearGradient rim(QPointF(-30, -40), QPointF(45, 70));
    rim.setColorAt(0, QColor(0, 0, 0, 0));
    rim.setColorAt(0.65, QColor(0, 0, 0, 0));
    rim.setColorAt(1, QColor(60, 75, 105, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawPath(body);
    p.restore();

    // Button seams: a centre split and a curve across, each with a lit edge beside it.
    QPainterPath seams(QPointF(0, -71));
    seams.lineTo(0, -16);
    QPainterPath across(QPointF(-41, -20));
    across.quadTo(0, -4, 41, -20);
    const QPen seamPen(QColor(140, 150, 168), 1.3, Qt::SolidLine, Qt::RoundCap);
    const QPen litPen(QColor(255, 255, 255, 200), 1.0, Qt::SolidLine, Qt::RoundCap);
    p.save();
    p.setClipPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(litPen);
    p.drawPath(seams.translated(1.1, 0));
    p.drawPath(across.translated(0, 1.1));
    p.setPen(seamPen);
    p.drawPath(seams);
    p.drawPath(across);
    p.restore();

    // Scroll wheel sunk between the buttons.
    p.setPen(QPen(QColor(120, 130, 150), 0.8));
    p.setBrush(QColor(196, 203, 215));
    p.drawRoundedRect(QRectF(-5, -62, 10, 24), 4, 4);
    QLinearGradient wheel(-4, 0, 4, 0);
    wheel.setColorAt(0, QColor(150, 158, 174));
    wheel.setColorAt(0.45, QColor(240, 243, 248));
    wheel.setColorAt(1, QColor(140, 150, 168));
    p.setPen(Qt::NoPen);
    p.setBrush(wheel);
    p.drawRoundedRect(QRectF(-3.4, -59, 6.8, 18), 3, 3);
    p.setPen(QPen(QColor(150, 158, 174, 160), 0.7));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(-3, -56.5 + 3.2 * i), QPointF(3, -56.5 + 3.2 * i));

    // Soft specular highlight on the top left of the palm.
    QRadialGradient gloss(QPointF(-16, 10), 26);
    gloss.setColorAt(0, QColor(255, 255, 255, 190));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QPointF(-16, 10), 26, 34);

    p.restore();
}

QImage drawBackground()
{
    Canvas c(bgWidth, bgHeight);
    drawSky(c);
    drawShadows(c);
    QImage img = quantise(c);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        drawCable(p);
        drawMouse(p);
    }
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    return img;
}

// ---------------------------------------------------------------------------------------------
// Icon

constexpr int iconSize = 32;
constexpr int transparent = -1;
enum Vga : int
{
    Black = 0,
    Red = 9,
    Yellow = 11,
};

// The standard 16-colour VGA palette in its usual order, as (r, g, b).
constexpr std::array<std::array<std::uint8_t, 3>, 16> vgaPalette{{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// Palette index of icon pixel (x, y), or transparent. Geometry is tested at the pixel centre in
// coordinates centred on the icon, so the face is exactly mirror-symmetric.
bool inDisc(int x, int y)
{
    return std::hypot(x + 0.5 - 16, y + 0.5 - 16) <= 15.85;
}

int iconPixel(int x, int y)
{
    if (!inDisc(x, y))
        return transparent;
    // The outline is every disc pixel within two pixels of the outside; a plain radius band
    // would come out thicker at the four flat sides than on the diagonals.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= 4 && !inDisc(x + dx, y + dy))
                return Black;

    const double px = x + 0.5 - 16, py = y + 0.5 - 16;

    // Upright oval eyes.
    for (double ex : {-5.0, 5.0}) {
        const double dx = (px - ex) / 2.1, dy = (py + 5.0) / 3.7;
        if (dx * dx + dy * dy <= 1)
            return Black;
    }

    // Open mouth: the top edge is itself a gentle smile, the bottom a half ellipse; a black rim
    // around a red inside.
    constexpr double rx = 9.6, ry = 9.0, cy = 1.5, rim = 0.8;
    auto top = [&](double ax) {
        return cy + 2.2 * (1 - (ax / rx) * (ax / rx));
    };
    auto inside = [&](double grow) {
        const double ex = px / (rx + grow), ey = (py - cy) / (ry + grow);
        return py >= top(px) - grow && ex * ex + ey * ey <= 1;
    };
    if (inside(-rim))
        return Red;
    if (inside(rim))
        return Black;
    return Yellow;
}

void put16(QByteArray &b, unsigned v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

void put32(QByteArray &b, unsigned v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// Written by hand because Qt's ico writer always stores 32-bit images.
QByteArray iconIco()
{
    constexpr unsigned xorBytes = iconSize * iconSize / 2; // 4 bits a pixel, rows already 4-aligned
    constexpr unsigned andBytes = iconSize * iconSize / 8; // 32-bit rows, also aligned
    constexpr unsigned dibBytes = 40 + 16 * 4 + xorBytes + andBytes;
    constexpr unsigned dibOffset = 6 + 16;

    QByteArray b;
    // ICONDIR: reserved, type 1 (icon), one image.
    put16(b, 0);
    put16(b, 1);
    put16(b, 1);
    // ICONDIRENTRY.
    b.append(char(iconSize));
    b.append(char(iconSize));
    b.append(char(16)); // colours
    b.append(char(0));  // reserved
    put16(b, 1);        // planes
    put16(b, 4);        // bits per pixel
    put32(b, dibBytes);
    put32(b, dibOffset);
    // BITMAPINFOHEADER; the height counts the XOR image and the AND mask together.
    put32(b, 40);
    put32(b, iconSize);
    put32(b, iconSize * 2);
    put16(b, 1);
    put16(b, 4);
    put32(b, 0); // BI_RGB
    put32(b, xorBytes + andBytes);
    put32(b, 0);
    put32(b, 0);
    put32(b, 16); // colours used
    put32(b, 0);
    for (const auto &c : vgaPalette) {
        b.append(char(c[2]));
        b.append(char(c[1]));
        b.append(char(c[0]));
        b.append(char(0));
    }
    // XOR pixels bottom-up, the left pixel in the high nibble; transparent pixels carry black.
    for (int y = iconSize - 1; y >= 0; --y)
        for (int x = 0; x < iconSize; x += 2) {
            const int a = std::max(iconPixel(x, y), 0), c = std::max(iconPixel(x + 1, y), 0);
            b.append(char((a << 4) | c));
        }
    // AND mask bottom-up, most significant bit leftmost; 1 lets the desktop show through.
    for (int y = iconSize - 1; y >= 0; --y)
        for (int x = 0; x < iconSize; x += 8) {
            int bits = 0;
            for (int i = 0; i < 8; ++i)
                if (iconPixel(x + i, y) == transparent)
                    bits |= 0x80 >> i;
            b.append(char(bits));
        }
    return b;
}

QImage iconImage()
{
    QImage img(iconSize, iconSize, QImage::Format_ARGB32);
    for (int y = 0; y < iconSize; ++y)
        for (int x = 0; x < iconSize; ++x) {
            const int i = iconPixel(x, y);
            img.setPixel(x, y,
                         i == transparent
                             ? qRgba(0, 0, 0, 0)
                             : qRgb(vgaPalette[std::size_t(i)][0], vgaPalette[std::size_t(i)][1],
                                    vgaPalette[std::size_t(i)][2]));
        }
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    return img;
}

// The 32 x 32 picture with each pixel made a square of pixels, for software centres that show
// no icon smaller than 64 x 64.
QImage largerIcon(int size)
{
    QImage img = iconImage().scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    return img;
}

// ---------------------------------------------------------------------------------------------

bool writeImage(const QImage &img, const QString &path, const char *format, int quality)
{
    QImageWriter w(path, format);
    if (quality >= 0)
        w.setQuality(quality);
    if (!w.write(img)) {
        std::fprintf(stderr, "assetgen: %s: %s\n", qPrintable(path), qPrintable(w.errorString()));
        return false;
    }
    return true;
}

bool writeBytes(const QByteArray &bytes, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "assetgen: %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const bool ok = writeImage(drawBackground(), dir + "/background.jpg", "jpg", jpegQuality) &&
                    writeBytes(iconIco(), dir + "/phystest.ico") &&
                    writeImage(iconImage(), dir + "/phystest.png", "png", -1) &&
                    writeImage(largerIcon(64), dir + "/phystest-64.png", "png", -1) &&
                    writeImage(largerIcon(128), dir + "/phystest-128.png", "png", -1);
    return ok ? 0 : 1;
}
