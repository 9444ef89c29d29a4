#pragma once
// A map view whose window is all client: no scroll bars and no frame, so that its client is the
// size it is given. The map pictures, the benchmark and the tests draw through it.

#include "gr/MapDraw.h"

#include <QFrame>

class WholeMapView : public MapDraw
{
public:
    explicit WholeMapView(Map *map)
        : MapDraw(map)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
    }
};
