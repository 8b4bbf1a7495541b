#include "configurator/profile/ProfileWindow.h"

#include "ui_ProfileWindow.h"

#include "configurator/shell/PlotStyle.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <qcustomplot.h>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace dravolt;

namespace {

QString number(double v) { return QString::number(v, 'g', 6); }

void setUnitItems(QComboBox* box) {
    box->setItemData(0, kPerSecond);
    box->setItemData(1, kPerMinute);
}

int unitOf(const QComboBox* box) { return box->currentData().toInt(); }

}  // namespace

ProfileWindow::ProfileWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::ProfileWindow>()) {
    ui->setupUi(this);
    initProfilePanel();
}

ProfileWindow::~ProfileWindow() = default;

void ProfileWindow::initProfilePanel() {
    const ProfileInput defaults;
    for (BoundedSpinBox* box : {ui->speedEdit, ui->accEdit, ui->decEdit}) {
        box->setDecimals(3);
        box->setRange(kProfileMinRate, kProfileMaxRate);
    }
    ui->speedEdit->setValue(defaults.speed);
    ui->accEdit->setValue(defaults.acceleration);
    ui->decEdit->setValue(defaults.deceleration);
    ui->pprEdit->setDecimals(0);
    ui->pprEdit->setRange(kProfileMinPpr, kProfileMaxPpr);
    ui->pprEdit->setValue(defaults.pulsesPerRev);
    ui->distanceEdit->setRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    ui->distanceEdit->setValue(20000);
    for (QComboBox* box : {ui->speedUnit, ui->accUnit, ui->decUnit}) {
        setUnitItems(box);
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { Unitchange(box); });
    }
    for (BoundedSpinBox* box : {ui->speedEdit, ui->accEdit, ui->decEdit, ui->pprEdit}) {
        connect(box, &BoundedSpinBox::refused, this, [this, box](const QString& typed) { showRefusal(box, typed); });
        connect(box, &BoundedSpinBox::acceptedByUser, ui->refusalLabel, &QLabel::clear);
    }
    // Room for a two-line reason, so that the window does not jump when one shows.
    ui->refusalLabel->setMinimumHeight(2 * fontMetrics().lineSpacing() + 2);
    connect(ui->calcButton, &QPushButton::clicked, this, &ProfileWindow::ProfileCalc);
    connect(ui->closeButton, &QPushButton::clicked, this, &ProfileWindow::QuitProfileCalc);

    chart_ = ui->chartView;
    for (QCPAxis* axis : {chart_->xAxis, chart_->yAxis}) {
        axis->setNumberFormat("g");
        axis->setNumberPrecision(6);
    }
    const QColor cursorColour(0x30, 0x30, 0xC0);
    cursorLine_ = new QCPItemStraightLine(chart_);
    cursorLine_->setPen(QPen(cursorColour, 1, Qt::DashLine));
    cursorMark_ = chart_->addGraph();
    cursorMark_->setLineStyle(QCPGraph::lsNone);
    cursorMark_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::white), cursorColour, 9));
    cursorMark_->removeFromLegend();
    styleChart(chart_);
    chart_->setAntialiasedElements(QCP::aeAll);
    chart_->setContextMenuPolicy(Qt::NoContextMenu);
    chart_->installEventFilter(this);

    applyTexts();
    ProfileCalc();
}

void ProfileWindow::applyTexts() {
    const QString rateTip =
        tr("%1 到 %2；零或负值无法得出运动曲线").arg(kProfileMinRate).arg(kProfileMaxRate, 0, 'f', 0);
    for (BoundedSpinBox* box : {ui->speedEdit, ui->accEdit, ui->decEdit})
        box->setToolTip(rateTip);
    ui->pprEdit->setToolTip(tr("%1 到 %2 脉冲每转").arg(kProfileMinPpr).arg(kProfileMaxPpr));
    ui->distanceEdit->setToolTip(tr("脉冲数；负值表示反向运动"));
    chart_->xAxis->setLabel(tr("时间 (s)"));
    chart_->yAxis->setLabel(tr("速度 (r/s)"));
}

void ProfileWindow::retranslate() {
    ui->retranslateUi(this);
    applyTexts();
}

ProfileInput ProfileWindow::readInputs() const {
    ProfileInput in;
    in.speed = ui->speedEdit->value();
    in.speedUnit = unitOf(ui->speedUnit);
    in.acceleration = ui->accEdit->value();
    in.accelerationUnit = unitOf(ui->accUnit);
    in.deceleration = ui->decEdit->value();
    in.decelerationUnit = unitOf(ui->decUnit);
    in.pulsesPerRev = static_cast<int>(ui->pprEdit->value());
    in.distance = ui->distanceEdit->value();
    return in;
}

void ProfileWindow::ProfileCalc() {
    ProfileResult r = CalcProfile(readInputs());
    if (!r.ok) {
        // Nothing of a refused input reaches the indicators or the graph.
        ui->refusalLabel->setText(QString::fromStdString(r.error));
        return;
    }
    last_ = r;
    ui->saValue->setText(QString::number(r.Sa));
    ui->sdValue->setText(QString::number(r.Sd));
    ui->peakValue->setText(number(r.peakSpeed));
    ui->taValue->setText(number(r.ta));
    ui->tdValue->setText(number(r.td));
    ui->totalValue->setText(number(r.T));

    // The time axis spans the profile; the speed axis leaves a little room above the peak.
    const double end = r.T + r.ta;
    setTickedRange(chart_->xAxis, 0, end);
    setTickedRange(chart_->yAxis, 0, r.peakSpeed * 1.1);

    // A new plot replaces the old one: there is only ever one.
    if (plot_)
        chart_->removeGraph(plot_);
    plot_ = chart_->addGraph();
    plot_->setName(QStringLiteral("Time-Speed"));
    plot_->setPen(QPen(QColor(0xFF0000), 1, Qt::SolidLine));
    plot_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 5));
    for (int i = 0; i < 5; ++i)
        plot_->addData(r.time[i], r.speed[i]);

    // The read-out follows the new profile where the cursor stands.
    placeCursor(std::clamp(cursorX_, 0.0, std::max(end, 0.0)));
}

void ProfileWindow::Unitchange(QComboBox* selector) {
    BoundedSpinBox* field = selector == ui->speedUnit ? ui->speedEdit
                            : selector == ui->accUnit ? ui->accEdit
                                                      : ui->decEdit;
    field->setValue(UnitChangedValue(field->value(), unitOf(selector)));
}

void ProfileWindow::updatemaker(GraphEvent event, double x) {
    if (event == GraphEvent::RightClick) {
        setTickedRange(chart_->xAxis, 0, last_.T + last_.ta);
        setTickedRange(chart_->yAxis, 0, last_.peakSpeed);
        chart_->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    placeCursor(x);
}

void ProfileWindow::placeCursor(double x) {
    if (!std::isfinite(x))
        return;
    cursorX_ = x;
    const double s = ProfileSpeedAt(last_, x);
    ui->cursorTimeValue->setText(number(x));
    ui->cursorSpeedValue->setText(number(s));
    cursorMark_->data()->set(QVector<QCPGraphData>{QCPGraphData(x, s)}, true);
    cursorLine_->point1->setCoords(x, 0);
    cursorLine_->point2->setCoords(x, 1);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void ProfileWindow::ShowProfilePanel() {
    show();
    raise();
}

void ProfileWindow::QuitProfileCalc() { hide(); }

void ProfileWindow::MVPROFILECB() { hide(); }

void ProfileWindow::closeEvent(QCloseEvent* event) {
    MVPROFILECB();
    event->accept();
}

void ProfileWindow::showRefusal(BoundedSpinBox* field, const QString& typed) {
    bool isNumber = false;
    const double v = field->locale().toDouble(typed, &isNumber);
    const QString name = field == ui->speedEdit ? tr("速度")
                         : field == ui->accEdit ? tr("加速度")
                         : field == ui->decEdit ? tr("减速度")
                                                : tr("每转脉冲数");
    if (!isNumber || v <= 0)
        ui->refusalLabel->setText(
            tr("%1必须大于 0：零或负值无法得出运动曲线。输入的“%2”未被接受，该栏保留原值。").arg(name, typed));
    else
        ui->refusalLabel->setText(tr("%1必须在 %3 到 %4 之间。输入的“%2”未被接受，该栏保留原值。")
                                      .arg(name, typed, QString::number(field->minimum(), 'g', 10),
                                           QString::number(field->maximum(), 'g', 10)));
}

double ProfileWindow::timeAtViewport(const QPoint& pos) const {
    const QCPRange range = chart_->xAxis->range();
    return std::clamp(chart_->xAxis->pixelToCoord(pos.x()), range.lower, range.upper);
}

QPoint ProfileWindow::viewportPointAt(double time, double speed) const {
    return QPointF(chart_->xAxis->coordToPixel(time), chart_->yAxis->coordToPixel(speed)).toPoint();
}

void ProfileWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ui->calcButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ProfileWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != chart_ || !plot_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            updatemaker(GraphEvent::RightClick);
            return true;
        }
        if (me->button() == Qt::LeftButton) {
            dragging_ = true;
            updatemaker(GraphEvent::Commit, timeAtViewport(me->position().toPoint()));
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (dragging_ && (me->buttons() & Qt::LeftButton)) {
            updatemaker(GraphEvent::Commit, timeAtViewport(me->position().toPoint()));
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && dragging_) {
            dragging_ = false;
            updatemaker(GraphEvent::Commit, timeAtViewport(me->position().toPoint()));
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
