// SPDX-License-Identifier: GPL-3.0-or-later
#include "Picture.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QStyle>

QPixmap Picture(const QString &name, const QSize &room, qreal devicePixelRatio)
{
    const QString base = QStringLiteral(":/homeflag/") + name;
    QImage image(base + QStringLiteral(".png"));
    if (image.isNull())
        return {};
    QSize size = image.size(); // the plain file is drawn for a ratio of 1
    if (size.width() > room.width() || size.height() > room.height())
        size = size.scaled(room, Qt::KeepAspectRatio);
    if (devicePixelRatio > 1.0) {
        const QImage twice(base + QStringLiteral("@2x.png"));
        if (!twice.isNull())
            image = twice;
    }
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    // Smooth scaling of a palette picture to a size of a fractional ratio
    // (1.5, 1.64) crashes Qt 6.4's raster engine; true colour scales anywhere.
    if (image.size() != pixels)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void ShowPicture(QLabel *label, const QString &name, const QRect &room, Qt::Alignment alignment)
{
    // The highest ratio of all screens, as QIcon takes it: sharp on every
    // screen, the same size everywhere.
    const QPixmap pixmap = Picture(name, room.size(), qApp->devicePixelRatio());
    const QSize size = (pixmap.deviceIndependentSize()).toSize();
    label->setGeometry(QStyle::alignedRect(Qt::LeftToRight, alignment, size, room));
    label->setPixmap(pixmap);
}
