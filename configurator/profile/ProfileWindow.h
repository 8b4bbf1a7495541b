#pragma once
// Motion-profile calculator window: move inputs with unit selectors, the
// computed times, distances and peak speed, and a time-speed graph with a
// read-out cursor. Offline: it never talks to the drive.

#include "core/motion/ProfileCalc.h"
#include "configurator/shell/Localizable.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QCustomPlot;
class QCPGraph;
class QCPItemStraightLine;
class BoundedSpinBox;

namespace Ui {
class ProfileWindow;
}

class ProfileWindow : public QWidget, public dravolt::Localizable {
    Q_OBJECT
public:
    explicit ProfileWindow(QWidget* parent = nullptr);
    ~ProfileWindow() override;

    // What the graph's control reports to updatemaker.
    enum class GraphEvent { Commit, RightClick };

    const dravolt::ProfileResult& lastResult() const { return last_; }
    double cursorTime() const { return cursorX_; }
    QCustomPlot* chart() const { return chart_; }
    QCPGraph* plot() const { return plot_; }
    // x in seconds -> position in the graph's widget, for driving the cursor
    // with the mouse.
    QPoint viewportPointAt(double time, double speed) const;

    void retranslate() override;

public slots:
    // Sets up the fields and runs the first calculation on the defaults.
    void initProfilePanel();
    // Calculate button.
    void ProfileCalc();
    // Unit selectors: converts the shown value of the matching field.
    void Unitchange(QComboBox* selector);
    // Graph: cursor moved to time x (Commit) or right click (axis reset).
    void updatemaker(GraphEvent event, double x = 0);
    void ShowProfilePanel();
    void QuitProfileCalc();
    void MVPROFILECB();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Return in a field presses Calculate, the window's default button, as
    // a dialog would: the results never stay on the inputs before.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyTexts();
    dravolt::ProfileInput readInputs() const;
    void showRefusal(BoundedSpinBox* field, const QString& typed);
    void placeCursor(double x);
    double timeAtViewport(const QPoint& pos) const;

    std::unique_ptr<Ui::ProfileWindow> ui;
    QCustomPlot* chart_ = nullptr;
    QCPGraph* plot_ = nullptr;  // the one "Time-Speed" plot
    QCPItemStraightLine* cursorLine_ = nullptr;
    QCPGraph* cursorMark_ = nullptr;
    dravolt::ProfileResult last_;
    double cursorX_ = 0;
    bool dragging_ = false;
};
