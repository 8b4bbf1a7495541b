#include "configurator/profile/ProfileWindow.h"

#include "ui_ProfileWindow.h"

#include <QCloseEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>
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

// Tick step of about five intervals over `range`: 1, 2 or 5 times a power of ten.
double niceStep(double range) {
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    const double raw = range / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    return (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * magnitude;
}

// An axis from min to max with ticks on round numbers counted from 0. An
// empty range (a move of no distance) shows 0..1.
void setAxis(QValueAxis* axis, double min, double max) {
    if (!(max > min))
        max = min + 1;
    axis->setRange(min, max);
    axis->setTickAnchor(0);
    axis->setTickInterval(niceStep(max - min));
}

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

    chart_ = new QChart;
    chart_->setMargins(QMargins(4, 4, 4, 4));
    axisX_ = new QValueAxis;
    axisY_ = new QValueAxis;
    for (QValueAxis* axis : {axisX_, axisY_}) {
        axis->setLabelFormat("%g");
        axis->setTickType(QValueAxis::TicksDynamic);
    }
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);

    cursorLine_ = new QLineSeries;
    cursorLine_->setPen(QPen(QColor(0x30, 0x30, 0xC0), 1, Qt::DashLine));
    cursorMark_ = new QScatterSeries;
    cursorMark_->setMarkerSize(9);
    cursorMark_->setColor(QColor(0x30, 0x30, 0xC0));
    cursorMark_->setBorderColor(Qt::white);
    for (QXYSeries* s : {static_cast<QXYSeries*>(cursorLine_), static_cast<QXYSeries*>(cursorMark_)}) {
        chart_->addSeries(s);
        s->attachAxis(axisX_);
        s->attachAxis(axisY_);
        for (QLegendMarker* m : chart_->legend()->markers(s))
            m->setVisible(false);
    }
    chart_->legend()->setAlignment(Qt::AlignTop);
    connect(axisY_, &QValueAxis::rangeChanged, this, &ProfileWindow::updateCursorLine);

    // The view comes with a chart of its own, which it gives up, not deletes.
    QChart* defaultChart = ui->chartView->chart();
    ui->chartView->setChart(chart_);
    if (defaultChart != chart_)
        delete defaultChart;
    ui->chartView->setRenderHint(QPainter::Antialiasing);
    ui->chartView->setContextMenuPolicy(Qt::NoContextMenu);
    ui->chartView->viewport()->installEventFilter(this);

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
    axisX_->setTitleText(tr("时间 (s)"));
    axisY_->setTitleText(tr("速度 (r/s)"));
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
    setAxis(axisX_, 0, end);
    setAxis(axisY_, 0, r.peakSpeed * 1.1);

    if (plotExists_) {
        chart_->removeSeries(plot_);
        delete plot_;
        plot_ = nullptr;
        plotExists_ = false;
    }
    plot_ = new QLineSeries;
    plot_->setName(QStringLiteral("Time-Speed"));
    plot_->setPen(QPen(QColor(0xFF0000), 1, Qt::SolidLine));
    plot_->setPointsVisible(true);
    for (int i = 0; i < 5; ++i)
        plot_->append(r.time[i], r.speed[i]);
    chart_->addSeries(plot_);
    plot_->attachAxis(axisX_);
    plot_->attachAxis(axisY_);
    plotExists_ = true;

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
        setAxis(axisX_, 0, last_.T + last_.ta);
        setAxis(axisY_, 0, last_.peakSpeed);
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
    cursorMark_->replace(QList<QPointF>{QPointF(x, s)});
    updateCursorLine();
}

void ProfileWindow::updateCursorLine() {
    cursorLine_->replace(QList<QPointF>{QPointF(cursorX_, axisY_->min()), QPointF(cursorX_, axisY_->max())});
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
    const QPointF scene = ui->chartView->mapToScene(pos);
    const QPointF value = chart_->mapToValue(chart_->mapFromScene(scene), plot_);
    return std::clamp(value.x(), axisX_->min(), axisX_->max());
}

QPoint ProfileWindow::viewportPointAt(double time, double speed) const {
    const QPointF item = chart_->mapToPosition(QPointF(time, speed), plot_);
    return ui->chartView->mapFromScene(chart_->mapToScene(item));
}

bool ProfileWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui->chartView->viewport() || !plot_)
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
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
