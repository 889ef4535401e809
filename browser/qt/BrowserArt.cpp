/*
 * Ray traces a small scene in software to get the logo and the side picture, then cuts their
 * colours down for displays of lower depth. PictureById is the way in for the dialog pictures and
 * keeps each result in a map, since tracing is the costly part. The list and window images are
 * made afresh on each call and yield pixmaps or icons, so they need the running QApplication.
 */
#include "BrowserArt.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>

#include "DialogPictures.h"

namespace browser {
namespace {

struct Vec {
    double x, y, z;
    Vec operator+(Vec o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(Vec o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(Vec o) const { return x * o.x + y * o.y + z * o.z; }
    // The vector must not be zero: dividing by its length would give NaN components.
    Vec Unit() const { return *this * (1.0 / std::sqrt(Dot(*this))); }
};

struct Colour {
    double r, g, b;
    Colour operator+(Colour o) const { return {r + o.r, g + o.g, b + o.b}; }
    Colour operator*(double s) const { return {r * s, g * s, b * s}; }
};

// The picture is what the program is about: a sphere over a chequered floor,
// ray traced with a shadow and a reflection.
class MiniScene {
  public:
    // The centre at height 1 lets the sphere of radius 1 rest on the floor at y = 0.
    explicit MiniScene(double sphereX) : centre_{sphereX, 1.0, 0.0} {}

    // Returns the colour seen along a ray. `dir` must have unit length because HitSphere relies on
    // it; `depth` is the number of further reflections that may be followed. Distances of -1 mean
    // no hit, and the nearer of sphere and floor wins.
    Colour Trace(Vec origin, Vec dir, int depth) const {
        double tSphere = HitSphere(origin, dir);
        // Distance to the plane y = 0: from height 1.1 with dir.y = -0.5 it is 2.2. Level and
        // rising rays never reach the floor, and the small limit also keeps the division away from
        // zero.
        double tFloor = dir.y < -1e-6 ? -origin.y / dir.y : -1.0;
        if (tSphere > 0 && (tFloor < 0 || tSphere < tFloor)) {
            Vec p = origin + dir * tSphere;
            Vec n = (p - centre_).Unit();
            double diffuse = std::max(0.0, n.Dot(light_));
            Vec reflected = dir - n * (2.0 * dir.Dot(n));
            double highlight = std::pow(std::max(0.0, reflected.Dot(light_)), 40.0);
            Colour base = Colour{0.25, 0.40, 0.95} * (0.15 + 0.6 * diffuse);
            // The reflected ray starts slightly outside the surface, or rounding could make it hit
            // the sphere at its own start. At depth 0 the sky stands in for the reflection, which
            // ends the recursion.
            Colour mirror = depth > 0 ? Trace(p + n * 1e-4, reflected, depth - 1) : Sky(reflected);
            return base + mirror * 0.35 + Colour{1, 1, 1} * highlight;
        }
        if (tFloor > 0) {
            Vec p = origin + dir * tFloor;
            // Rounding down keeps the tiles even across zero: x = -0.5 falls in tile -1, where a
            // plain cast would give 0 and merge two tiles. With z = 0.5 the sum is -1, whose
            // lowest bit is set, so the tile is odd.
            bool odd = (static_cast<int>(std::floor(p.x)) + static_cast<int>(std::floor(p.z))) & 1;
            Colour tile = odd ? Colour{0.95, 0.55, 0.15} : Colour{0.95, 0.92, 0.82};
            // A ray from just above the floor towards the light: if the sphere blocks it, the
            // point lies in shadow.
            double shade = HitSphere(p + Vec{0, 1e-4, 0}, light_) > 0 ? 0.4 : 1.0;
            // Distant tiles blend into the sky, which softens the horizon. At distance 10 the
            // factor is about 0.67, so a third of the colour is sky.
            double fade = std::exp(-0.04 * tFloor);
            return tile * (shade * (0.55 + 0.45 * light_.y) * fade) + Sky(dir) * (1.0 - fade);
        }
        return Sky(dir);
    }

  private:
    // Solves t² + 2bt + c = 0 for the nearer crossing; the missing factor of t² is why `dir` must
    // be a unit vector. From (0, 1, -4) straight along z at a sphere centred on (0, 1, 0), b = -4
    // and c = 15, so disc = 1 and t = 3. A sphere behind the origin, or around it, counts as no
    // hit.
    double HitSphere(Vec origin, Vec dir) const {
        Vec oc = origin - centre_;
        double b = oc.Dot(dir);
        double c = oc.Dot(oc) - 1.0;
        double disc = b * b - c;
        if (disc < 0) return -1.0;
        double t = -b - std::sqrt(disc);
        return t > 1e-6 ? t : -1.0;
    }
    // Blends from pale at the horizon to dark blue, reached at dir.y = 0.5; directions below the
    // horizon get the pale colour.
    static Colour Sky(Vec dir) {
        double t = std::clamp(dir.y * 2.0, 0.0, 1.0);
        return Colour{0.75, 0.82, 0.95} * (1.0 - t) + Colour{0.08, 0.14, 0.42} * t;
    }

    Vec centre_;
    Vec light_ = Vec{-0.6, 1.0, -0.5}.Unit();
};

QImage TraceScene(int width, int height, double sphereX, double cameraX) {
    MiniScene scene(sphereX);
    QImage image(width, height, QImage::Format_RGB32);
    const Vec origin{cameraX, 1.1, -4.0};
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            Colour sum{0, 0, 0};
            // Four samples per pixel, at 0.25 and 0.75 in each direction, are averaged to smooth
            // edges. Both axes are divided by half the height, so a wider image shows more of the
            // scene without stretching: at 112 × 64, u runs to about ±1.75. v is negated because
            // image rows count downwards.
            for (int s = 0; s < 4; ++s) {
                double u = (px + 0.25 + 0.5 * (s & 1) - width / 2.0) / (height / 2.0);
                double v = -(py + 0.25 + 0.5 * (s >> 1) - height / 2.0) / (height / 2.0);
                sum = sum + scene.Trace(origin, Vec{u, v - 0.15, 1.8}.Unit(), 2) * 0.25;
            }
            // The highlight can push a channel above 1.0, so the value is clamped before it is
            // packed into a byte.
            auto channel = [](double c) { return std::clamp(static_cast<int>(c * 255.0), 0, 255); };
            image.setPixel(px, py, qRgb(channel(sum.r), channel(sum.g), channel(sum.b)));
        }
    }
    return image;
}

QImage SidePicture() {
    return TraceScene(64, 64, 0.0, 0.0);
}

// The sphere is moved to the left to leave room for the words. Each word is drawn twice, first
// dark and one pixel down and right, then light on top, so that it stays readable over the scene.
QImage Logo() {
    QImage image = TraceScene(112, 64, -2.2, 0.0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont title("DejaVu Sans");
    title.setPixelSize(14);
    title.setBold(true);
    QFont sub("DejaVu Sans");
    sub.setPixelSize(9);
    const QRect titleBox(30, 8, 82, 20);
    const QRect subBox(30, 26, 82, 12);
    p.setFont(title);
    p.setPen(QColor(10, 20, 60));
    p.drawText(titleBox.translated(1, 1), Qt::AlignCenter, "Tessarion");
    p.setPen(Qt::white);
    p.drawText(titleBox, Qt::AlignCenter, "Tessarion");
    p.setFont(sub);
    p.setPen(QColor(10, 20, 60));
    p.drawText(subBox.translated(1, 1), Qt::AlignCenter, "BENCHMARK");
    p.setPen(QColor(255, 220, 120));
    p.drawText(subBox, Qt::AlignCenter, "BENCHMARK");
    return image;
}

// The 216 colours of a 6 × 6 × 6 cube plus 39 greys make 255 entries, within the 256 an Indexed8
// image can address. The greys run from 6 to 248; black and white are already in the cube.
QList<QRgb> CubePalette() {
    QList<QRgb> colours;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) colours.append(qRgb(r * 51, g * 51, b * 51));
    for (int i = 1; i <= 39; ++i) colours.append(qRgb(i * 255 / 40, i * 255 / 40, i * 255 / 40));
    return colours;
}

QList<QRgb> SixteenColours() {
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// Depths of 24 bits and more pass through unchanged, 8 to 23 use the cube palette and lower ones
// the sixteen colours. Dithering hides the steps between the few colours left.
QImage Reduce(const QImage& image, int bits) {
    if (bits >= 24) return image;
    const QList<QRgb> palette = bits >= 8 ? CubePalette() : SixteenColours();
    return image.convertToFormat(QImage::Format_Indexed8, palette, Qt::DiffuseDither);
}

// The fill is needed because a new pixmap's contents are undefined.
QPixmap Transparent(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QImage DrawPicture(int id) {
    switch (id) {
        case kLogo24:
            return Logo();
        case kLogo8:
            return Reduce(Logo(), 8);
        case kLogo4:
            return Reduce(Logo(), 4);
        case kSide24:
            return SidePicture();
        case kSide8:
            return Reduce(SidePicture(), 8);
        case kSide4:
            return Reduce(SidePicture(), 4);
        default:
            return {};
    }
}

}  // namespace

QImage PictureById(int id) {
    // Each picture is traced once per run.
    static std::map<int, QImage> pictures;
    // An unknown id is stored as well, as a null image. Returning by value is cheap because QImage
    // shares its pixels until one copy is changed.
    auto it = pictures.find(id);
    if (it == pictures.end()) it = pictures.emplace(id, DrawPicture(id)).first;
    return it->second;
}

QIcon EntryIcon(bool isNew) {
    QPixmap pixmap = Transparent(16);
    QPainter p(&pixmap);
    // A result sheet with three bars.
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(2, 1, 11, 13);
    p.fillRect(4, 4, 7, 2, QColor(255, 127, 127));
    p.fillRect(4, 7, 5, 2, QColor(127, 127, 255));
    p.fillRect(4, 10, 8, 2, QColor(255, 127, 127));
    if (isNew) {
        QPen red(QColor(220, 0, 0), 2);
        p.setPen(red);
        // Three strokes form the letter: up the left side, down the diagonal and up the right
        // side.
        p.drawLine(8, 15, 8, 8);
        p.drawLine(8, 8, 13, 15);
        p.drawLine(13, 15, 13, 8);
    }
    return QIcon(pixmap);
}

// y grows downwards, so the tip at 11 below a base at 6 points down.
QPixmap SortMark(bool descending) {
    QPixmap pixmap = Transparent(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (descending) {
        path.moveTo(4, 6);
        path.lineTo(12, 6);
        path.lineTo(8, 11);
    } else {
        path.moveTo(4, 11);
        path.lineTo(12, 11);
        path.lineTo(8, 6);
    }
    path.closeSubpath();
    p.setPen(QColor(70, 70, 70));
    p.setBrush(QColor(150, 150, 150));
    p.drawPath(path);
    return pixmap;
}

QIcon BrowserIcon() {
    QIcon icon;
    const QImage side = SidePicture();
    for (int size : {16, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(
            side.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return icon;
}

}  // namespace browser
