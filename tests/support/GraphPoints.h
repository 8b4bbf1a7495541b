#pragma once
// The points of a plot's graph in key order, for comparing what a window drew.

#include <QList>
#include <QPointF>
#include <qcustomplot.h>

inline QList<QPointF> graphPoints(const QCPGraph* graph) {
    QList<QPointF> points;
    for (const QCPGraphData& d : *graph->data())
        points.append(QPointF(d.key, d.value));
    return points;
}
