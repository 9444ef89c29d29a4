#pragma once
// A map view whose window is all client: no scroll bars and no frame, so that its client is the
// size it is given. The map pictures, the benchmark and the tests draw through it, on the layer
// of the view's chain they need.

#include "gr/MapDraw.h"

#include <QFrame>

template <class View>
class AllClientView : public View
{
public:
    // The map, or the engine for the layers that draw its forces.
    template <class Model>
    explicit AllClientView(Model *model)
        : View(model)
    {
        this->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        this->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        this->setFrameShape(QFrame::NoFrame);
    }
};

using WholeMapView = AllClientView<MapDraw>;
