// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Build-time helper: writes a smoothly scaled square copy of the logo for the
// icon theme folders. Usage: zachs-scale-icon <input.png> <output.png> <edge>

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <input.png> <output.png> <edge in pixels>\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long edge = std::strtol(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0' || edge < 1 || edge > 1024) {
        std::fprintf(stderr, "%s: bad edge length '%s'\n", argv[0], argv[3]);
        return 2;
    }
    QImage image;
    if (!image.load(QString::fromLocal8Bit(argv[1])) || image.isNull()) {
        std::fprintf(stderr, "%s: cannot read image '%s'\n", argv[0], argv[1]);
        return 1;
    }
    const int size = static_cast<int>(edge);
    // Premultiplied alpha keeps the colours of transparent pixels out of the edges.
    QImage scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.width() != size || scaled.height() != size) {
        // A non-square source is centred on a transparent square.
        QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
        painter.end();
        scaled = square;
    }
    if (!scaled.convertToFormat(QImage::Format_ARGB32)
             .save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write '%s'\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
