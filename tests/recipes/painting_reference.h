// The picture a chart's lines must give, and how far another picture is
// from it: shared by the reduced-painting test and bench/view_check.
#pragma once

#include "platform/chart.h"

#include <qcustomplot.h>

#include <QImage>
#include <QPen>
#include <QSharedPointer>
#include <QVector>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace pultara {

// The chart painted with its lines drawn by plain QCustomPlot graphs of
// every point instead of its own (same axes, pens and anti-aliasing, no
// adaptive sampling): the picture the window showed before its series
// painted what each pixel column can show. The chart's own series stay in
// place, with lines that leave no ink, for their value marks.
inline QImage PaintReference(TChart &chart)
{
    QCustomPlot *plot = chart.Plot();
    plot->addLayer(QStringLiteral("reference"), plot->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    std::vector<std::pair<QCPGraph *, QPen>> own;
    std::vector<QCPGraph *> reference;
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        const TLineSeries &series = *chart.Series(s);
        QCPGraph *graph = plot->graph(s);
        auto points = QSharedPointer<QCPGraphDataContainer>::create();
        QVector<QCPGraphData> data(series.Count());
        for (int i = 0; i < series.Count(); ++i)
            data[i] = QCPGraphData(series.XValue(i), series.YValue(i));
        points->set(data, true);
        auto *line = new QCPGraph(plot->xAxis, plot->yAxis);
        line->setLayer(QStringLiteral("reference"));
        line->setData(points);
        line->setPen(graph->pen());
        line->setAntialiased(graph->antialiased());
        line->setLineStyle(QCPGraph::lsLine);
        line->setAdaptiveSampling(false);
        reference.push_back(line);
        own.emplace_back(graph, graph->pen());
        QPen none = graph->pen();
        none.setColor(Qt::transparent);
        graph->setPen(none);
    }
    chart.PaintToImage();
    const QImage picture = chart.PaintToImage();
    for (QCPGraph *line : reference)
        plot->removeGraph(line);
    plot->removeLayer(plot->layer(QStringLiteral("reference")));
    for (auto &[graph, pen] : own)
        graph->setPen(pen);
    return picture;
}

// Pixels of two pictures that differ by more than an anti-aliasing shade in
// a colour channel.
inline int StronglyDifferentPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            count += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q))}) > 48;
        }
    return count;
}

} // namespace pultara
