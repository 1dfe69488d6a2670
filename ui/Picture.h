// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

class QLabel;

// The artwork ":/homeflag/<name>.png" at its own size in device-independent
// pixels, made smaller where it does not fit into room, rendered sharp for
// the device pixel ratio (from its @2x twin where there is one).
QPixmap Picture(const QString &name, const QSize &room, qreal devicePixelRatio);

// Shows the picture in label; the label takes the picture's size and is
// placed inside room by alignment, so that nothing of the picture is cut.
void ShowPicture(QLabel *label, const QString &name, const QRect &room, Qt::Alignment alignment);
